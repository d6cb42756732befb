// Our PNG reader and writer held against libpng: every kind of file reads as
// libpng reads it, what we write libpng reads back, and broken files are
// refused with a reason.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/native/PngKinds.h"
#include "vellaro-diff/io/PngFilters.h"
#include "vellaro-diff/io/PngReader.h"
#include "vellaro-diff/io/FileView.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/PngRows.h"
#include "vellaro-diff/io/PngStreamWriter.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

using pngkinds::Kind;
using pngkinds::Rgba;

// A picture a file of `kind` can hold exactly: at most 2^depth colours for a
// palette; alphas and colours everywhere else, the top-left colour repeated
// (it is the transparent one of a tRNS kind).
Rgba PictureFor(const Kind& kind, int width, int height)
{
    static const uint8_t kColors[16][4] = {
        {10, 20, 30, 255},    {250, 240, 230, 255}, {200, 0, 0, 128},   {0, 200, 0, 0},
        {0, 0, 200, 64},      {90, 90, 90, 255},    {255, 255, 0, 200}, {0, 255, 255, 255},
        {128, 64, 32, 255},   {32, 64, 128, 30},    {77, 177, 77, 255}, {1, 2, 3, 4},
        {254, 253, 252, 251}, {60, 0, 60, 255},     {0, 60, 60, 160},   {255, 255, 255, 255}};
    Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height * 4);
    const bool palette = kind.colorType == PNG_COLOR_TYPE_PALETTE;
    const int paletteColors = palette ? std::min(16, 1 << kind.bitDepth) : 16;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* d = p.At(x, y);
            if (palette || (x + y) % 5 == 0) {
                std::copy(kColors[(x * 3 + y * 5) % paletteColors],
                          kColors[(x * 3 + y * 5) % paletteColors] + 4, d);
            } else {
                d[0] = static_cast<uint8_t>(x * 7 + y);
                d[1] = static_cast<uint8_t>(y * 11 + x * 3);
                d[2] = static_cast<uint8_t>(x * y);
                d[3] = static_cast<uint8_t>(255 - x * 5);
            }
        }
    }
    return p;
}

// A file read a band of `bandRows` rows at a time, as a comparison in bands
// reads it, into plain RGBA; false with the problem where it stops.
bool ReadInBands(const std::vector<uint8_t>& file, int32_t bandRows, Rgba* out, Problem* problem)
{
    PngRows rows(file.data(), file.size());
    if (!rows.Open(problem)) {
        return false;
    }
    out->width = rows.Width();
    out->height = rows.Height();
    out->pixels.assign(static_cast<size_t>(rows.Width()) * static_cast<size_t>(rows.Height()) * 4, 0);
    for (int32_t y = 0; y < rows.Height(); y += bandRows) {
        if (!rows.ReadRows(std::min(bandRows, rows.Height() - y), out->At(0, y), problem)) {
            return false;
        }
    }
    return true;
}

