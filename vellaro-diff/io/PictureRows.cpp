/*
 * Chooses how a picture file's rows are read. Where the image libraries are built in and the
 * file's kind allows it, a band reader of that kind is used; otherwise the whole picture is
 * decoded and its rows are served from memory. BandReader reports through `opened` whether the
 * header passed its check, so a null reader on its own just means "read whole". ReadsInBands and
 * ReadsFromDisk tell that choice from the header without opening a decoder. A PNG on disk is read
 * through a FileView, which PictureRows keeps beside its reader.
 */
#include "vellaro-diff/io/PictureRows.h"

#include "vellaro-diff/io/FileView.h"
#include "vellaro-diff/io/MemoryRows.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/PngReader.h"
#if defined(VELLARO_IMAGE_LIBRARIES)
#include "vellaro-diff/io/JpegReader.h"
#include "vellaro-diff/io/JpegRows.h"
#include "vellaro-diff/io/PngRows.h"
#include "vellaro-diff/io/TiffReader.h"
#include "vellaro-diff/io/TiffRows.h"
#endif

namespace {

#if defined(VELLARO_IMAGE_LIBRARIES)
// The band reader of the file's kind, opened; null for a file read whole.
std::unique_ptr<RowSource> BandReader(const uint8_t* data, size_t size, bool* opened, int32_t* pages,
                                      Problem* problem)
{
    *opened = true;
    if (LooksLikePng(data, size)) {
        std::unique_ptr<PngRows> png(new PngRows(data, size));
        *opened = png->Open(problem);
        // An interlaced PNG is still opened, so its header is checked, but it comes back null and
        // is decoded whole.
        return *opened && !png->Interlaced() ? std::move(png) : nullptr;
    }
    if (LooksLikeJpeg(data, size)) {
        std::unique_ptr<JpegRows> jpeg(new JpegRows(data, size));
        *opened = jpeg->Open(problem);
        return *opened ? std::move(jpeg) : nullptr;
    }
    if (LooksLikeTiff(data, size)) {
        std::unique_ptr<TiffRows> tiff(new TiffRows(data, size));
        *opened = tiff->Open(problem);
        *pages = tiff->Pages();
        // Pages is taken even for a TIFF that is read whole, where OpenPictureRows later takes it
        // from the decoded picture instead; PNG and JPEG leave it as it was.
        return *opened && tiff->ReadsInBands() ? std::move(tiff) : nullptr;
    }
    // Any other kind, such as WebP or BMP, comes back with `opened` still true, so the caller
    // decodes it whole.
    return nullptr;
}
#endif

}  // namespace

bool OpenPictureRows(const uint8_t* data, size_t size, PictureRows* out, Problem* problem)
{
#if defined(VELLARO_IMAGE_LIBRARIES)
    bool opened = true;
    out->rows = BandReader(data, size, &opened, &out->pages, problem);
    // A header that failed its check ends here with the reader's problem, and no whole decode is
    // tried after it.
    if (!opened) {
        return false;
    }
    // A non-null reader means the file is read in bands.
    if (out->rows) {
        return true;
    }
#endif
    // Without the image libraries, every file comes here.
    if (!DecodePicture(data, size, &out->whole, problem)) {
        return false;
    }
    out->pages = out->whole.pages;
    out->rows.reset(
        new MemoryRows(out->whole.Row(0), out->whole.width, out->whole.height, out->whole.stride));
    return true;
}

bool ReadsInBands(const uint8_t* data, size_t size)
{
#if defined(VELLARO_IMAGE_LIBRARIES)
    if (LooksLikePng(data, size)) {
        // The interlace byte sits at offset 28: 8 signature bytes, 8 for IHDR's length and type,
        // then width 4, height 4, depth, colour type, compression and filter. Zero means no
        // interlacing.
        return size > 28 && data[28] == 0;  // IHDR's interlace method: none
    }
    if (LooksLikeTiff(data, size)) {
        TiffRows tiff(data, size);
        Problem problem;
        // A TIFF has to be opened, with its directory read, to tell whether its first page reads
        // in bands.
        return tiff.Open(&problem) && tiff.ReadsInBands();
    }
    // Every JPEG reads in bands; any other kind is read whole.
    return LooksLikeJpeg(data, size);
#else
    (void)data;
    (void)size;
    return false;
#endif
}

bool ReadsFromDisk(const uint8_t* start, size_t size)
{
#if defined(VELLARO_IMAGE_LIBRARIES)
    // Only a PNG that is not interlaced qualifies; the other band readers work on bytes in memory.
    return LooksLikePng(start, size) && ReadsInBands(start, size);
#else
    (void)start;
    (void)size;
    return false;
#endif
}

bool OpenPictureFileRows(const std::string& path, PictureRows* out, Problem* problem)
{
#if defined(VELLARO_IMAGE_LIBRARIES)
    std::unique_ptr<FileView> file(new FileView());
    if (!file->Open(path, problem)) {
        return false;
    }
    // PngRows reads through file.get(). On any early return, both it and the FileView are freed
    // here.
    std::unique_ptr<PngRows> png(new PngRows(file.get()));
    if (!png->Open(problem)) {
        return false;
    }
    if (png->Interlaced()) {
        return problem->Say(TroubleKind::kUnreadable, "unreadable PNG (interlaced: read whole)");
    }
    // The FileView is moved into out->file so that it lives as long as the reader that points at
    // it.
    out->file = std::move(file);
    out->rows = std::move(png);
    return true;
#else
    (void)path;
    (void)out;
    return problem->Say(TroubleKind::kUnreadable, "no PNG is read from disk in this build");
#endif
}
