/** jest-image-snapshot's options that vellaro-diff applies, with their defaults. */
export interface ImageSnapshotOptions {
  /** pixelmatch's options that apply: threshold 0 to 1 (0.01), includeAA (false). */
  customDiffConfig?: { threshold?: number; includeAA?: boolean };
  /** Differing pixels allowed: a count, or with 'percent' a fraction from 0 to 1 (0). */
  failureThreshold?: number;
  failureThresholdType?: 'pixel' | 'percent';
  /** The snapshot's name, or a function that gives it. */
  customSnapshotIdentifier?:
    | string
    | ((parameters: { testPath: string; currentTestName: string; counter: number; defaultIdentifier: string }) => string);
  /** Where snapshots go (__image_snapshots__ beside the test). */
  customSnapshotsDir?: string;
  /** Where difference pictures go (__image_snapshots__/__diff_output__). */
  customDiffDir?: string;
  /** Keeps the received picture in __image_snapshots__/__received_output__ on failure. */
  storeReceivedOnFailure?: boolean;
  /** With -u, rewrites snapshots that passed as well. */
  updatePassedSnapshot?: boolean;
  /** Pictures of another size are compared, not failed outright. */
  allowSizeMismatch?: boolean;
}

export interface MatcherResult {
  pass: boolean;
  message(): string;
}

export declare function toMatchImageSnapshot(this: unknown, received: Uint8Array, options?: ImageSnapshotOptions): MatcherResult;

/** toMatchImageSnapshot with defaults of the caller's own. */
export declare function configureToMatchImageSnapshot(
  defaults?: ImageSnapshotOptions,
): (this: unknown, received: Uint8Array, options?: ImageSnapshotOptions) => MatcherResult;

declare global {
  namespace jest {
    interface Matchers<R> {
      toMatchImageSnapshot(options?: ImageSnapshotOptions): R;
    }
  }
}

declare const jestMatchers: {
  toMatchImageSnapshot: typeof toMatchImageSnapshot;
  configureToMatchImageSnapshot: typeof configureToMatchImageSnapshot;
};
export default jestMatchers;
