import type { Expect, Locator, Page } from '@playwright/test';

/** toHaveScreenshot's options, with its defaults, and vellaro-diff's own. */
export interface VellaroScreenshotOptions {
  /** 0 to 1: how far a colour may move before the pixel differs (0.2). */
  threshold?: number;
  /** Differing pixels allowed (0); with maxDiffPixelRatio, the stricter applies. */
  maxDiffPixels?: number;
  /** Differing pixels allowed, as a share of all pixels, 0 to 1. */
  maxDiffPixelRatio?: number;
  /** Fails when the largest region has more pixels than this, whatever the total. */
  maxRegionPixels?: number;
  /** true (the default) leaves anti-aliased pixels out; false counts them. */
  antialiasing?: boolean;
  /** Elements left out of the comparison; the screenshot paints them with maskColor. */
  mask?: Locator[];
  /** The colour masked elements are painted with ('#FF00FF'). */
  maskColor?: string;
  animations?: 'allow' | 'disabled';
  caret?: 'hide' | 'initial';
  scale?: 'css' | 'device';
  /** The whole scrollable page (pages only). */
  fullPage?: boolean;
  /** A part of the page (pages only). */
  clip?: { x: number; y: number; width: number; height: number };
  omitBackground?: boolean;
  /** Style sheets applied while the screenshot is taken. */
  stylePath?: string | string[];
  /** Milliseconds to wait for the page to settle (expect's timeout). */
  timeout?: number;
}

declare module '@playwright/test' {
  interface Matchers<R, T> {
    /** toHaveScreenshot, compared by vellaro-diff: the same baselines, options and update modes. */
    toHaveVellaroScreenshot(name: string | ReadonlyArray<string>, options?: VellaroScreenshotOptions): Promise<R>;
    toHaveVellaroScreenshot(options?: VellaroScreenshotOptions): Promise<R>;
  }
}

/** The matcher, for expect.extend(). */
export declare const matchers: {
  toHaveVellaroScreenshot(
    this: unknown,
    received: Page | Locator,
    nameOrOptions?: string | ReadonlyArray<string> | VellaroScreenshotOptions,
    options?: VellaroScreenshotOptions,
  ): Promise<{ pass: boolean; message: () => string; name: string }>;
};

/** @playwright/test's expect with toHaveVellaroScreenshot. */
export declare const expect: Expect;

declare const playwright: { expect: typeof expect; matchers: typeof matchers };
export default playwright;
