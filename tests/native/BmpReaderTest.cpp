// The BMP reader on files laid out byte by byte as Windows defines them:
// every header, depth, mask and run-length code, and the broken and
// oversized files it must refuse with their reason and kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/BmpReader.h"
#include "vellaro-diff/io/PictureFile.h"

namespace {

// What goes into a test file; the offsets follow from it.
struct BmpFields {
    // MakeBmp writes the 12-byte core layout, with 16-bit width and height, planes at byte 8 and
    // depth at byte 10, only when this is 12; any other size gets the 32-bit fields at the offsets
    // of the 40-byte header.
    uint32_t header = 40;  // 12 (core), 40, 52, 56, 108 or 124 bytes
    int32_t width = 1;
    int32_t height = 1;  // negative: top-down
    uint16_t bits = 24;
    uint32_t compression = 0;
    // For a 40-byte header MakeBmp adds four bytes per mask to the pixel offset, so the masks sit
    // between the header and the palette; for the larger headers they are written at byte 40
    // inside the header's own bytes.
    std::vector<uint32_t> masks;   // after a 40-byte header, else inside the header
    std::vector<uint8_t> palette;  // as stored: blue, green, red (and a fourth byte but in a core header)
    uint32_t colorsUsed = 0;
    std::vector<uint8_t> pixels;  // as stored
    uint16_t planes = 1;
};

// The pixel data starts after the 14-byte file header, the info header, any masks that follow a
// 40-byte header and the palette; e.g. a 40-byte header with the four-entry kPalette gives 14 + 40
// + 0 + 16 = 70.
std::vector<uint8_t> MakeBmp(const BmpFields& s)
{
    const size_t extraMasks = s.header == 40 ? 4 * s.masks.size() : 0;
    const size_t offset = 14 + s.header + extraMasks + s.palette.size();
    // Fields the cases do not set, such as image size and resolution, stay zero.
    std::vector<uint8_t> f(offset, 0);
    f[0] = 'B';
    f[1] = 'M';
    WriteU32LE(&f[10], static_cast<uint32_t>(offset));
    uint8_t* info = &f[14];
    WriteU32LE(info, s.header);
    if (s.header == 12) {
        // The core header holds only two bytes each for width and height, so only their low 16
        // bits reach the file.
        info[4] = static_cast<uint8_t>(s.width);
        info[5] = static_cast<uint8_t>(s.width >> 8);
        info[6] = static_cast<uint8_t>(s.height);
        info[7] = static_cast<uint8_t>(s.height >> 8);
        info[8] = static_cast<uint8_t>(s.planes);
        info[10] = static_cast<uint8_t>(s.bits);
    } else {
        WriteU32LE(info + 4, static_cast<uint32_t>(s.width));
        WriteU32LE(info + 8, static_cast<uint32_t>(s.height));
        info[12] = static_cast<uint8_t>(s.planes);
        info[14] = static_cast<uint8_t>(s.bits);
        WriteU32LE(info + 16, s.compression);
        WriteU32LE(info + 32, s.colorsUsed);
        for (size_t i = 0; i < s.masks.size(); ++i) {
            // Masks go at info + 40 both when they follow a 40-byte header, in the bytes counted
            // as extraMasks, and when they are inside a bigger header.
            WriteU32LE(info + 40 + 4 * i, s.masks[i]);
        }
    }
    // The palette fills the bytes just before the pixel offset.
    std::copy(s.palette.begin(), s.palette.end(), f.begin() + static_cast<long>(offset - s.palette.size()));
    // Pixels go in exactly as given, so each case supplies its own four-byte row padding.
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    // The file size is written last, once the pixels have been appended.
    WriteU32LE(&f[2], static_cast<uint32_t>(f.size()));
    return f;
}

using Rgba = std::vector<uint8_t>;  // the picture's pixels, top row first

// Only the first 4 * width bytes of each row are taken, so any stride padding is left out of the
// comparison.
Rgba PixelsOf(const Picture& p)
{
    Rgba out;
    for (int32_t y = 0; y < p.height; ++y) {
        out.insert(out.end(), p.Row(y), p.Row(y) + 4 * static_cast<size_t>(p.width));
    }
    return out;
}

// Packs each value little-endian, as 32-bit pixels and masks are stored.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> out;
    for (uint32_t v : values) {
        out.resize(out.size() + 4);
        WriteU32LE(&out[out.size() - 4], v);
    }
    return out;
}

// Blue, green, red, unused: the four colours of the palette cases.
const std::vector<uint8_t> kPalette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
// Each colour expands to four comma-separated bytes in red, green, blue, alpha order, so an
// expected row can be written inline.
#define RED 255, 0, 0, 255
#define GREEN 0, 255, 0, 255
#define BLUE 0, 0, 255, 255
#define WHITE 255, 255, 255, 255
#define BLACK 0, 0, 0, 255

