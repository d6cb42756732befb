#include "vellaro-diff/io/Deflate.h"

#include "vellaro-diff/io/OutOfMemory.h"
#include "vellaro-diff/io/Threads.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <new>

#if defined(VELLARO_DEFLATE_LIBDEFLATE)
#include <libdeflate.h>
#elif defined(VELLARO_DEFLATE_ZLIB)
#include <zlib.h>
#endif

#if defined(VELLARO_DEFLATE_LIBDEFLATE)

namespace {

// Appended from const pointers: libc++ 16 copies from iterators and from
// non-const pointers an element at a time (4 % of a 4K pair's run).
void AppendBytes(std::vector<uint8_t>* out, const uint8_t* first, size_t size)
{
    out->insert(out->end(), first, first + size);
}

// The fastest level ends a block at 65535 bytes or 8192 matches of at least
// 4 bytes: a piece shorter than both is one block, its header in the first
// bits. (Were it not, the piece would not inflate as one block and would be
// stored: slower to write, never wrong.)
constexpr size_t kPiece = 8192 * 4 - 1;

// Empty stored blocks. A non-final one closes a piece on a byte: its header
// bits are either the zero bits after the piece's last code, when three or
// more are left in that byte, or the next byte's. A final one ends a stream.
const uint8_t kCloseInPadding[] = {0x00, 0x00, 0xFF, 0xFF};
const uint8_t kCloseAfterByte[] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
const uint8_t kFinalEmpty[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

class PieceCompressor {
public:
    PieceCompressor() : m_c(libdeflate_alloc_compressor(1)), m_d(libdeflate_alloc_decompressor())
    {
        if (m_c == nullptr || m_d == nullptr) {
            libdeflate_free_compressor(m_c);
            libdeflate_free_decompressor(m_d);
            OutOfMemory();
        }
    }
    ~PieceCompressor()
    {
        libdeflate_free_compressor(m_c);
        libdeflate_free_decompressor(m_d);
    }
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // One piece as raw deflate data another piece may follow: its block made
    // non-final and closed on a byte. Where the block's last code ends in
    // its last byte is not told, so both ways to close it are tried by
    // inflating the piece; it is stored as it is when neither inflates.
    void Compress(const uint8_t* in, size_t size, bool last, std::vector<uint8_t>* out)
    {
        m_block.resize(libdeflate_deflate_compress_bound(m_c, size) + sizeof(kCloseAfterByte) +
                       sizeof(kFinalEmpty));
        const size_t length = libdeflate_deflate_compress(m_c, in, size, m_block.data(), m_block.size());
        if (length > 0 && last) {
            AppendBytes(out, m_block.data(), length);
            return;
        }
        if (length > 0) {
            m_block[0] &= 0xFE;
            if (Closes(length, kCloseInPadding, sizeof(kCloseInPadding), size, out) ||
                Closes(length, kCloseAfterByte, sizeof(kCloseAfterByte), size, out)) {
                return;
            }
        }
        out->push_back(last ? 0x01 : 0x00);
        const uint16_t n = static_cast<uint16_t>(size);
        const uint16_t complement = static_cast<uint16_t>(~n);
        out->insert(out->end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                 static_cast<uint8_t>(complement), static_cast<uint8_t>(complement >> 8)});
        out->insert(out->end(), in, in + size);
    }

private:
    // True (and the piece in `out`) when the block closed with `close`
    // inflates to exactly the piece's `size` bytes and no further.
    bool Closes(size_t length, const uint8_t* close, size_t closeSize, size_t size, std::vector<uint8_t>* out)
    {
        std::copy(close, close + closeSize, m_block.begin() + static_cast<std::ptrdiff_t>(length));
        std::copy(std::begin(kFinalEmpty), std::end(kFinalEmpty),
                  m_block.begin() + static_cast<std::ptrdiff_t>(length + closeSize));
        const size_t whole = length + closeSize + sizeof(kFinalEmpty);
        m_check.resize(size);
        size_t consumed = 0, produced = 0;
        if (libdeflate_deflate_decompress_ex(m_d, m_block.data(), whole, m_check.data(), size, &consumed,
                                             &produced) != LIBDEFLATE_SUCCESS ||
            consumed != whole || produced != size) {
            return false;
        }
        AppendBytes(out, m_block.data(), length + closeSize);
        return true;
    }

    libdeflate_compressor* m_c;
    libdeflate_decompressor* m_d;
    std::vector<uint8_t> m_block;
    std::vector<uint8_t> m_check;
};

// `size` bytes as pieces deflated on `threads` threads, appended to `out`
// with room for `room` more bytes; with `ends`, the last piece ends the
// stream.
void AppendPieces(const uint8_t* in, size_t size, bool ends, int threads, std::vector<uint8_t>* out,
                  size_t room)
{
    const size_t pieces = (size + kPiece - 1) / kPiece;
    std::vector<std::vector<uint8_t>> done(pieces);
    std::atomic<size_t> next{0};
    RunOnThreads(static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), pieces)), [&] {
        PieceCompressor compressor;
        for (size_t i = next++; i < pieces; i = next++) {
            const size_t at = i * kPiece;
            compressor.Compress(in + at, std::min(kPiece, size - at), ends && i + 1 == pieces, &done[i]);
        }
    });
    size_t total = out->size() + room;
    for (const std::vector<uint8_t>& piece : done) {
        total += piece.size();
    }
    // Exactly what a whole picture's data takes; a stream that grows a band
    // at a time grows as a vector does, not by every band's bytes.
    if (total > out->capacity()) {
        out->reserve(std::max(total, 2 * out->capacity()));
    }
    for (std::vector<uint8_t>& piece : done) {
        AppendBytes(out, piece.data(), piece.size());
        std::vector<uint8_t>().swap(piece);
    }
}

