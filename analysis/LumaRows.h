// Luminance of a run of packed blue-green-red pixels, the hot loop of the
// extraction. Results are those of Luma() for every pixel.
#pragma once

#include <cstdint>

// out[x] = Luma(bgr[3x], bgr[3x + 1], bgr[3x + 2]) for x in [0, count).
// Reads exactly 3 * count bytes.
void LumaRow(const uint8_t* bgr, int32_t count, uint8_t* out);

// The portable form, for processors without SSSE3.
void LumaRowScalar(const uint8_t* bgr, int32_t count, uint8_t* out);

// The forms LumaRow chooses from by what the processor offers; tests run
// each one that is available.
enum class LumaPath { kScalar, kSsse3, kAvx2 };
bool LumaPathAvailable(LumaPath path);
void LumaRowUsing(LumaPath path, const uint8_t* bgr, int32_t count, uint8_t* out);