TEST(PngCodec, ReadsEveryKindAsLibpngDoes)
{
    const Kind kinds[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"grey 4 tRNS", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, false, true},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb 8 tRNS", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgb 16 tRNS", PNG_COLOR_TYPE_RGB, 16, false, true},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"palette 2 tRNS", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
        {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    };
    // Sides that leave sub-byte rows partly filled and passes of Adam7 empty.
    const std::pair<int, int> sizes[] = {{37, 23}, {1, 1}, {9, 3}, {3, 9}, {65, 2}};
    for (const Kind& base : kinds) {
        for (bool interlaced : {false, true}) {
            Kind kind = base;
            kind.interlaced = interlaced;
            for (const auto& size : sizes) {
                const std::string what = std::string(kind.name) + (interlaced ? " interlaced " : " ") +
                                         std::to_string(size.first) + " x " + std::to_string(size.second);
                const std::vector<uint8_t> file =
                    pngkinds::Encode(PictureFor(kind, size.first, size.second), kind);
                ASSERT_FALSE(file.empty()) << what;
                Rgba expected;
                ASSERT_TRUE(pngkinds::Decode(file, &expected)) << what;
                // Alpha as the file has it, opaque where it has none: from
                // the bytes held by the caller and from a file's own bytes.
                Picture ours;
                Problem problem;
                ASSERT_TRUE(DecodePng(file.data(), file.size(), &ours, &problem))
                    << what << ": " << problem.text;
                const Rgba got = pngkinds::FromPicture(ours);
                EXPECT_EQ(got.width, expected.width) << what;
                EXPECT_EQ(got.height, expected.height) << what;
                EXPECT_TRUE(got.pixels == expected.pixels) << what;
                PixelBytes owned(file.begin(), file.end());
                Picture fromFile;
                ASSERT_TRUE(DecodePngFile(&owned, &fromFile, &problem)) << what << ": " << problem.text;
                EXPECT_TRUE(pngkinds::FromPicture(fromFile).pixels == expected.pixels) << what;
                EXPECT_TRUE(owned.empty()) << what << ": the file's bytes are given back";
                // A band of rows at a time, where the file's rows come in order.
                if (!interlaced) {
                    Rgba banded;
                    ASSERT_TRUE(ReadInBands(file, 2, &banded, &problem)) << what << ": " << problem.text;
                    EXPECT_TRUE(banded.pixels == expected.pixels) << what << ", read in bands";
                } else {
                    Rgba banded;
                    EXPECT_FALSE(ReadInBands(file, 2, &banded, &problem)) << what;
                    EXPECT_EQ(problem.text,
                              "unreadable PNG (an interlaced file is not read a band of rows at a time)");
                }
            }
        }
    }
}

TEST(PngCodec, LibpngReadsWhatWeWrite)
{
    // An opaque picture (written as RGB) and one with alpha (written as RGBA).
    for (const uint8_t alpha : {uint8_t{255}, uint8_t{77}}) {
        Picture picture = NewPicture(53, 17);
        for (int32_t y = 0; y < picture.height; ++y) {
            for (int32_t x = 0; x < picture.width; ++x) {
                uint8_t* p = picture.Pixel(x, y);
                p[0] = static_cast<uint8_t>(x * 9);
                p[1] = static_cast<uint8_t>(y * 13 + x);
                p[2] = static_cast<uint8_t>((x ^ y) * 5);
                p[3] = (x + y) % 3 == 0 ? alpha : 255;
            }
        }
        for (PngCompression compression : {PngCompression::kFast, PngCompression::kSmall}) {
            std::vector<uint8_t> file;
            ASSERT_TRUE(EncodePng(picture, &file, compression));
            EXPECT_EQ(file[25], alpha == 255 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
            Rgba read;
            ASSERT_TRUE(pngkinds::Decode(file, &read));
            EXPECT_TRUE(read.pixels == pngkinds::FromPicture(picture).pixels) << int(alpha);
        }
    }
    const Picture picture = NewPicture(53, 17);
    // A grey plane and a palette picture.
    std::vector<uint8_t> plane(picture.width * picture.height);
    for (size_t i = 0; i < plane.size(); ++i) {
        plane[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> gray;
    ASSERT_TRUE(EncodeGrayPng(plane.data(), picture.width, picture.height, &gray));
    Rgba readGray;
    ASSERT_TRUE(pngkinds::Decode(gray, &readGray));
    for (size_t i = 0; i < plane.size(); ++i) {
        ASSERT_EQ(readGray.pixels[4 * i], plane[i]) << i;
    }
    const uint8_t palette[3][3] = {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}};
    std::vector<uint8_t> rows;
    for (int y = 0; y < 4; ++y) {
        rows.push_back(kFilterNone);
        for (int x = 0; x < 5; ++x) {
            rows.push_back(static_cast<uint8_t>((x + y) % 3));
        }
    }
    std::vector<uint8_t> indexed;
    ASSERT_TRUE(EncodeIndexedPng(rows.data(), 5, 4, palette, 3, &indexed));
    Rgba readIndexed;
    ASSERT_TRUE(pngkinds::Decode(indexed, &readIndexed));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const uint8_t* c = palette[(x + y) % 3];
            EXPECT_TRUE(std::equal(c, c + 3, readIndexed.At(x, y))) << x << "," << y;
        }
    }
}

