// The JPEG, WebP and TIFF readers on files made here by the libraries'
// own encoders: what each kind reads as, and the broken, oversized and
// unsupported files they must refuse with their reason and kind; JPEG and
// TIFF read a band of rows at a time as they are read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/native/OtherKinds.h"
#include "vellaro-diff/io/JpegRows.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/TiffRows.h"

namespace {

using otherkinds::Bytes;
using otherkinds::Jpeg;
using otherkinds::Tiff;
using otherkinds::TiffKind;
using otherkinds::WebpLossless;

// A picture whose every pixel differs from its neighbours, with an alpha
// that runs through the levels the picture has room for (never 0: a
// lossless WebP need not keep the colour of a pixel no one sees).
Picture Pattern(int32_t width, int32_t height, bool alpha)
{
    // The pixels are stored as four bytes each.
    Picture p = NewPicture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = p.Pixel(x, y);
            px[0] = static_cast<uint8_t>(x * 7 + y);
            px[1] = static_cast<uint8_t>(y * 5 + 40);
            px[2] = static_cast<uint8_t>((x ^ y) * 3);
            // The pixel's position runs from 0 to width*height - 1, so the scaled value stays
            // within 0..253, and adding 1 keeps alpha within 1..254: never 0, never 255.
            px[3] = alpha ? static_cast<uint8_t>(1 + (x * height + y) * 254 / (width * height)) : 255;
        }
    }
    return p;
}

// `ok` is what `DecodePicture` returned; `problem` carries its reason and kind when it refuses.
struct Decoded {
    bool ok = false;
    Picture picture;
    Problem problem;
};

Decoded Decode(const Bytes& file)
{
    Decoded d;
    d.ok = DecodePicture(file.data(), file.size(), &d.picture, &d.problem);
    return d;
}

// The largest difference of any channel between two pictures of one size.
int LargestDifference(const Picture& a, const Picture& b)
{
    // Each row is compared over width * 4 bytes, which is every channel of every pixel and none of
    // the row's padding.
    int most = 0;
    for (int32_t y = 0; y < a.height; ++y) {
        for (int32_t x = 0; x < a.width * 4; ++x) {
            most = std::max(most, std::abs(a.Row(y)[x] - b.Row(y)[x]));
        }
    }
    return most;
}

bool SamePixels(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    for (int32_t y = 0; y < a.height; ++y) {
        // Pictures of different sizes never match; rows are compared only over their pixel bytes.
        if (std::memcmp(a.Row(y), b.Row(y), 4 * static_cast<size_t>(a.width)) != 0) {
            return false;
        }
    }
    return true;
}

// A file read `bandRows` rows at a time by `Rows` (JpegRows, TiffRows), as
// a comparison in bands reads it; false with the problem where it stops.
template <typename Rows>
bool ReadInBands(const Bytes& file, int32_t bandRows, Picture* out, Problem* problem)
{
    // The reader has to be opened before the size is known. Each call then asks for min(bandRows,
    // rows left); for example, 17 rows in bands of 5 are read as 5, 5, 5 and 2.
    Rows rows(file.data(), file.size());
    if (!rows.Open(problem)) {
        return false;
    }
    *out = NewPicture(rows.Width(), rows.Height());
    for (int32_t y = 0; y < rows.Height(); y += bandRows) {
        if (!rows.ReadRows(std::min(bandRows, rows.Height() - y), out->Row(y), problem)) {
            return false;
        }
    }
    return true;
}

// Read in bands of several heights (across the test files' strips of three
// rows), a file gives the pixels it gives whole.
template <typename Rows>
void ExpectSameInBands(const Bytes& file, const Picture& whole, const std::string& what)
{
    // A band of 5 rows begins in the middle of a 3-row strip. For the 17-row pattern, 17 is a
    // single band covering everything, while a 7-row picture is clipped to 7.
    for (int32_t bandRows : {1, 5, 17}) {
        Picture banded;
        Problem problem;
        ASSERT_TRUE(ReadInBands<Rows>(file, bandRows, &banded, &problem)) << what << ": " << problem.text;
        EXPECT_TRUE(SamePixels(banded, whole)) << what << ", bands of " << bandRows << " rows";
    }
}

