/// <reference types="node" />

/** A picture to compare: a PNG, JPEG, WebP, TIFF or BMP file's path, or the file's bytes. */
export type Picture = string | Uint8Array;

/** A rectangle left out of the comparison, corners included. */
export interface IgnoreRegion {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface VellaroDiffOptions {
  /** 0 to 1: the share of the largest colour distance a pixel must exceed (0.1). */
  threshold?: number;
  /**
   * As odiff means it: true leaves anti-aliased pixels out of diffCount,
   * false counts them. Unset, vellaro-diff leaves them out.
   */
  antialiasing?: boolean;
  /** An edge that moved by half a pixel or more is a change, not anti-aliasing. */
  countMovedEdges?: boolean;
  ignoreRegions?: IgnoreRegion[];
  /** Pictures of different sizes resolve as reason "layout-diff", uncompared. */
  failOnLayoutDiff?: boolean;
  /** The difference picture holds the changes alone, see-through elsewhere. */
  outputDiffMask?: boolean;
  /** Compare only where this picture (the base's size) is not black. */
  mask?: Picture;
  /** Regions of fewer pixels are not listed (1). */
  minPixels?: number;
  /** Unchanged pixels a region may bridge, 0 to 1000 (4). */
  gap?: number;
  /** The differing pixels' colour in the difference picture, '#rrggbb' ('#e61414'). */
  diffColor?: string;
  /**
   * How much white lies over the picture behind the differences: true for
   * the default (0.5), or a share from 0 (none) to 1 (all white).
   */
  diffOverlay?: boolean | number;
  /** The result lists the rows that hold a difference, in diffLines. */
  captureDiffLines?: boolean;
  /** The result lists the columns that hold a difference, in diffCols. */
  captureDiffCols?: boolean;
  /** Bytes the pictures may take (default 1 GiB); larger ones are compared a band of rows at a time. */
  maxMemory?: number;
  /**
   * odiff's; taken, and without effect here: every comparison keeps its
   * memory low (a picture's file is given back as it is decoded, and two
   * pictures take turns at inflating).
   */
  reduceRamUsage?: boolean;
  /** odiff's; a missing file always resolves as "file-not-exists" here. */
  noFailOnFsErrors?: boolean;
}

export interface ServerOptions extends VellaroDiffOptions {
  /** A comparison that takes longer is refused, and the process is started anew. */
  timeout?: number;
}

/** Differing pixels that touch or lie within `gap` of each other. */
export interface Region {
  kind: 'changed' | 'only-left' | 'only-right';
  /** The box, inclusive. */
  left: number;
  top: number;
  right: number;
  bottom: number;
  pixels: number;
  /** A differing pixel of the region, to click. */
  click: { x: number; y: number };
  /** 0 to 1. */
  maxDistance: number;
  meanDistance: number;
}

interface Counts {
  /** Differing pixels, with every pixel only one picture has. */
  diffCount: number;
  /** diffCount over the larger width times the larger height, 0 to 100, unrounded. */
  diffPercentage: number;
  /** Anti-aliased pixels left out of diffCount (none with antialiasing: false, which counts them). */
  antiAliasedPixels: number;
  /** Largest first. */
  regions: Region[];
}

/** With captureDiffLines and captureDiffCols: in order, each once. */
interface Lines {
  /** Rows holding a differing pixel, or a pixel only one picture has. */
  diffLines?: number[];
  /** Columns likewise. */
  diffCols?: number[];
}

export type VellaroDiffResult =
  | ({ match: true } & Counts)
  | ({ match: false; reason: 'pixel-diff' } & Counts & Lines)
  | { match: false; reason: 'layout-diff' }
  | { match: false; reason: 'file-not-exists'; file: string };

/**
 * The kinds of trouble that stop a comparison, as the command's --json and
 * the C interface spell them. "layout-diff" and a missing base or compare
 * file resolve as results; the others reject with a VellaroDiffError.
 */
export type TroubleKind =
  | 'layout-diff'
  | 'file-not-exists'
  | 'unreadable'
  | 'too-large'
  | 'cannot-write'
  | 'bad-argument';

/** A comparison that could not be made: what kind of trouble, and which picture it concerns. */
export interface VellaroDiffError extends Error {
  kind: TroubleKind;
  /** "left" (base), "right" (compare), "mask", "output" (diffPath), or null for the request itself. */
  input: 'left' | 'right' | 'mask' | 'output' | null;
}

/**
 * Compares two pictures and, with diffPath (.png or .bmp), writes the
 * difference picture there. A bad argument rejects with a TypeError naming
 * it; a missing file resolves as "file-not-exists"; other trouble rejects
 * with a VellaroDiffError.
 */
export declare function compare(
  base: Picture,
  compare: Picture,
  diffPath?: string | null,
  options?: VellaroDiffOptions,
): Promise<VellaroDiffResult>;
export declare function compare(base: Picture, compare: Picture, options?: VellaroDiffOptions): Promise<VellaroDiffResult>;

/** A decoded picture: `data` holds width x height RGBA pixels, rows packed. */
export interface RgbaPicture {
  width: number;
  height: number;
  data: Uint8Array | Uint8ClampedArray;
}

export interface PixelOptions extends VellaroDiffOptions {
  /** Return the difference picture as pixels, in `diff` (false). */
  diff?: boolean;
}

export type PixelResult = VellaroDiffResult & { diff?: { width: number; height: number; data: Uint8Array } };

/**
 * Compares two decoded pictures in this process (in WebAssembly), without
 * encoding them again. Sizes that differ compare the common part, as
 * compare() does; `failOnLayoutDiff` resolves them as "layout-diff". A bad
 * argument rejects with a TypeError naming it.
 */
export declare function comparePixels(base: RgbaPicture, compare: RgbaPicture, options?: PixelOptions): Promise<PixelResult>;

/** The format names compareBuffers takes, as odiff's does. */
export type BufferFormat = 'png' | 'jpeg' | 'jpg' | 'bmp' | 'tiff' | 'webp';

/**
 * One process (or one WebAssembly module) for many comparisons. It starts
 * with the first one and does not keep node running while idle.
 */
export declare class VellaroDiffServer {
  /** @param binaryPath a program to run in place of this platform's. */
  constructor(binaryPath?: string);
  compare(base: Picture, compare: Picture, diffPath?: string | null, options?: ServerOptions): Promise<VellaroDiffResult>;
  compare(base: Picture, compare: Picture, options?: ServerOptions): Promise<VellaroDiffResult>;
  /** odiff's server call: a format name odiff takes; the bytes tell the kind. */
  compareBuffers(
    baseBuffer: Uint8Array,
    baseFormat: BufferFormat,
    compareBuffer: Uint8Array,
    compareFormat: BufferFormat,
    diffOutput?: string | null,
    options?: ServerOptions,
  ): Promise<VellaroDiffResult>;
  /** Ends the process now; comparisons still waiting are refused. */
  stop(): void;
}

/** odiff's name for VellaroDiffServer. */
export declare const ODiffServer: typeof VellaroDiffServer;
export type ODiffServer = VellaroDiffServer;

/** Which engine compares here. */
export declare function engineInfo(): { kind: 'native'; program: string } | { kind: 'wasm'; file: string };

export declare const version: string;
