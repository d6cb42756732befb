/* Runs a program in a folder: chdir to argv[1], then exec argv[2] with the
 * arguments after it. Built with Debian's musl-gcc and linked to musl's C
 * library dynamically, it runs only where musl's loader is: the root of
 * tests/scripts/musl-chroot-run.sh, a system of musl alone. */
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: musl-exec FOLDER PROGRAM [ARGS...]\n", stderr);
        return 127;
    }
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 127;
    }
    execv(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}