// Read in bands, a file the whole reader refuses is refused with its line.
template <typename Rows>
void ExpectRefusedInBands(const Bytes& file, const Problem& whole, const std::string& what)
{
    Picture banded;
    Problem problem;
    // Bands of 4 rows are used. The banded reader must fail with the same text and kind the whole
    // reader gave.
    EXPECT_FALSE(ReadInBands<Rows>(file, 4, &banded, &problem)) << what;
    EXPECT_EQ(problem.text, whole.text) << what << ", read in bands";
    EXPECT_EQ(problem.kind, whole.kind) << what << ", read in bands";
}

class PictureReaders : public ::testing::Test {
protected:
    std::string TempPath(const std::string& name) const
    {
        // Each name gets its own file under gtest's temporary folder, because the TIFF writer
        // needs a real path.
        return ::testing::TempDir() + "/picture-readers-" + name;
    }
};

TEST_F(PictureReaders, EachKindReadsAsItsEncoderWroteIt)
{
    const Picture opaque = Pattern(23, 17, false);
    const Picture alpha = Pattern(23, 17, true);
    struct Case {
        const char* name;
        Bytes file;
        // `expected` refers to `opaque` or `alpha`, which both outlive the case array.
        const Picture& expected;
        int tolerance;  // levels: a lossy codec's own error
    };
    // A braced `TiffKind` sets only its leading fields. {COMPRESSION_NONE} keeps the defaults of
    // four 8-bit samples with unassociated alpha, and {COMPRESSION_LZW, 3} makes it opaque RGB.
    // Only JPEG gets a tolerance, of 12 levels, for its rounding.
    const Case cases[] = {
        {"jpeg baseline, quality 100", Jpeg(opaque, 100, false), opaque, 12},
        {"jpeg progressive", Jpeg(opaque, 100, true), opaque, 12},
        {"webp lossless with alpha", WebpLossless(alpha), alpha, 0},
        {"tiff none", Tiff(alpha, {COMPRESSION_NONE}, TempPath("none.tif")), alpha, 0},
        {"tiff lzw", Tiff(alpha, {COMPRESSION_LZW}, TempPath("lzw.tif")), alpha, 0},
        {"tiff deflate", Tiff(alpha, {COMPRESSION_ADOBE_DEFLATE}, TempPath("zip.tif")), alpha, 0},
        {"tiff packbits", Tiff(alpha, {COMPRESSION_PACKBITS}, TempPath("pb.tif")), alpha, 0},
        {"tiff rgb", Tiff(opaque, {COMPRESSION_LZW, 3}, TempPath("rgb.tif")), opaque, 0},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(c.file);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.problem.text;
        ASSERT_EQ(d.picture.width, c.expected.width) << c.name;
        ASSERT_EQ(d.picture.height, c.expected.height) << c.name;
        EXPECT_LE(LargestDifference(d.picture, c.expected), c.tolerance) << c.name;
        EXPECT_EQ(d.picture.pages, 1) << c.name;
        const std::string name = c.name;
        // `rfind` at position 0 tests for the prefix. WebP has no band reader, so its cases are
        // checked whole only.
        if (name.rfind("jpeg", 0) == 0) {
            ExpectSameInBands<JpegRows>(c.file, d.picture, name);
        } else if (name.rfind("tiff", 0) == 0) {
            ExpectSameInBands<TiffRows>(c.file, d.picture, name);
        }
    }
}

