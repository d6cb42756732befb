#include "vellaro-diff/cli/Server.h"

#include <cstdint>
#include <string>
#include <vector>

#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/cli/Command.h"
#include "analysis/ByteOrder.h"

namespace {

// A block is an argument or a picture's file of any size its 32-bit length
// can give: how much memory a comparison of the files may take is its
// memory budget's to say (--max-memory). No request holds more than a few
// thousand arguments.
constexpr uint32_t kMostItems = 4096;

bool ReadNumber(FILE* in, uint32_t* value)
{
    uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, in) != 4) {
        return false;
    }
    *value = ReadU32LE(bytes);
    return true;
}

bool ReadBlock(FILE* in, std::string* block)
{
    uint32_t size = 0;
    if (!ReadNumber(in, &size) || size > block->max_size()) {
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
    uint8_t bytes[4];
    WriteU32LE(bytes, value);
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