// A palette picture large enough to be deflated in pieces: flat, patterned
// and random stretches, so that pieces are deflated every way (and some
// stored). The file is the same on any number of threads, and libpng reads it.
TEST(PngCodec, LargePicturesAreDeflatedInPiecesTheSameOnAnyThreads)
{
    const int32_t width = 997, height = 301;
    std::vector<uint8_t> rows;
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y) {
        rows.push_back(kFilterNone);
        for (int32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const uint8_t value = y < 100   ? 7
                                  : y < 200 ? static_cast<uint8_t>((x / 3 + y) % 64)
                                            : static_cast<uint8_t>(noise >> 24);
            rows.push_back(value);
        }
    }
    uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i) {
        palette[i][0] = palette[i][1] = palette[i][2] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> one, four;
    ASSERT_TRUE(EncodeIndexedPng(rows.data(), width, height, palette, 256, &one, 1));
    ASSERT_TRUE(EncodeIndexedPng(rows.data(), width, height, palette, 256, &four, 4));
    EXPECT_TRUE(one == four);
    Rgba read;
    ASSERT_TRUE(pngkinds::Decode(one, &read));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            ASSERT_EQ(read.At(x, y)[0], rows[static_cast<size_t>(y) * (width + 1) + 1 + x]) << x << "," << y;
        }
    }

    // Written a band of rows at a time, in bands that end inside a deflate
    // piece, on one, at a row's end or never: the same file. With a small
    // limit on a chunk's data, the data goes on in many IDAT chunks and
    // reads back the same.
    const PngLayout layout{width, height, kIndexed, palette, 256, -1};
    const size_t rowBytes = static_cast<size_t>(width) + 1;
    for (const size_t band :
         {size_t{1}, size_t{7}, size_t{32767}, 3 * rowBytes, size_t{100000}, rows.size()}) {
        for (const uint32_t chunkLimit : {kPngMaxLength, 1000u}) {
            SCOPED_TRACE("bands of " + std::to_string(band) + " bytes, chunks of at most " +
                         std::to_string(chunkLimit));
            std::vector<uint8_t> streamed;
            PngStreamWriter writer(&streamed, chunkLimit);
            ASSERT_TRUE(writer.Begin(layout));
            for (size_t at = 0; at < rows.size(); at += band) {
                ASSERT_TRUE(writer.Add(rows.data() + at, std::min(band, rows.size() - at), 2));
            }
            ASSERT_TRUE(writer.Finish());
            if (chunkLimit == kPngMaxLength) {
                EXPECT_TRUE(streamed == one);
                continue;
            }
            size_t idats = 0;
            for (size_t at = 8; at + 8 <= streamed.size();) {
                const size_t length = (size_t{streamed[at]} << 24) | (size_t{streamed[at + 1]} << 16) |
                                      (size_t{streamed[at + 2]} << 8) | streamed[at + 3];
                EXPECT_LE(length, chunkLimit);
                idats += std::string(streamed.begin() + at + 4, streamed.begin() + at + 8) == "IDAT";
                at += 12 + length;
            }
            EXPECT_GT(idats, 1u);
            Rgba again;
            ASSERT_TRUE(pngkinds::Decode(streamed, &again));
            EXPECT_TRUE(again.pixels == read.pixels);
        }
    }
    // Rows short of the picture, or beyond it, are no file.
    std::vector<uint8_t> shortFile;
    PngStreamWriter shortWriter(&shortFile);
    ASSERT_TRUE(shortWriter.Begin(layout));
    ASSERT_TRUE(shortWriter.Add(rows.data(), rows.size() - rowBytes));
    EXPECT_FALSE(shortWriter.Finish());
    std::vector<uint8_t> longFile;
    PngStreamWriter longWriter(&longFile);
    ASSERT_TRUE(longWriter.Begin(layout));
    ASSERT_TRUE(longWriter.Add(rows.data(), rows.size()));
    EXPECT_FALSE(longWriter.Add(rows.data(), 1));
    EXPECT_FALSE(longWriter.Finish());
}

// ---- broken files -------------------------------------------------------------------

void PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    out->insert(out->end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                             static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data, bool goodCrc = true)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out->insert(out->end(), body.begin(), body.end());
    PutU32(out, libdeflate_crc32(0, body.data(), body.size()) ^ (goodCrc ? 0u : 1u));
}

