#include "vellaro-diff/cli/Server.h"

#include <cstdint>
#include <string>
#include <vector>

#include "vellaro-diff/cli/Command.h"

namespace {

// No request holds a picture beyond what a 16384 x 16384 RGBA file can be
// (with room for chunks), nor more than a few thousand arguments.
constexpr uint32_t kLargestBlock = 1200u << 20;
constexpr uint32_t kMostItems = 4096;

bool ReadNumber(FILE* in, uint32_t* value)
{
    uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, in) != 4) {
        return false;
    }
    *value = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
             (uint32_t{bytes[3]} << 24);
    return true;
}

bool ReadBlock(FILE* in, std::string* block)
{
    uint32_t size = 0;
    if (!ReadNumber(in, &size) || size > kLargestBlock) {
        return false;
    }
    block->resize(size);
    return size == 0 || std::fread(&(*block)[0], 1, size, in) == size;
}

bool ReadBlocks(FILE* in, std::vector<std::string>* blocks)
{
    uint32_t count = 0;
    if (!ReadNumber(in, &count) || count > kMostItems) {
        return false;
    }
    blocks->resize(count);
    for (std::string& block : *blocks) {
        if (!ReadBlock(in, &block)) {
            return false;
        }
    }
    return true;
}

void WriteNumber(FILE* out, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::fwrite(bytes, 1, 4, out);
}

void WriteBlock(FILE* out, const std::string& block)
{
    WriteNumber(out, static_cast<uint32_t>(block.size()));
    std::fwrite(block.data(), 1, block.size(), out);
}

}  // namespace

int RunServer(FILE* in, FILE* out)
{
    for (;;) {
        std::vector<std::string> args, pictures;
        if (!ReadBlocks(in, &args)) {
            // The end of the input between requests ends the server; a
            // request cut short is trouble.
            return std::feof(in) && args.empty() ? 0 : 2;
        }
        if (!ReadBlocks(in, &pictures)) {
            return 2;
        }
        std::vector<Bytes> blobs;
        for (const std::string& p : pictures) {
            blobs.push_back(Bytes{reinterpret_cast<const uint8_t*>(p.data()), p.size()});
        }
        const Outcome outcome = RunCommand(args, blobs);
        WriteNumber(out, static_cast<uint32_t>(outcome.status));
        WriteBlock(out, outcome.out);
        WriteBlock(out, outcome.err);
        std::fflush(out);
    }
}
