// The inputs every benchmark of the analysis runs on: captures of an
// 800 x 600 game window and difference maps, made deterministically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BenchCapture {
    std::string name;
    std::vector<uint8_t> packedDib;  // 40-byte header + bottom-up BGR rows
};

// "typical": a textured landscape pair with a handful of differences.
// "noise": independent noise in both pictures (thousands of tiny regions).
std::vector<BenchCapture> BenchCaptures();

struct BenchMap {
    std::string name;
    std::vector<uint8_t> diffMap;  // 381 x 286, bottom-up, frame clear
};

// Adversarial difference maps for the region search: independent noise, a
// lattice of isolated marked points, 4 x 4 blocks every 6 pixels.
std::vector<BenchMap> BenchMaps();

// The DiffMap the pass makes from a capture (for the region benchmarks).
std::vector<uint8_t> DiffMapOf(const BenchCapture& capture);

// Writes a capture as a 24-bit BMP file (for the peers outside this process).
bool WriteCaptureBmp(const BenchCapture& capture, const std::string& path);