std::vector<uint8_t> Header(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0)
{
    std::vector<uint8_t> d;
    PutU32(&d, w);
    PutU32(&d, h);
    d.insert(d.end(), {depth, type, 0, 0, interlace});
    return d;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw, int level = 6)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, raw.size()));
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// A 4 x 2 RGB file whose rows carry the given filter bytes.
std::vector<uint8_t> SmallFile(std::vector<uint8_t> header, std::vector<uint8_t> raw, bool idatCrc = true)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Chunk(&file, "IHDR", header);
    Chunk(&file, "IDAT", Deflated(raw), idatCrc);
    Chunk(&file, "IEND", {});
    return file;
}

std::vector<uint8_t> Rows(uint8_t filter, int rows, size_t bytes)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < rows; ++y) {
        raw.push_back(filter);
        raw.insert(raw.end(), bytes, static_cast<uint8_t>(40 + y));
    }
    return raw;
}

TEST(PngCodec, BrokenFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = SmallFile(Header(4, 2, 8, 2), Rows(0, 2, 12));
    Picture picture;
    Problem problem;
    ASSERT_TRUE(DecodePng(good.data(), good.size(), &picture, &problem)) << problem.text;

    std::vector<uint8_t> badZlib = good;
    badZlib[8 + 25 + 8 + 2] ^= 0xff;  // inside the deflate data, CRC left wrong too
    std::vector<uint8_t> paletteMissing = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Chunk(&paletteMissing, "IHDR", Header(4, 2, 8, 3));
    Chunk(&paletteMissing, "IDAT", Deflated(Rows(0, 2, 4)));
    Chunk(&paletteMissing, "IEND", {});
    std::vector<uint8_t> unknownCritical = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Chunk(&unknownCritical, "IHDR", Header(4, 2, 8, 2));
    Chunk(&unknownCritical, "ABCD", {1, 2, 3});
    Chunk(&unknownCritical, "IDAT", Deflated(Rows(0, 2, 12)));
    std::vector<uint8_t> hugeLength = good;
    hugeLength[8 + 25] = 0x7f;  // the IDAT chunk claims 2 GB
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* says;
    };
    const Case cases[] = {
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "no image data"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20), "ends early"},
        {"cut in the data", std::vector<uint8_t>(good.begin(), good.end() - 20), "ends early"},
        {"header CRC",
         [&] {
             auto f = good;
             f[8 + 8 + 13] ^= 1;
             return f;
         }(),
         "CRC"},
        {"data CRC", SmallFile(Header(4, 2, 8, 2), Rows(0, 2, 12), false), "CRC"},
        {"zero width", SmallFile(Header(0, 2, 8, 2), Rows(0, 2, 12)), "dimensions"},
        {"colour type 5", SmallFile(Header(4, 2, 8, 5), Rows(0, 2, 12)), "colour type"},
        {"depth 3", SmallFile(Header(4, 2, 3, 0), Rows(0, 2, 2)), "bit depth"},
        {"interlace 2", SmallFile(Header(4, 2, 8, 2, 2), Rows(0, 2, 12)), "interlace"},
        {"too wide", SmallFile(Header(kMaxPictureSide + 1, 1, 8, 2), Rows(0, 1, 12)), "too large"},
        {"wider than a data this small can hold", SmallFile(Header(16385, 1, 8, 2), Rows(0, 1, 12)),
         "cannot hold"},
        {"palette missing", paletteMissing, "palette missing"},
        {"unknown critical chunk", unknownCritical, "critical chunk"},
        {"too little data", SmallFile(Header(4, 2, 8, 2), Rows(0, 1, 12)), "ends early"},
        {"too much data", SmallFile(Header(4, 2, 8, 2), Rows(0, 3, 12)), "more image data"},
        {"filter 7", SmallFile(Header(4, 2, 8, 2), Rows(7, 2, 12)), "row filter"},
        {"chunk length beyond the file", hugeLength, "ends early"},
        {"deflate data broken", badZlib, "unreadable PNG"},
        // 16384 x 16384 RGBA from a handful of bytes: refused before the
        // gigabyte is allocated, as no deflate data inflates that far.
        {"more pixels than the data can hold", SmallFile(Header(16384, 16384, 8, 6), Rows(0, 1, 4)),
         "cannot hold"},
    };
    for (const Case& c : cases) {
        Picture p;
        Problem why;
        EXPECT_FALSE(DecodePng(c.file.data(), c.file.size(), &p, &why)) << c.name;
        EXPECT_NE(why.text.find(c.says), std::string::npos) << c.name << ": " << why.text;
        // A size beyond the limits is its own kind of trouble; the rest is a file not read.
        EXPECT_EQ(why.kind,
                  std::string(c.says) == "too large" ? TroubleKind::kTooLarge : TroubleKind::kUnreadable)
            << c.name;
        EXPECT_TRUE(p.Empty()) << c.name;
        // Read a band at a time, each file is refused with the same line.
        Rgba banded;
        Problem inBands;
        EXPECT_FALSE(ReadInBands(c.file, 1, &banded, &inBands)) << c.name;
        EXPECT_EQ(inBands.text, why.text) << c.name << ", read in bands";
        EXPECT_EQ(inBands.kind, why.kind) << c.name << ", read in bands";
    }
}