// Grey, 16 bits, alpha stored premultiplied and white-is-zero: each as its
// format defines it, pixel by pixel.
TEST_F(PictureReaders, TiffSamplesAreReadAsTheirTagsSay)
{
    const Picture alpha = Pattern(9, 7, true);
    // A one-sample TIFF stores each pixel's first channel, so the grey read back should equal
    // `source[0]` in all three colour channels.
    const Bytes greyFile = Tiff(alpha, {COMPRESSION_LZW, 1}, TempPath("grey.tif"));
    const Bytes grey16File = Tiff(alpha, {COMPRESSION_LZW, 1, 16}, TempPath("grey16.tif"));
    // The alpha field 0 does not matter here, because extra samples are written only for four
    // samples.
    const Bytes whiteFile =
        Tiff(alpha, {COMPRESSION_LZW, 1, 8, 0, PHOTOMETRIC_MINISWHITE}, TempPath("white.tif"));
    // The pattern's channels are stored unchanged but tagged as associated alpha, so the reader is
    // expected to divide them by alpha.
    const Bytes premultipliedFile =
        Tiff(alpha, {COMPRESSION_LZW, 4, 8, EXTRASAMPLE_ASSOCALPHA}, TempPath("assoc.tif"));
    const Decoded grey = Decode(greyFile);
    const Decoded grey16 = Decode(grey16File);
    const Decoded white = Decode(whiteFile);
    const Decoded premultiplied = Decode(premultipliedFile);
    ASSERT_TRUE(grey.ok && grey16.ok && white.ok && premultiplied.ok)
        << grey.problem.text << grey16.problem.text << white.problem.text << premultiplied.problem.text;
    ExpectSameInBands<TiffRows>(greyFile, grey.picture, "grey");
    ExpectSameInBands<TiffRows>(grey16File, grey16.picture, "grey, 16 bits");
    ExpectSameInBands<TiffRows>(whiteFile, white.picture, "white is zero");
    ExpectSameInBands<TiffRows>(premultipliedFile, premultiplied.picture, "alpha premultiplied");
    for (int32_t y = 0; y < alpha.height; ++y) {
        for (int32_t x = 0; x < alpha.width; ++x) {
            const uint8_t* source = alpha.Pixel(x, y);
            const uint8_t v = source[0];
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(grey.picture.Pixel(x, y)[c], v) << x << "," << y;
                // 16 bits come to 8 (a low byte of 0 or 100 rounds alike).
                EXPECT_EQ(grey16.picture.Pixel(x, y)[c], v) << x << "," << y;
                EXPECT_EQ(white.picture.Pixel(x, y)[c], 255 - v) << x << "," << y;
            }
            EXPECT_EQ(grey.picture.Pixel(x, y)[3], 255);
            // Premultiplied colour comes back divided by its alpha.
            const uint8_t a = source[3];
            EXPECT_EQ(premultiplied.picture.Pixel(x, y)[3], a);
            for (int c = 0; a != 0 && c < 3; ++c) {
                // Rounded division by alpha, capped at 255. For example, a channel of 100 at alpha
                // 200 gives (25500 + 100) / 200 = 128.
                const int expected = std::min(255, (source[c] * 255 + a / 2) / a);
                EXPECT_EQ(premultiplied.picture.Pixel(x, y)[c], expected)
                    << x << "," << y << " alpha " << int(a);
            }
        }
    }
}

TEST_F(PictureReaders, AMultiPageTiffGivesItsFirstPageAndCountsThem)
{
    const Picture p = Pattern(5, 4, false);
    // The fields are LZW, RGB, 8 bits, alpha ignored, photometric from the samples, and three
    // pages, each marked as a page.
    const Decoded d = Decode(Tiff(p, {COMPRESSION_LZW, 3, 8, 0, -1, 3}, TempPath("pages.tif")));
    ASSERT_TRUE(d.ok) << d.problem.text;
    EXPECT_EQ(d.picture.pages, 3);
    EXPECT_EQ(LargestDifference(d.picture, p), 0);
}

