// The zlib format of PNG's pixel data and its CRC, over whichever library a
// build links: libdeflate (one call inflates or deflates a whole picture),
// or zlib. A build with neither reads and writes BMP only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// True when this build has a deflate library (and so reads and writes PNG).
bool DeflateAvailable();

// The CRC-32 PNG's chunks carry.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// The most bytes deflate can make of `compressed` bytes: a compressed byte
// can stand for at most 1032 bytes (a match of 258 bytes in 2 bits).
inline uint64_t MostInflatedBytes(uint64_t compressed)
{
    return compressed * 1032 + 1032;
}

enum class InflateResult { kOk, kCorrupt, kTooShort, kTooLong };

// Inflates a zlib stream into exactly `size` bytes at `out`.
InflateResult InflateZlib(const uint8_t* in, size_t inSize, uint8_t* out, size_t size);

// Deflates `size` bytes as a zlib stream and appends it to `out`; `fast`
// favours speed, else size. False when the library could not. `out` grows
// once, with room for `room` more bytes after the stream (what the caller
// writes next), so that a picture's data is not moved again.
//
// Fast and large, the data goes in pieces of a block each, on `threads`
// threads: each piece is deflated on its own and ends on a byte with an
// empty stored block, so that the pieces join into one stream. The pieces
// are the same whatever the threads, and so are the bytes.
bool DeflateZlib(const uint8_t* in, size_t size, bool fast, std::vector<uint8_t>* out, int threads = 1,
                 size_t room = 0);

// DeflateZlib's fast stream made as the data comes, a band of rows at a
// time: the same pieces are cut at the same places, so that the bytes are
// those of the whole data deflated at once. The data in hand that does not
// fill a piece is kept until more comes or the stream ends.
class DeflateStream {
public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // Takes `size` more bytes and appends to `out` what they complete, on
    // `threads` threads. False when the library could not.
    bool Add(const uint8_t* in, size_t size, std::vector<uint8_t>* out, int threads = 1);
    // Appends the rest and the stream's end, with room for `room` more bytes.
    bool Finish(std::vector<uint8_t>* out, size_t room = 0);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