// The pixel data split over many IDAT chunks (as large files have it) reads
// the same from the caller's bytes (joined in a copy) and from a file's own
// (moved together where they lie).
// A 50 x 9 RGB file whose pixel data is cut into chunks of 7 bytes.
std::vector<uint8_t> ManyChunkFile()
{
    const std::vector<uint8_t> deflated = Deflated(Rows(1, 9, 3 * 50));
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Chunk(&file, "IHDR", Header(50, 9, 8, 2));
    for (size_t at = 0; at < deflated.size(); at += 7) {
        Chunk(&file, "IDAT",
              std::vector<uint8_t>(deflated.begin() + at,
                                   deflated.begin() + std::min(at + 7, deflated.size())));
    }
    Chunk(&file, "IEND", {});
    return file;
}

TEST(PngCodec, PixelDataOverManyChunks)
{
    const std::vector<uint8_t> file = ManyChunkFile();
    Rgba expected;
    ASSERT_TRUE(pngkinds::Decode(file, &expected));
    Picture held, owned;
    Problem problem;
    ASSERT_TRUE(DecodePng(file.data(), file.size(), &held, &problem)) << problem.text;
    PixelBytes bytes(file.begin(), file.end());
    ASSERT_TRUE(DecodePngFile(&bytes, &owned, &problem)) << problem.text;
    EXPECT_TRUE(pngkinds::FromPicture(held).pixels == expected.pixels);
    EXPECT_TRUE(pngkinds::FromPicture(owned).pixels == expected.pixels);
    for (int32_t bandRows : {1, 4, 9}) {
        Rgba banded;
        ASSERT_TRUE(ReadInBands(file, bandRows, &banded, &problem)) << problem.text;
        EXPECT_TRUE(banded.pixels == expected.pixels) << "bands of " << bandRows << " rows";
    }
}