// YCbCr whose colour two rows share is read whole, and refused a band at a
// time: a band starting between the two rows would read other colours.
TEST_F(PictureReaders, TiffRowsSharingTheirColourAreNotReadInBands)
{
    // Each 2 x 2 block shares one pair of colour samples, so the 8 x 6 picture has 4 x 3 blocks of
    // 6 bytes, 72 in all, in one 6-row strip.
    const std::string path = TempPath("ycbcr.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 6u);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t{3});
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t{8});
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, uint16_t{2}, uint16_t{2});
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 6u);
    // Each 2 x 2 block: four lumas, then the block's two colour samples.
    std::vector<uint8_t> blocks(4 * 3 * 6);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Multiplication binds before %, so the bytes are 40 + (i * 37 % 170) and stay within
        // 40..209.
        blocks[i] = static_cast<uint8_t>(40 + i * 37 % 170);
    }
    // The blocks are written raw, so libtiff does not encode them, and the strip holds exactly the
    // bytes above.
    ASSERT_GE(TIFFWriteRawStrip(t, 0, blocks.data(), static_cast<tmsize_t>(blocks.size())), 0);
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Decoded whole = Decode(file);
    ASSERT_TRUE(whole.ok) << whole.problem.text;
    TiffRows rows(file.data(), file.size());
    Problem problem;
    ASSERT_TRUE(rows.Open(&problem)) << problem.text;
    EXPECT_FALSE(rows.ReadsInBands());
    Picture band = NewPicture(8, 3);
    // A band of 3 rows would end halfway through the second row of blocks, so the band reader
    // refuses it with this text.
    EXPECT_FALSE(rows.ReadRows(3, band.storage.data(), &problem));
    EXPECT_EQ(problem.text, "this TIFF's rows are not read a band at a time");
}