void AppendZlibHeader(std::vector<uint8_t>* out)
{
    out->insert(out->end(), {0x78, 0x01});  // deflate with a 32 KB window, the fastest level
}

void AppendAdler(uint32_t adler, std::vector<uint8_t>* out)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(adler >> shift));
    }
}

// Pieces deflated on `threads` threads, joined into one zlib stream.
void DeflatePieces(const uint8_t* in, size_t size, int threads, std::vector<uint8_t>* out, size_t room)
{
    out->reserve(out->size() + 2);
    AppendZlibHeader(out);
    AppendPieces(in, size, true, threads, out, 4 + room);
    AppendAdler(libdeflate_adler32(1, in, size), out);
}

}  // namespace

bool DeflateAvailable()
{
    return true;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    return libdeflate_crc32(crc, data, size);
}

InflateResult InflateZlib(const uint8_t* in, size_t inSize, uint8_t* out, size_t size)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) {
        OutOfMemory();
    }
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(d, in, inSize, out, size, nullptr, &produced);
    libdeflate_free_decompressor(d);
    if (result == LIBDEFLATE_SUCCESS && produced == size) {
        return InflateResult::kOk;
    }
    return result == LIBDEFLATE_INSUFFICIENT_SPACE ? InflateResult::kTooLong
           : result == LIBDEFLATE_BAD_DATA         ? InflateResult::kCorrupt
                                                   : InflateResult::kTooShort;
}

bool DeflateZlib(const uint8_t* in, size_t size, bool fast, std::vector<uint8_t>* out, int threads,
                 size_t room)
{
    if (fast && size > kPiece) {
        DeflatePieces(in, size, threads, out, room);
        return true;
    }
    libdeflate_compressor* c = libdeflate_alloc_compressor(fast ? 1 : 9);
    if (c == nullptr) {
        OutOfMemory();
    }
    // The bound is about the input's size, the stream mostly far smaller:
    // deflated into memory that is neither cleared nor touched beyond what
    // it writes, then copied.
    const size_t bound = libdeflate_zlib_compress_bound(c, size);
    const std::unique_ptr<uint8_t[]> packed(new uint8_t[bound]);
    const size_t length = libdeflate_zlib_compress(c, in, size, packed.get(), bound);
    libdeflate_free_compressor(c);
    out->reserve(out->size() + length + room);
    AppendBytes(out, packed.get(), length);
    return length > 0;
}

struct DeflateStream::State {
    bool started = false;  // the stream's header is written
    uint32_t adler = 1;
    std::vector<uint8_t> pending;  // at most a piece, not yet deflated
};

DeflateStream::DeflateStream() : m_state(new State()) {}
DeflateStream::~DeflateStream() = default;

bool DeflateStream::Add(const uint8_t* in, size_t size, std::vector<uint8_t>* out, int threads)
{
    State& s = *m_state;
    if (size == 0) {
        return true;
    }
    s.adler = libdeflate_adler32(s.adler, in, size);
    // A piece is deflated once data follows it: the stream's last piece
    // ends it, and is only known at the end.
    if (!s.pending.empty()) {
        const size_t take = std::min(size, kPiece - s.pending.size());
        AppendBytes(&s.pending, in, take);
        in += take;
        size -= take;
        if (size == 0) {
            return true;
        }
        if (!s.started) {
            AppendZlibHeader(out);
            s.started = true;
        }
        AppendPieces(s.pending.data(), s.pending.size(), false, 1, out, 0);
        s.pending.clear();
    }
    const size_t whole = (size - 1) / kPiece * kPiece;
    if (whole > 0) {
        if (!s.started) {
            AppendZlibHeader(out);
            s.started = true;
        }
        AppendPieces(in, whole, false, threads, out, 0);
    }
    AppendBytes(&s.pending, in + whole, size - whole);
    return true;
}

