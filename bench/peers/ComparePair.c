/* One comparison through the library, as a whole process: the pair's
 * difference picture written as PNG, the counts printed. Built natively and
 * for WebAssembly, so that the two can be timed alike. With TIMES, the
 * comparison is made that many times in the one process, and the time of
 * each is printed (the first pays for memory the process touches first).
 *   compare_pair LEFT RIGHT DIFF.png [TIMES] */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "vellaro-diff/api/vellaro_diff.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        fputs("usage: compare_pair LEFT RIGHT DIFF.png [TIMES]\n", stderr);
        return 2;
    }
    vd_options o;
    vd_default_options(&o);
    o.diff_format = VD_FORMAT_PNG;
    for (int i = 1; argc == 5 && i < atoi(argv[4]); ++i) {
        struct timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        vd_free_result(vd_compare_files(argv[1], argv[2], &o));
        clock_gettime(CLOCK_MONOTONIC, &t1);
        printf("comparison %d: %.1f ms\n", i,
               (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6);
    }
    vd_result* r = vd_compare_files(argv[1], argv[2], &o);
    if (r == NULL || r->status == VD_TROUBLE) {
        fprintf(stderr, "compare_pair: %s\n", r != NULL ? r->problem : "out of memory");
        vd_free_result(r);
        return 2;
    }
    FILE* out = fopen(argv[3], "wb");
    const int written = out != NULL && fwrite(r->diff.data, 1, r->diff.size, out) == r->diff.size;
    if (out != NULL) {
        fclose(out);
    }
    printf("%llu differing pixels, %llu anti-aliased, %lu regions\n", (unsigned long long)r->different_pixels,
           (unsigned long long)r->anti_aliased_pixels, (unsigned long)r->region_count);
    const int status = written ? r->status : 2;
    vd_free_result(r);
    return status;
}
