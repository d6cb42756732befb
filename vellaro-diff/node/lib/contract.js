'use strict';
// The C interface's numbers, written by scripts/node-contract.py from
// vellaro-diff/api/vellaro_diff.h and vellaro-diff/api/WasmModule.c: change them there, not here.

module.exports = {
  DEFAULT: { threshold: 0.1, gap: 4, minPixels: 1, diffColor: 0xE61414, diffOverlay: 0.5, maxMemory: 1073741824 },
  MAX: { gap: 1000, side: 16777216 },
  RULE: { color: 0, assistant: 1 },
  FORMAT: { none: 0, png: 1, bmp: 2, pgm: 3, rgba: 4 },
  // vd_result's trouble_input, by number.
  INPUTS: ['', 'left', 'right', 'mask'],
  FIELD: { rule: 1, threshold: 2, includeAntiAliased: 3, countMovedEdges: 4, gap: 5, minPixels: 6, sameSize: 7, diffFormat: 8, annotatedFormat: 9, diffMask: 10, threads: 11, diffColor: 12, diffOverlay: 13, captureDiffLines: 14, captureDiffCols: 15, maxMemory: 16 },
};
