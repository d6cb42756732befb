// The guest bench's own check: a tiny program that says how wide a pointer
// is where it runs ("pointer size 4" for the 32-bit build), and with
// --fail N exits with status N, so that a failing program can be seen to
// fail the guest's run; with --crash it writes through a null pointer (the
// bench checks that a crashed program ends instead of waiting on a dialog).
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    std::printf("pointer size %u\n", static_cast<unsigned>(sizeof(void*)));
    std::fflush(stdout);
    if (argc == 3 && std::strcmp(argv[1], "--fail") == 0) {
        return std::atoi(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--crash") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    return 0;
}