// A JPEG's start-of-frame size, patched in place.
Bytes WithJpegSize(Bytes file, uint16_t width, uint16_t height)
{
    // The walk starts after the 2-byte start marker, and each segment is skipped by 2 plus its
    // big-endian length. In a 0xC0 (baseline) or 0xC2 (progressive) frame header, bytes 5..6 hold
    // the height and 7..8 the width. If no frame header is found, the file is returned unchanged.
    for (size_t at = 2; at + 9 < file.size(); at += 2 + (file[at + 2] << 8 | file[at + 3])) {
        if (file[at + 1] == 0xC0 || file[at + 1] == 0xC2) {
            file[at + 5] = static_cast<uint8_t>(height >> 8);
            file[at + 6] = static_cast<uint8_t>(height);
            file[at + 7] = static_cast<uint8_t>(width >> 8);
            file[at + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return file;
}

// A TIFF's first directory entry of `tag`, its value patched in place
// (classic little-endian TIFF, a value held in the entry).
Bytes WithTiffValue(Bytes file, uint16_t tag, uint32_t value)
{
    // Bytes 4..7 give the first directory's offset. Entries of 12 bytes follow its 2-byte count,
    // with the type at byte 2 and the value at byte 8. Every entry of the tag in that directory is
    // patched.
    uint32_t ifd = 0;
    std::memcpy(&ifd, &file[4], 4);
    uint16_t count = 0;
    std::memcpy(&count, &file[ifd], 2);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* entry = &file[ifd + 2 + 12 * i];
        uint16_t entryTag = 0, type = 0;
        std::memcpy(&entryTag, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        if (entryTag == tag) {
            // A SHORT value occupies only the first two bytes of the value field, so only those
            // are written.
            if (type == TIFF_SHORT) {
                const uint16_t shortValue = static_cast<uint16_t>(value);
                std::memcpy(entry + 8, &shortValue, 2);
            } else {
                std::memcpy(entry + 8, &value, 4);
            }
        }
    }
    return file;
}

TEST_F(PictureReaders, BrokenOversizedAndUnsupportedFilesAreRefusedWithTheirReason)
{
    const Picture p = Pattern(40, 24, true);
    const Bytes jpeg = Jpeg(p, 90, false);
    const Bytes progressive = Jpeg(p, 90, true);
    const Bytes webp = WebpLossless(p);
    const Bytes tiff = Tiff(p, {COMPRESSION_LZW, 4, 8, EXTRASAMPLE_UNASSALPHA, -1, 1}, TempPath("base.tif"));
    const Bytes plainTiff = Tiff(p, {COMPRESSION_NONE, 4}, TempPath("plain.tif"));
    // A hand-built WebP header that the readers must refuse, naming it animated.
    Bytes animated = {'R', 'I', 'F', 'F', 22, 0,    0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8',
                      'X', 10,  0,   0,   0,  0x02, 0, 0, 0,   39,  0,   0,   23,  0,   0};
    struct Case {
        const char* name;
        Bytes file;
        const char* says;
        TroubleKind kind;
    };
    // `says` is a substring of the expected text, and "" matches any text, so those cases check
    // only the kind and that some text was given.
    const Case cases[] = {
        {"jpeg cut short", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)),
         "cut short", TroubleKind::kUnreadable},
        {"progressive jpeg cut short",
         Bytes(progressive.begin(), progressive.begin() + static_cast<long>(progressive.size() / 2)),
         "cut short", TroubleKind::kUnreadable},
        {"jpeg claiming more than its bytes can code", WithJpegSize(jpeg, 16000, 16000), "cannot make",
         TroubleKind::kTooLarge},
        {"jpeg of no size", WithJpegSize(jpeg, 0, 24), "Empty JPEG image", TroubleKind::kUnreadable},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 20), "", TroubleKind::kUnreadable},
        {"webp cut short", Bytes(webp.begin(), webp.begin() + static_cast<long>(webp.size() / 2)),
         "cut short", TroubleKind::kUnreadable},
        {"animated webp", animated, "animated", TroubleKind::kUnreadable},
        {"webp of no data", Bytes(webp.begin(), webp.begin() + 12), "", TroubleKind::kUnreadable},
        {"tiff claiming more than its strips can make", WithTiffValue(plainTiff, TIFFTAG_IMAGELENGTH, 16000),
         "cannot make", TroubleKind::kTooLarge},
        {"tiff missing strips", WithTiffValue(tiff, TIFFTAG_IMAGELENGTH, 16000), "",
         TroubleKind::kUnreadable},
        {"tiff wider than its strips", WithTiffValue(tiff, TIFFTAG_IMAGEWIDTH, 20000), "Not enough data",
         TroubleKind::kUnreadable},
        {"tiff compressed as JPEG", WithTiffValue(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG),
         "compression 7", TroubleKind::kUnreadable},
        {"tiff of a float sample", WithTiffValue(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP), "",
         TroubleKind::kUnreadable},
        {"tiff cut short", Bytes(tiff.begin(), tiff.begin() + 200), "", TroubleKind::kUnreadable},
        {"tiff header only", Bytes(tiff.begin(), tiff.begin() + 8), "", TroubleKind::kUnreadable},
    };
    for (const Case& c : cases) {
        // A refusal must leave the caller's picture as it was, which is shown by its 2-pixel
        // width.
        Picture untouched = Pattern(2, 2, false);
        Problem problem;
        EXPECT_FALSE(DecodePicture(c.file.data(), c.file.size(), &untouched, &problem)) << c.name;
        EXPECT_EQ(problem.kind, c.kind) << c.name << ": " << problem.text;
        EXPECT_NE(problem.text.find(c.says), std::string::npos) << c.name << ": " << problem.text;
        EXPECT_FALSE(problem.text.empty()) << c.name;
        // Each reason must be a single line, with no newline in it.
        EXPECT_EQ(problem.text.find('\n'), std::string::npos) << c.name << ": " << problem.text;
        EXPECT_EQ(untouched.width, 2) << c.name;
        const std::string name = c.name;
        // Unlike above, the kind is matched anywhere in the name, so "progressive jpeg cut short"
        // also goes to `JpegRows`; WebP cases are not read in bands.
        if (name.find("jpeg") != std::string::npos) {
            ExpectRefusedInBands<JpegRows>(c.file, problem, name);
        } else if (name.find("tiff") != std::string::npos) {
            ExpectRefusedInBands<TiffRows>(c.file, problem, name);
        }
    }
}

}  // namespace
