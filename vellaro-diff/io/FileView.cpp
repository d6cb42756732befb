/*
 * Serves byte ranges of a plain file through one cached piece. At answers from the piece when the
 * asked range lies inside it; otherwise it reads a fresh piece starting at the asked offset. A
 * pointer from At holds only until the next call that misses.
 */
#include "vellaro-diff/io/FileView.h"

#include <algorithm>

#include "vellaro-diff/io/PictureFile.h"

FileView::~FileView()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool FileView::Open(const std::string& path, Problem* problem)
{
    m_file = OpenPlainFile(path, &m_size, problem);
    return m_file != nullptr;
}

const uint8_t* FileView::At(uint64_t at, size_t size)
{
    if (at >= m_pieceAt && at + size <= m_pieceAt + m_piece.size()) {
        return m_piece.data() + (at - m_pieceAt);
    }
    // The bound is tested as size > m_size - at so that at + size cannot wrap past 64 bits.
    if (m_file == nullptr || at > m_size || size > m_size - at) {
        return nullptr;
    }
    // Example: 100 bytes asked with 3 MB left past `at` reads one piece of kPiece bytes; with 200
    // KB left, only those 200 KB.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(std::max(size, kPiece), m_size - at));
    m_piece.resize(length);
    m_pieceAt = at;
#ifdef _WIN32
    const bool placed = _fseeki64(m_file, static_cast<__int64>(at), SEEK_SET) == 0;
#else
    const bool placed = fseeko(m_file, static_cast<off_t>(at), SEEK_SET) == 0;
#endif
    if (!placed || std::fread(m_piece.data(), 1, length, m_file) != length) {
        // A file cut short since it was opened: nothing of it is trusted.
        m_piece.clear();
        return nullptr;
    }
    return m_piece.data();
}
