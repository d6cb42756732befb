// A file's bytes as a reader asks for them: in memory, or read from disk a
// piece at a time (FileView.h), so that a file need not be held whole to be
// read a band of rows at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteView {
public:
    virtual ~ByteView() = default;
    virtual uint64_t Size() const = 0;
    // `size` bytes from `at`, which lie within Size(); valid until the next
    // call. Null when they cannot be read (the file failed, or changed).
    virtual const uint8_t* At(uint64_t at, size_t size) = 0;
};

// Bytes already in memory, which stay the caller's.
class MemoryView : public ByteView {
public:
    MemoryView(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    const uint8_t* At(uint64_t at, size_t) override { return m_data + at; }

private:
    const uint8_t* m_data;
    size_t m_size;
};
