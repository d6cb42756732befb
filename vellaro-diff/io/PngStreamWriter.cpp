#include "vellaro-diff/io/PngStreamWriter.h"

#include "analysis/ByteOrder.h"

namespace {

void AppendU32BE(std::vector<uint8_t>* out, uint32_t v)
{
    uint8_t bytes[4];
    WriteU32BE(bytes, v);
    out->insert(out->end(), bytes, bytes + 4);
}

// The chunks' closing bytes: a CRC and the file's end.
constexpr size_t kClosing = 4 + 12;

}  // namespace

void PngStreamWriter::AppendChunk(const char* type, const uint8_t* data, size_t size)
{
    AppendU32BE(m_file, static_cast<uint32_t>(size));
    const size_t start = m_file->size();
    m_file->insert(m_file->end(), type, type + 4);
    if (size > 0) {
        m_file->insert(m_file->end(), data, data + size);
    }
    AppendU32BE(m_file, Crc32(m_file->data() + start, size + 4));
}

bool PngStreamWriter::Begin(const PngLayout& layout)
{
    const int channels = layout.colorType == kRgbAlpha ? 4 : layout.colorType == kRgb ? 3 : 1;
    if (layout.width <= 0 || layout.height <= 0 || !DeflateAvailable() ||
        (layout.colorType == kIndexed && (layout.colors < 1 || layout.colors > 256))) {
        return false;
    }
    m_expected = static_cast<uint64_t>(layout.height) *
                 (static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(channels) + 1);
    m_file->assign(kPngSignature, kPngSignature + sizeof(kPngSignature));
    uint8_t ihdr[13] = {};
    WriteU32BE(ihdr, static_cast<uint32_t>(layout.width));
    WriteU32BE(ihdr + 4, static_cast<uint32_t>(layout.height));
    ihdr[8] = 8;
    ihdr[9] = layout.colorType;
    AppendChunk("IHDR", ihdr, sizeof(ihdr));
    if (layout.colors > 0) {
        AppendChunk("PLTE", layout.palette[0], 3 * static_cast<size_t>(layout.colors));
    }
    if (layout.clear >= 0 && layout.clear < layout.colors) {
        // The palette's alphas up to the see-through entry; those after are opaque.
        std::vector<uint8_t> alphas(static_cast<size_t>(layout.clear) + 1, 255);
        alphas[static_cast<size_t>(layout.clear)] = 0;
        AppendChunk("tRNS", alphas.data(), alphas.size());
    }
    OpenData();
    return true;
}

// An IDAT chunk whose length and CRC are written when it closes; its data
// is deflated straight into its place in the file.
void PngStreamWriter::OpenData()
{
    m_lengthAt = m_file->size();
    AppendU32BE(m_file, 0);
    m_file->insert(m_file->end(), {'I', 'D', 'A', 'T'});
}

void PngStreamWriter::CloseData()
{
    const size_t dataAt = m_lengthAt + 8;
    const size_t length = m_file->size() - dataAt;
    WriteU32BE(m_file->data() + m_lengthAt, static_cast<uint32_t>(length));
    AppendU32BE(m_file, Crc32(m_file->data() + m_lengthAt + 4, length + 4));
}

// Data past the open chunk's limit goes on in chunks of its own: each full
// chunk is closed where it ends, before the rest of the data.
void PngStreamWriter::SplitData()
{
    while (m_file->size() - (m_lengthAt + 8) > m_chunkLimit) {
        const size_t end = m_lengthAt + 8 + m_chunkLimit;
        std::vector<uint8_t> rest(m_file->begin() + static_cast<std::ptrdiff_t>(end), m_file->end());
        m_file->resize(end);
        CloseData();
        OpenData();
        m_file->insert(m_file->end(), rest.begin(), rest.end());
    }
}

bool PngStreamWriter::Add(const uint8_t* rows, size_t size, int threads)
{
    m_given += size;
    if (m_failed || m_whole || m_given > m_expected || !m_deflate.Add(rows, size, m_file, threads)) {
        m_failed = true;
        return false;
    }
    SplitData();
    return true;
}

bool PngStreamWriter::AddAll(const uint8_t* rows, size_t size, bool fast, int threads)
{
    m_given += size;
    m_whole = true;
    if (m_failed || m_given != m_expected || !DeflateZlib(rows, size, fast, m_file, threads, kClosing)) {
        m_failed = true;
        return false;
    }
    SplitData();
    return true;
}

bool PngStreamWriter::Finish()
{
    if (m_failed || m_given != m_expected || (!m_whole && !m_deflate.Finish(m_file, kClosing))) {
        m_failed = true;
        return false;
    }
    SplitData();
    CloseData();
    AppendChunk("IEND", nullptr, 0);
    return true;
}
