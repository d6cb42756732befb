/* The same cases on every platform the library is built for: each case's
 * status, problem and JSON, and the size and a hash of every picture asked
 * for, one after the other on standard output. Run in a folder of the
 * bench's pairs (vellaro_pairs write); the outputs of two platforms must be
 * the same bytes.
 *
 * Usage: diff_cases [--quick]   (--quick leaves out the 4K photographs) */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellaro-diff/api/vellaro_diff.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

/* FNV-1a, 64 bits: enough to tell two pictures apart. */
static uint64_t hash(const uint8_t* data, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 1099511628211ull;
    }
    return h;
}

static void print_picture(const char* name, vd_bytes bytes)
{
    if (bytes.data != NULL) {
        printf("  %s %lu bytes, hash %016llx\n", name, (unsigned long)bytes.size,
               (unsigned long long)hash(bytes.data, bytes.size));
    }
}

static void print_result(const char* name, const vd_result* r)
{
    printf("%s\n", name);
    if (r == NULL) {
        printf("  out of memory\n");
        return;
    }
    printf("  status %d\n", r->status);
    if (r->status == VD_TROUBLE) {
        printf("  trouble %s with input %d: %s\n", vd_trouble_name(r->trouble_kind), r->trouble_input,
               r->problem);
        return;
    }
    printf("  %s\n", r->json);
    print_picture("diff", r->diff);
    print_picture("annotated", r->annotated);
    print_picture("marks", r->marks);
    print_picture("diffmap", r->diffmap);
    print_picture("overlay", r->overlay);
}

static void files(const char* name, const char* left, const char* right, const vd_options* o)
{
    vd_result* r = vd_compare_files(left, right, o);
    print_result(name, r);
    vd_free_result(r);
}

/* A disc on a page, its edge shaded by sampling each pixel on a grid of
 * `samples` x `samples` points, as a 32-bit BMP. */
static uint8_t* disc_bmp(int samples, size_t* size)
{
    const int w = 96, h = 72;
    *size = 54 + (size_t)w * h * 4;
    uint8_t* b = calloc(*size, 1);
    b[0] = 'B';
    b[1] = 'M';
    b[10] = 54;
    b[14] = 40;
    b[18] = (uint8_t)w;
    b[22] = (uint8_t)h;
    b[26] = 1;
    b[28] = 32;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double px = x + (sx + 0.5) / samples - 47.3, py = y + (sy + 0.5) / samples - 35.8;
                    inside += px * px + py * py <= 25.2 * 25.2;
                }
            }
            const int ink = inside * 200 / (samples * samples);
            uint8_t* p = b + 54 + ((size_t)(h - 1 - y) * w + x) * 4;
            p[0] = (uint8_t)(245 - ink);
            p[1] = (uint8_t)(240 - ink);
            p[2] = (uint8_t)(235 - ink / 2);
            p[3] = 255;
        }
    }
    return b;
}

int main(int argc, char** argv)
{
    const int quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); /* the same bytes as everywhere: no CR before LF */
