/*
 * Repeats the analysis pass with OpenCV on one capture: the constructor turns the packed DIB into
 * a top-down BGR image once, and each Run crops both pictures, compares their grey values, counts
 * and thresholds 3 x 3 neighbourhoods, labels components and orders the large ones.
 */
#include "bench/OpenCvPipeline.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/PictureExtraction.h"

struct OpenCvPipeline::Impl {
    cv::Mat window;  // BGR, top-down
    cv::Mat greyLeft, greyRight, marks, counts, map, labels, stats, centroids;
};

OpenCvPipeline::OpenCvPipeline(const std::vector<uint8_t>& dib) : m_impl(std::make_unique<Impl>())
{
    cv::setNumThreads(1);
    // Only the three low bytes of each 32-bit header field are read.
    const int width = static_cast<int>(dib[4] | (dib[5] << 8) | (dib[6] << 16));
    const int height = static_cast<int>(dib[8] | (dib[9] << 8) | (dib[10] << 16));
    const size_t stride = static_cast<size_t>(DibStride(width, 24));
    // The capture's rows are bottom-up: view it as it is and flip once here.
    cv::Mat bottomUp(height, width, CV_8UC3, const_cast<uint8_t*>(dib.data() + 40), stride);
    cv::flip(bottomUp, m_impl->window, 0);
}

OpenCvPipeline::~OpenCvPipeline() = default;

size_t OpenCvPipeline::Run()
{
    const PictureLayout& l = kGameLayout;
    Impl& m = *m_impl;
    const int top = m.window.rows - l.bottomOffset - l.height;
    const cv::Mat left = m.window(cv::Rect(l.leftOffset, top, l.width, l.height));
    const cv::Mat right = m.window(cv::Rect(RightPictureColumn(l), top, l.width, l.height));
    cv::cvtColor(left, m.greyLeft, cv::COLOR_BGR2GRAY);
    cv::cvtColor(right, m.greyRight, cv::COLOR_BGR2GRAY);
    cv::compare(m.greyLeft, m.greyRight, m.marks, cv::CMP_GT);  // 255 where left is brighter
    // 255 becomes 1, so the unnormalised box filter yields a count of 0 to 9, with zeros beyond
    // the border.
    m.marks = m.marks / 255;
    cv::boxFilter(m.marks, m.counts, CV_8U, cv::Size(3, 3), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    // A pixel is marked where at least 4 of its 9 neighbourhood pixels have the left picture
    // brighter.
    cv::compare(m.counts, 4, m.map, cv::CMP_GE);
    const int n = cv::connectedComponentsWithStats(m.map, m.labels, m.stats, m.centroids, 8, CV_32S);
    std::vector<std::pair<int, int>> boxes;
    for (int i = 1; i < n; ++i) {
        const int w = m.stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = m.stats.at<int>(i, cv::CC_STAT_HEIGHT);
        // Box area over 15 keeps boxes of 16 pixels or more; the sort key for a 4 x 4 box is 3 x 3
        // = 9, and a 5 x 3 box (15) is dropped.
        if (w * h > 15) {
            boxes.emplace_back((w - 1) * (h - 1), i);
        }
    }
    // Stable, so equal keys keep label order.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    return boxes.size();
}
