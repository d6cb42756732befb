// The same work done the OpenCV way, for comparison only (never linked into
// the product): crop both pictures, grey, compare, 3 x 3 count, connected
// components with statistics, order by box area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OpenCvPipeline {
public:
    explicit OpenCvPipeline(const std::vector<uint8_t>& packedDib);
    ~OpenCvPipeline();
    OpenCvPipeline(const OpenCvPipeline&) = delete;
    OpenCvPipeline& operator=(const OpenCvPipeline&) = delete;
    // One run; returns the number of components of 16 pixels' box or more.
    size_t Run();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