TEST(BmpReader, ReadsEveryKindWindowsWrites)
{
    struct Case {
        const char* name;
        BmpFields fields;
        Rgba expected;
    };
    // In kPalette index 0 is red, 1 green, 2 blue and 3 white. In the first case the bottom row is
    // stored first: 3, 2, 1 gives white, blue, green; the top row 0, 1, 5 gives red, green and
    // black for the index past the palette; top row first that is the expected list.
    const Case cases[] = {
        {"8 bits, palette, bottom-up, an index past the palette is black",
         {40, 3, 2, 8, 0, {}, kPalette, 4, {3, 2, 1, 0, 0, 1, 5, 0}},
         {RED, GREEN, BLACK, WHITE, BLUE, GREEN}},
        {"4 bits, a palette of two",
         {40, 3, 1, 4, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0}, 2, {0x10, 0x20, 0, 0}},
         {GREEN, RED, BLACK}},
        {"1 bit",
         {40, 10, 1, 1, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0}, 0, {0xb0, 0x40, 0, 0}},
         {BLUE, RED, BLUE, BLUE, RED, RED, RED, RED, RED, BLUE}},
        {"16 bits, the default 5-5-5", {40, 2, 1, 16, 0, {}, {}, 0, {0xff, 0x7f, 0x00, 0x7c}}, {WHITE, RED}},
        {"16 bits, 5-6-5 bit fields",
         {40, 2, 1, 16, 3, {0xf800, 0x07e0, 0x001f}, {}, 0, {0xe0, 0x07, 0x41, 0x08}},
         {GREEN, 8, 8, 8, 255}},
        {"32 bits, version 5 with an alpha mask",
         {124, 2, 1, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000u}, {}, 0, U32s({0x80102030u, 0x00ffffffu})},
         {16, 32, 48, 128, 255, 255, 255, 0}},
        {"32 bits, version 4 with an alpha that is zero everywhere",
         {108, 2, 1, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000u}, {}, 0, U32s({0x00102030u, 0x00405060u})},
         {16, 32, 48, 255, 64, 80, 96, 255}},
        {"16 bits, a colour without a mask is 0",
         {40, 1, 1, 16, 3, {0x7c00, 0, 0x001f}, {}, 0, {0xff, 0x7f, 0, 0}},
         {255, 0, 255, 255}},
        {"32 bits, version 3: the fourth byte is unused",
         {40, 1, 1, 32, 0, {}, {}, 0, U32s({0x7f102030u})},
         {16, 32, 48, 255}},
        {"32 bits, version 3 bit fields in another order",
         {40, 1, 1, 32, 3, {0xff, 0xff00, 0xff0000}, {}, 0, {10, 20, 30, 40}},
         {10, 20, 30, 255}},
        {"32 bits, a 56-byte header's alpha mask is not version 4's",
         {56, 1, 1, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000u}, {}, 0, U32s({0x40102030u})},
         {16, 32, 48, 255}},
        {"24 bits, top-down",
         {40, 2, -2, 24, 0, {}, {}, 0, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}},
         {BLUE, GREEN, RED, WHITE}},
        {"24 bits, version 4 header", {108, 1, 1, 24, 0, {}, {}, 0, {0, 0, 255, 0}}, {RED}},
        {"8 bits, core header with three-byte palette entries",
         {12, 2, 1, 8, 0, {}, {0, 0, 255, 255, 0, 0}, 0, {1, 0, 0, 0}},
         {BLUE, RED}},
        // Bottom row: a run of three; middle: an absolute run of three
        // (padded); top: a skip of two, then a run of two, then the end.
        {"RLE8: runs, absolute runs, skips, ends of lines",
         {40, 4, 3, 8, 1, {}, kPalette, 4, {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 1}},
         {BLACK, BLACK, BLUE, BLUE, BLUE, WHITE, GREEN, BLACK, GREEN, GREEN, GREEN, BLACK}},
        {"RLE4: a run of alternating indices",
         {40, 5, 1, 4, 2, {}, kPalette, 4, {5, 0x12, 0, 1}},
         {GREEN, BLUE, GREEN, BLUE, GREEN}},
        {"RLE4: an odd absolute run, and a run past the row's end dropped",
         {40, 3, 1, 4, 2, {}, kPalette, 4, {0, 3, 0x12, 0x30, 9, 0x00, 0, 1}},
         {GREEN, BLUE, WHITE}},
        {"RLE8 without an end code ends with its data",
         {40, 2, 1, 8, 1, {}, kPalette, 4, {1, 2}},
         {BLUE, BLACK}},
    };
    // Each case goes through DecodePicture, so the file must also be recognised as a BMP from its
    // bytes.
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = MakeBmp(c.fields);
        Picture p;
        Problem problem;
        // ASSERT stops at the first case that fails to decode, with its name and the reader's
        // reason.
        ASSERT_TRUE(DecodePicture(file.data(), file.size(), &p, &problem)) << c.name << ": " << problem.text;
        EXPECT_EQ(p.width, c.fields.width) << c.name;
        // A negative, top-down height must come back as a positive picture height.
        EXPECT_EQ(p.height, c.fields.height < 0 ? -c.fields.height : c.fields.height) << c.name;
        EXPECT_EQ(PixelsOf(p), c.expected) << c.name;
    }
}

