// The colour rule's measure of how different two pixels look: the YIQ
// distance of Kotsarenko and Ramos (2010), "Measuring perceived color
// difference using YIQ NTSC transmission color space in mobile
// applications". The colours are taken to YIQ (luminance Y, and the two
// chrominance axes I and Q); the squared distance weights the three
// differences 0.5053, 0.299 and 0.1957, luminance counting most.
// The colour rule sees a pixel with alpha laid over a backdrop of its own:
// dark or light in each channel, by the pixel's place, in the pattern
// pixelmatch 7 lays such pixels over, so that a change of alpha alone shows
// whatever the colour and the counts stay the same as that tool's. That
// policy is written here once, for the distance and the brightness; the
// pictures the rule draws for a person lay pixels over white. Computed in
// double precision, as the measure usually is.
#pragma once

#include <cmath>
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

// A channel of a pixel with `alpha` laid over white, rounded to a byte: the
// pictures drawn for a person.
inline uint8_t OverWhiteByte(uint8_t channel, uint8_t alpha)
{
    return static_cast<uint8_t>(255 - ((255 - channel) * alpha + 127) / 255);
}

// Where a pixel lies, for its backdrop: its byte offset in a picture of
// RGBA rows `width` pixels wide (both pictures of a pair take the width of
// the area they share).
inline uint64_t BackdropPlace(int32_t x, int32_t y, int32_t width)
{
    return 4 * (static_cast<uint64_t>(y) * static_cast<uint64_t>(width) + static_cast<uint64_t>(x));
}

// The backdrop at one place: 48 or 207 in each channel, red alternating
// with the place, green and blue with the place over the golden ratio and
// over its square, so that neighbours differ. Worked out the first time a
// pixel with alpha asks for it: opaque pixels never need it, and a slope's
// nine pixels share their centre's.
class Backdrop {
public:
    explicit Backdrop(uint64_t place) : m_place(place) {}

    const double* Rgb()
    {
        if (!m_made) {
            static const double kPhi = (1.0 + std::sqrt(5.0)) / 2.0;
            const double k = static_cast<double>(m_place);
            m_rgb[0] = 48.0 + 159.0 * static_cast<double>(m_place % 2);
            m_rgb[1] = 48.0 + 159.0 * std::fmod(std::floor(k / kPhi), 2.0);
            m_rgb[2] = 48.0 + 159.0 * std::fmod(std::floor(k / (kPhi + 1.0)), 2.0);
            m_made = true;
        }
        return m_rgb;
    }

private:
    uint64_t m_place;
    bool m_made = false;
    double m_rgb[3] = {0, 0, 0};
};

// An RGBA pixel as the colour rule sees it, over `backdrop`.
inline void LaidOver(const uint8_t* p, Backdrop& backdrop, double* rgb)
{
    if (p[3] != 255) {
        const double* under = backdrop.Rgb();
        for (int c = 0; c < 3; ++c) {
            rgb[c] = under[c] + (static_cast<double>(p[c]) - under[c]) * static_cast<double>(p[3]) / 255.0;
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            rgb[c] = p[c];
        }
    }
}

// The luminance of an RGBA pixel as the colour rule sees it.
inline double PixelY(const uint8_t* p, Backdrop& backdrop)
{
    double rgb[3];
    LaidOver(p, backdrop, rgb);
    return Y(rgb[0], rgb[1], rgb[2]);
}

// The squared distance of two RGBA pixels at one place.
inline double PixelDistanceSquared(const uint8_t* a, const uint8_t* b, uint64_t place)
{
    Backdrop backdrop(place);
    double x[3], y[3];
    LaidOver(a, backdrop, x);
    LaidOver(b, backdrop, y);
    return DistanceSquared(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}

}  // namespace yiq
