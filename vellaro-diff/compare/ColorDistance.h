// The colour rule's measure of how different two pixels look: the YIQ
// distance of Kotsarenko and Ramos (2010), "Measuring perceived color
// difference using YIQ NTSC transmission color space in mobile
// applications". The colours are taken to YIQ (luminance Y, and the two
// chrominance axes I and Q); the squared distance weights the three
// differences 0.5053, 0.299 and 0.1957, luminance counting most.
// The colour rule sees a pixel with alpha laid over white: that policy is
// written here once, for the distance, the brightness and the pictures the
// rule draws. Computed in double precision, as the measure usually is.
#pragma once

#include <cstdint>

namespace yiq {

// NTSC's conversion from RGB, with the paper's coefficients.
inline double Y(double r, double g, double b)
{
    return 0.29889531 * r + 0.58662247 * g + 0.11448223 * b;
}
inline double I(double r, double g, double b)
{
    return 0.59597799 * r - 0.27417610 * g - 0.32180189 * b;
}
inline double Q(double r, double g, double b)
{
    return 0.21147017 * r - 0.52261711 * g + 0.31114694 * b;
}

// The squared distance of a colour difference (the conversion is linear, so
// the difference can be taken first).
inline double DistanceSquared(double dr, double dg, double db)
{
    const double dy = Y(dr, dg, db);
    const double di = I(dr, dg, db);
    const double dq = Q(dr, dg, db);
    return 0.5053 * dy * dy + 0.299 * di * di + 0.1957 * dq * dq;
}

// The largest squared distance two 8-bit colours can have. The measure is a
// convex function of the difference, so the largest value is at a corner of
// the cube of differences: red against cyan, 35214.75.
constexpr double ExactMaxDistanceSquared()
{
    double best = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const double r = (corner & 1) ? 255.0 : -255.0;
        const double g = (corner & 2) ? 255.0 : -255.0;
        const double b = (corner & 4) ? 255.0 : -255.0;
        const double dy = 0.29889531 * r + 0.58662247 * g + 0.11448223 * b;
        const double di = 0.59597799 * r - 0.27417610 * g - 0.32180189 * b;
        const double dq = 0.21147017 * r - 0.52261711 * g + 0.31114694 * b;
        const double d = 0.5053 * dy * dy + 0.299 * di * di + 0.1957 * dq * dq;
        best = d > best ? d : best;
    }
    return best;
}

// What a threshold is a share of: the largest distance as the usual
// image-diff tools round it (35215), so that a threshold here lets through
// exactly the pixels it lets through there.
constexpr double kMaxDistanceSquared = 35215.0;
static_assert(ExactMaxDistanceSquared() > kMaxDistanceSquared - 0.5 &&
                  ExactMaxDistanceSquared() < kMaxDistanceSquared + 0.5,
              "the rounded largest distance is the exact one, rounded");

// A channel of a pixel with `alpha` laid over white.
inline double OverWhite(uint8_t channel, uint8_t alpha)
{
    return 255.0 + (static_cast<double>(channel) - 255.0) * (static_cast<double>(alpha) / 255.0);
}

// The same, rounded to a byte, for the pictures drawn from a picture.
inline uint8_t OverWhiteByte(uint8_t channel, uint8_t alpha)
{
    return static_cast<uint8_t>(255 - ((255 - channel) * alpha + 127) / 255);
}

// An RGBA pixel as the colour rule sees it.
inline void LaidOverWhite(const uint8_t* p, double* rgb)
{
    if (p[3] != 255) {
        for (int c = 0; c < 3; ++c) {
            rgb[c] = OverWhite(p[c], p[3]);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            rgb[c] = p[c];
        }
    }
}

// The luminance of an RGBA pixel as the colour rule sees it.
inline double PixelY(const uint8_t* p)
{
    double rgb[3];
    LaidOverWhite(p, rgb);
    return Y(rgb[0], rgb[1], rgb[2]);
}

// The squared distance of two RGBA pixels.
inline double PixelDistanceSquared(const uint8_t* a, const uint8_t* b)
{
    double x[3], y[3];
    LaidOverWhite(a, x);
    LaidOverWhite(b, y);
    return DistanceSquared(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}

}  // namespace yiq