#endif
    vd_options o;
    printf("vellaro-diff %s, PNG %d\n", vd_version(), vd_reads_png());

    vd_default_options(&o);
    o.diff_format = VD_FORMAT_PNG;
    o.annotated_format = VD_FORMAT_PNG;
    files("board, by colour", "board-left.png", "board-right.png", &o);

    vd_default_options(&o);
    o.rule = VD_RULE_ASSISTANT;
    o.marks_format = VD_FORMAT_PNG;
    o.diffmap_format = VD_FORMAT_PGM;
    o.overlay_format = VD_FORMAT_BMP;
    o.annotated_format = VD_FORMAT_PNG;
    files("board, by the game's rule", "board-left.png", "board-right.png", &o);
    o.diffmap_format = VD_FORMAT_NONE;
    o.annotated_format = VD_FORMAT_NONE;
    o.overlay_format = VD_FORMAT_PNG;
    files("board capture, by the game's rule", "board-capture.bmp", NULL, &o);

    vd_default_options(&o);
    o.diff_format = VD_FORMAT_PNG;
    files("hd", "hd-left.png", "hd-right.png", &o);
    o.diff_format = VD_FORMAT_NONE;
    o.include_anti_aliased = 1;
    files("hd, anti-aliased pixels counted", "hd-left.png", "hd-right.png", &o);
    vd_default_options(&o);
    o.threshold = 0.05;
    o.gap = 1;
    o.min_pixels = 10;
    o.count_moved_edges = 1;
    const vd_rect ignored[2] = {{100, 100, 400, 300}, {1500, 0, 420, 1080}};
    o.ignore = ignored;
    o.ignore_count = 2;
    files("hd, threshold, gap, smallest region, moved edges, two ignored rectangles", "hd-left.png",
          "hd-right.png", &o);
    vd_default_options(&o);
    o.mask_path = "photo-0.png";
    files("photo-0 against photo-1: other sizes, and a mask of the wrong size", "photo-0.png", "photo-1.png",
          &o);
    o.mask_path = NULL;
    o.diff_format = VD_FORMAT_BMP;
    files("photo-0 against photo-1: other sizes", "photo-0.png", "photo-1.png", &o);
    o.same_size = 1;
    files("photo-0 against photo-1: other sizes refused", "photo-0.png", "photo-1.png", &o);
    vd_default_options(&o);
    o.diff_format = VD_FORMAT_PNG;
    o.diff_color = 0x00AA55;
    o.diff_overlay = 0.8;
    o.capture_diff_lines = 1;
    o.capture_diff_cols = 1;
    files("photo-0 against photo-1: differences in green over more white, their rows and columns",
          "photo-0.png", "photo-1.png", &o);

    /* Every kind of file (Debian's cjpeg and cwebp, ImageMagick's TIFF), and
     * kinds mixed in one pair. */
    vd_default_options(&o);
    o.diff_format = VD_FORMAT_PNG;
    files("hd as JPEG", "hd-left.jpg", "hd-right.jpg", &o);
    files("hd as lossy WebP", "hd-left.webp", "hd-right.webp", &o);
    files("hd as lossless WebP", "hd-left-lossless.webp", "hd-right-lossless.webp", &o);
    files("hd as TIFF", "hd-left.tif", "hd-right.tif", &o);
    files("hd, TIFF against PNG", "hd-left.tif", "hd-right.png", &o);
    files("hd, JPEG against lossless WebP", "hd-left.jpg", "hd-right-lossless.webp", &o);

    if (!quick) {
        vd_default_options(&o);
        o.diff_format = VD_FORMAT_PNG;
        files("noisy 4K photographs (RGBA)", "photos-left.png", "photos-right.png", &o);
    }

    /* Anti-aliased edges drawn two ways, from memory. */
    size_t coarseSize = 0, fineSize = 0;
    uint8_t* coarse = disc_bmp(2, &coarseSize);
    uint8_t* fine = disc_bmp(8, &fineSize);
    vd_default_options(&o);
    o.diff_format = VD_FORMAT_PNG;
    vd_result* r = vd_compare_memory(coarse, coarseSize, fine, fineSize, &o);
    print_result("a disc's edge drawn two ways, from memory", r);
    vd_free_result(r);
    o.count_moved_edges = 1;
    r = vd_compare_memory(coarse, coarseSize, fine, fineSize, &o);
    print_result("the same, moved edges counted", r);
    vd_free_result(r);
    free(coarse);
    free(fine);

    vd_default_options(&o);
    files("a file that is not there", "no-such-file.png", "board-right.png", &o);
    FILE* text = fopen("not-a-picture.png", "wb");
    if (text != NULL) {
        fputs("not a picture", text);
        fclose(text);
    }
    files("a right picture that is no picture", "board-left.png", "not-a-picture.png", &o);
    remove("not-a-picture.png");
    /* Files cut short, from memory. (A broken JPEG ends a WebAssembly
     * module, its library's error cannot return there: the C interface's
     * tests hold it elsewhere, the Node tests in WebAssembly.) */
    const char* cut[] = {"hd-left.webp", "hd-left.tif"};
    for (int i = 0; i < 2; ++i) {
        FILE* f = fopen(cut[i], "rb");
        uint8_t* bytes = malloc(4096);
        const size_t got = f != NULL ? fread(bytes, 1, 4096, f) : 0;
        if (f != NULL) {
            fclose(f);
        }
        r = vd_compare_memory(bytes, got, bytes, got, &o);
        char name[64];
        snprintf(name, sizeof name, "the first 4 KB of %s", cut[i]);
        print_result(name, r);
        vd_free_result(r);
        free(bytes);
    }
    return 0;
}
