// What the command-line analyser computes for one capture and how it prints it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/DifferenceRegions.h"
#include "tools/vellaro-diff/BmpReader.h"

struct DiffReport {
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    std::vector<uint8_t> marks;    // MarkImage, bottom-up as in the pass
    std::vector<uint8_t> diffMap;  // DiffMap before the regions consume it
    RegionList regions;            // sorted, largest first
};

// Runs extraction, marks, regions and ordering on a capture that ReadCaptureBmp accepted.
DiffReport AnalyseCapture(const CaptureImage& capture);

// One line per region: "L T R B AREA CX CY", click point relative to the window.
std::string FormatRegionsText(const DiffReport& report);

std::string FormatRegionsJson(const DiffReport& report);

// A bottom-up plane as binary PGM (P5), top picture row first.
std::vector<uint8_t> EncodePlanePgm(const std::vector<uint8_t>& plane, int32_t width, int32_t height);

// The composite the overlay shows, as a 24-bit BMP.
std::vector<uint8_t> EncodeOverlayBmp(const CaptureImage& capture, const DiffReport& report);