bool DeflateStream::Finish(std::vector<uint8_t>* out, size_t room)
{
    State& s = *m_state;
    if (!s.started) {
        // A piece or less: the stream DeflateZlib makes of it.
        return DeflateZlib(s.pending.data(), s.pending.size(), true, out, 1, room);
    }
    AppendPieces(s.pending.data(), s.pending.size(), true, 1, out, 4 + room);
    AppendAdler(s.adler, out);
    s.pending.clear();
    return true;
}

#elif defined(VELLARO_DEFLATE_ZLIB)

bool DeflateAvailable()
{
    return true;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    return static_cast<uint32_t>(crc32_z(crc, data, size));
}

// A picture's data is below 4 GB (16384 x 16384 x 4 and the filter bytes),
// so one call of zlib's 32-bit counts takes it whole.
InflateResult InflateZlib(const uint8_t* in, size_t inSize, uint8_t* out, size_t size)
{
    if (inSize > 0xFFFFFFFFu || size > 0xFFFFFFFFu) {
        return InflateResult::kTooLong;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        OutOfMemory();
    }
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inSize);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    const bool full = z.avail_out == 0;
    inflateEnd(&z);
    if (status == Z_STREAM_END && full) {
        return InflateResult::kOk;
    }
    if (status == Z_STREAM_END) {
        return InflateResult::kTooShort;
    }
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
        return InflateResult::kCorrupt;
    }
    return full ? InflateResult::kTooLong : InflateResult::kTooShort;
}

bool DeflateZlib(const uint8_t* in, size_t size, bool fast, std::vector<uint8_t>* out, int, size_t room)
{
    if (size > 0xFFFFFFFFu) {
        return false;
    }
    z_stream z{};
    if (deflateInit(&z, fast ? 1 : 9) != Z_OK) {
        OutOfMemory();
    }
    const size_t at = out->size();
    const size_t bound = deflateBound(&z, static_cast<uLong>(size));
    out->reserve(at + bound + room);
    out->resize(at + bound);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out->data() + at;
    z.avail_out = static_cast<uInt>(bound);
    const int status = deflate(&z, Z_FINISH);
    out->resize(at + z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

// zlib's stream is the same however its data is handed in.
struct DeflateStream::State {
    z_stream z{};
    bool open = false;

    ~State()
    {
        if (open) {
            deflateEnd(&z);
        }
    }
    // Deflates what is handed in, growing `out` as needed.
    bool Run(const uint8_t* in, size_t size, int flush, std::vector<uint8_t>* out)
    {
        if (!open) {
            if (deflateInit(&z, 1) != Z_OK) {
                OutOfMemory();
            }
            open = true;
        }
        if (size > 0xFFFFFFFFu) {
            return false;
        }
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            const size_t at = out->size();
            const size_t room = std::max<size_t>(64 << 10, deflateBound(&z, z.avail_in) / 2);
            out->resize(at + room);
            z.next_out = out->data() + at;
            z.avail_out = static_cast<uInt>(room);
            const int status = deflate(&z, flush);
            out->resize(out->size() - z.avail_out);
            if (status == Z_STREAM_END || (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out > 0)) {
                return true;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                return false;
            }
        }
    }
};

DeflateStream::DeflateStream() : m_state(new State()) {}
DeflateStream::~DeflateStream() = default;

bool DeflateStream::Add(const uint8_t* in, size_t size, std::vector<uint8_t>* out, int)
{
    return m_state->Run(in, size, Z_NO_FLUSH, out);
}

bool DeflateStream::Finish(std::vector<uint8_t>* out, size_t room)
{
    const bool done = m_state->Run(nullptr, 0, Z_FINISH, out);
    out->reserve(out->size() + room);
    return done;
}

#else

bool DeflateAvailable()
{
    return false;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    // The table-free bitwise CRC: only a BMP-only build asks, for tests.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

InflateResult InflateZlib(const uint8_t*, size_t, uint8_t*, size_t)
{
    return InflateResult::kCorrupt;
}

bool DeflateZlib(const uint8_t*, size_t, bool, std::vector<uint8_t>*, int, size_t)
{
    return false;
}

struct DeflateStream::State {};

DeflateStream::DeflateStream() = default;
DeflateStream::~DeflateStream() = default;

bool DeflateStream::Add(const uint8_t*, size_t, std::vector<uint8_t>*, int)
{
    return false;
}

bool DeflateStream::Finish(std::vector<uint8_t>*, size_t)
{
    return false;
}

#endif
