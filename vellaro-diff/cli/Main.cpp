// vellaro-diff: compares two pictures and prints where they differ, as
// regions largest first. By colour (any visible change, the default for two
// pictures and for folders of them), or by the assistant's own rule in a
// saved capture of the whole game window or in a pair of pictures. With
// --server it answers comparisons asked for on standard input, one after
// another, in one process.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "vellaro-diff/cli/Command.h"
#include "vellaro-diff/cli/SelfCheck.h"
#include "vellaro-diff/cli/Server.h"

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Lines end in LF alone, as everywhere: scripts compare the output of
    // every platform's command byte for byte; the server's frames are bytes.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    if (argc == 2 && std::strcmp(argv[1], "--server") == 0) {
        return RunServer(stdin, stdout);
    }
    if (argc == 2 && std::strcmp(argv[1], "--self-check") == 0) {
        std::string line;
        const int status = RunSelfCheck(&line);
        std::fputs(line.c_str(), status == 0 ? stdout : stderr);
        return status;
    }
    const Outcome outcome = RunCommand(std::vector<std::string>(argv + 1, argv + argc));
    std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
    std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
    return outcome.status;
}
