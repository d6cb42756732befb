// A file read from disk as a reader asks for its bytes, a piece of at least
// kPiece bytes at a time: what is held is the piece, not the file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "vellaro-diff/io/ByteView.h"
#include "vellaro-diff/io/Problem.h"

class FileView : public ByteView {
public:
    static constexpr size_t kPiece = size_t{1} << 20;

    FileView() = default;
    ~FileView() override;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Opens a plain file; false with the problem ReadFileBytes would give.
    bool Open(const std::string& path, Problem* problem);

    uint64_t Size() const override { return m_size; }
    const uint8_t* At(uint64_t at, size_t size) override;

private:
    std::FILE* m_file = nullptr;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_piece;
    uint64_t m_pieceAt = 0;
};
