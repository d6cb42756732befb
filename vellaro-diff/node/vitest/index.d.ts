/** The vellaroDiff comparator's options: Vitest's names and units, and vellaro-diff's own. */
export interface VellaroDiffComparatorOptions {
  /** 0 to 1: how far a colour may move before the pixel differs (0.1). */
  threshold?: number;
  /** Counts anti-aliased pixels as differences (false). */
  includeAA?: boolean;
  /** Differing pixels allowed; with the ratio, the stricter applies. */
  allowedMismatchedPixels?: number;
  /** Differing pixels allowed as a share of all pixels, 0 to 1. */
  allowedMismatchedPixelRatio?: number;
  /** The difference picture holds the changes alone, see-through elsewhere. */
  diffMask?: boolean;
  /** Fails when the largest region has more pixels than this, whatever the total. */
  maxRegionPixels?: number;
}

type Pixels = Uint8Array | Uint8ClampedArray;

export declare function vellaroDiff(
  reference: { metadata: { width: number; height: number }; data: Pixels },
  actual: { metadata: { width: number; height: number }; data: Pixels },
  options: { createDiff: boolean } & VellaroDiffComparatorOptions,
): Promise<{ pass: boolean; diff: Uint8Array | null; message: string | null }>;

export declare const comparators: { vellaroDiff: typeof vellaroDiff };

declare module '@vitest/browser/context' {
  interface ScreenshotComparatorRegistry {
    vellaroDiff: VellaroDiffComparatorOptions;
  }
}

declare const vitest: { vellaroDiff: typeof vellaroDiff; comparators: typeof comparators };
export default vitest;