// Each case must fail, name its reason in a fragment of the problem text, give the expected kind
// and leave the picture empty.
TEST(BmpReader, RefusesWhatItCannotReadWithTheReason)
{
    std::vector<uint8_t> cutInPalette = MakeBmp({40, 2, 1, 8, 0, {}, kPalette, 4, {0, 1, 0, 0}});
    // The prefix is 14 + 40 + 16 = 70 bytes, so 64 bytes cut the file six bytes into its palette.
    cutInPalette.resize(14 + 40 + 10);
    // Four 24-bit pixels make a row of 12 bytes, already a multiple of four, so four rows need 48
    // bytes and only 40 are given.
    std::vector<uint8_t> shortRows = MakeBmp({40, 4, 4, 24, 0, {}, {}, 0, std::vector<uint8_t>(40)});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* says;
        TroubleKind kind;
    };
    // The bomb is 16000 by 16000 pixels described by a two-byte end-of-bitmap code; it is refused
    // as too large, not as broken.
    const Case cases[] = {
        {"a run-length bomb", MakeBmp({40, 16000, 16000, 8, 1, {}, kPalette, 4, {0, 1}}), "cannot make",
         TroubleKind::kTooLarge},
        {"too wide", MakeBmp({40, kMaxPictureSide + 1, 1, 24, 0, {}, {}, 0, {}}), "too large",
         TroubleKind::kTooLarge},
        {"an absolute run cut short", MakeBmp({40, 8, 1, 8, 1, {}, kPalette, 4, {0, 5, 1, 2}}),
         "truncated run-length", TroubleKind::kUnreadable},
        {"masks with gaps", MakeBmp({40, 1, 1, 16, 3, {0xf0f0, 0x0f00, 0x000f}, {}, 0, {0, 0, 0, 0}}), "gaps",
         TroubleKind::kUnreadable},
        {"a JPEG inside", MakeBmp({40, 1, 1, 24, 4, {}, {}, 0, {0, 0, 0, 0}}), "a JPEG inside",
         TroubleKind::kUnreadable},
        {"RLE8 at 24 bits", MakeBmp({40, 1, 1, 24, 1, {}, {}, 0, {0, 1}}), "RLE8 with 24 bits",
         TroubleKind::kUnreadable},
        {"top-down run-length rows", MakeBmp({40, 1, -1, 8, 1, {}, kPalette, 4, {0, 1}}), "top-down",
         TroubleKind::kUnreadable},
        {"a file cut inside its palette", cutInPalette, "truncated pixel data", TroubleKind::kUnreadable},
        {"rows cut short", shortRows, "truncated pixel data", TroubleKind::kUnreadable},
        {"64 bits", MakeBmp({40, 1, 1, 64, 0, {}, {}, 0, std::vector<uint8_t>(8)}), "bit depth 64",
         TroubleKind::kUnreadable},
        {"an OS/2 2.x header", MakeBmp({64, 1, 1, 24, 0, {}, {}, 0, {0, 0, 0, 0}}), "header (64 bytes)",
         TroubleKind::kUnreadable},
        {"two planes", MakeBmp({40, 1, 1, 24, 0, {}, {}, 0, {0, 0, 0, 0}, 2}), "2 planes",
         TroubleKind::kUnreadable},
        {"no width", MakeBmp({40, 0, 1, 24, 0, {}, {}, 0, {}}), "absurd", TroubleKind::kUnreadable},
    };
    for (const Case& c : cases) {
        Picture p;
        Problem problem;
        // These cases call DecodeBmp directly, not DecodePicture.
        EXPECT_FALSE(DecodeBmp(c.file.data(), c.file.size(), &p, &problem)) << c.name;
        EXPECT_NE(problem.text.find(c.says), std::string::npos) << c.name << ": " << problem.text;
        EXPECT_EQ(problem.kind, c.kind) << c.name << ": " << problem.text;
        EXPECT_TRUE(p.Empty()) << c.name;
    }
}

}  // namespace