// Read from disk a piece at a time, a file reads as from memory: pixel data
// in one chunk larger than a piece, and in many small chunks. A file cut
// short after it was opened is a read error where the reading meets it, and
// a missing one is named so.
TEST(PngCodec, AFileReadFromDiskReadsAsFromMemory)
{
    Picture noise = NewPicture(1100, 700);
    uint32_t state = 99;
    for (uint8_t& byte : noise.storage) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    for (int32_t y = 0; y < noise.height; ++y) {
        for (int32_t x = 0; x < noise.width; ++x) {
            noise.Pixel(x, y)[3] = 255;
        }
    }
    std::vector<uint8_t> large;
    ASSERT_TRUE(EncodePng(noise, &large));
    ASSERT_GT(large.size(), 2 * FileView::kPiece);
    std::vector<uint8_t> small = ManyChunkFile();
    const std::string path = ::testing::TempDir() + "/png-from-disk.png";
    for (const std::vector<uint8_t>* file : {&large, &small}) {
        ASSERT_TRUE(WriteFileBytes(path, *file));
        Rgba inMemory;
        Problem problem;
        ASSERT_TRUE(ReadInBands(*file, 64, &inMemory, &problem)) << problem.text;
        for (const int32_t bandRows : {1, 64}) {
            FileView view;
            ASSERT_TRUE(view.Open(path, &problem)) << problem.text;
            PngRows rows(&view);
            ASSERT_TRUE(rows.Open(&problem)) << problem.text;
            std::vector<uint8_t> pixels(inMemory.pixels.size());
            for (int32_t y = 0; y < rows.Height(); y += bandRows) {
                ASSERT_TRUE(rows.ReadRows(std::min(bandRows, rows.Height() - y),
                                          pixels.data() + 4 * static_cast<size_t>(y) * rows.Width(),
                                          &problem))
                    << problem.text;
            }
            EXPECT_TRUE(pixels == inMemory.pixels) << file->size() << " bytes, bands of " << bandRows;
        }
    }

    ASSERT_TRUE(WriteFileBytes(path, large));
    FileView view;
    Problem problem;
    ASSERT_TRUE(view.Open(path, &problem));
    PngRows rows(&view);
    ASSERT_TRUE(rows.Open(&problem));
    std::filesystem::resize_file(path, large.size() / 2);
    std::vector<uint8_t> band(4 * static_cast<size_t>(rows.Width()) * 100);
    bool read = true;
    for (int32_t y = 0; read && y < rows.Height(); y += 100) {
        read = rows.ReadRows(std::min(100, rows.Height() - y), band.data(), &problem);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(problem.text, "read error");
    EXPECT_EQ(problem.kind, TroubleKind::kUnreadable);

    // Pixel data stored as it is (deflate's level 0), one byte of it changed
    // on disk once the chunks were checked (beyond the piece the view holds
    // last, so read again): still a stream, but not the data its check value
    // was taken of.
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < noise.height; ++y) {
        raw.push_back(0);
        for (int32_t x = 0; x < noise.width; ++x) {
            raw.insert(raw.end(), noise.Pixel(x, y), noise.Pixel(x, y) + 3);
        }
    }
    std::vector<uint8_t> stored = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Chunk(&stored, "IHDR", Header(1100, 700, 8, 2));
    Chunk(&stored, "IDAT", Deflated(raw, 0));
    Chunk(&stored, "IEND", {});
    ASSERT_TRUE(WriteFileBytes(path, stored));
    FileView changing;
    ASSERT_TRUE(changing.Open(path, &problem));
    PngRows changed(&changing);
    ASSERT_TRUE(changed.Open(&problem)) << problem.text;
    stored[33 + 8 + 2 + 5 + 1000] ^= 0x55;  // inside the first stored block's bytes
    ASSERT_TRUE(WriteFileBytes(path, stored));
    std::vector<uint8_t> all(4 * static_cast<size_t>(noise.width) * noise.height);
    EXPECT_FALSE(changed.ReadRows(noise.height, all.data(), &problem));
    EXPECT_EQ(problem.text, "unreadable PNG (corrupt image data)");
    std::remove(path.c_str());

    FileView missing;
    EXPECT_FALSE(missing.Open(path, &problem));
    EXPECT_EQ(problem.kind, TroubleKind::kFileNotExists);
}

// Each filter, undone, gives back the row it was made from, at every pixel
// size the reader meets (the 3- and 4-byte ones have their own code).
TEST(PngCodec, FiltersRoundTrip)
{
    for (size_t bpp : {1u, 2u, 3u, 4u, 6u, 8u}) {
        const size_t n = bpp * 37;
        std::vector<uint8_t> previous(n), row(n);
        for (size_t i = 0; i < n; ++i) {
            previous[i] = static_cast<uint8_t>(i * 31 + 7);
            row[i] = static_cast<uint8_t>(i * i + 3 * i);
        }
        for (uint8_t filter = kFilterNone; filter <= kFilterPaeth; ++filter) {
            std::vector<uint8_t> filtered(n);
            FilterRow(filter, row.data(), previous.data(), n, bpp, filtered.data());
            ASSERT_TRUE(UnfilterRow(filter, filtered.data(), previous.data(), n, bpp));
            EXPECT_TRUE(filtered == row) << "filter " << int(filter) << " bpp " << bpp;
        }
    }
}

}  // namespace
