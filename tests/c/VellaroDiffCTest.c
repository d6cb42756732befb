/* The C interface from C: pairs in memory and as files, both rules, the
 * pictures asked for, the options of an older caller, and every kind of
 * trouble. The pictures are BMP files written here; PNG ones are the
 * library's own output read back. Runs the same on every platform the
 * library is built for. */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellaro-diff/api/vellaro_diff.h"

static int failures = 0;

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

/* A grey picture with a block of another grey, as a 24-bit BMP. */
typedef struct Bmp {
    unsigned char* data;
    size_t size;
} Bmp;

static void put32(unsigned char* p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static Bmp grey_bmp(int width, int height, int grey, int bx, int by, int bw, int bh, int block)
{
    const size_t stride = ((size_t)width * 3 + 3) / 4 * 4;
    Bmp b;
    b.size = 54 + stride * (size_t)height;
    b.data = calloc(b.size, 1);
    b.data[0] = 'B';
    b.data[1] = 'M';
    put32(b.data + 2, (unsigned)b.size);
    put32(b.data + 10, 54);
    put32(b.data + 14, 40);
    put32(b.data + 18, (unsigned)width);
    put32(b.data + 22, (unsigned)height);
    b.data[26] = 1;
    b.data[28] = 24;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = b.data + 54 + stride * (size_t)(height - 1 - y); /* bottom-up */
        for (int x = 0; x < width; ++x) {
            const int inside = x >= bx && x < bx + bw && y >= by && y < by + bh;
            memset(row + 3 * x, inside ? block : grey, 3);
        }
    }
    return b;
}

static int write_file(const char* path, const Bmp* b)
{
    FILE* f = fopen(path, "wb");
    if (f == NULL) {
        return 0;
    }
    const int ok = fwrite(b->data, 1, b->size, f) == b->size;
    return fclose(f) == 0 && ok;
}

static int contains(const vd_result* r, const char* text)
{
    return r->json != NULL && strstr(r->json, text) != NULL;
}

static void defaults_and_version(void)
{
    vd_options o;
    memset(&o, 0xAB, sizeof o);
    vd_default_options(&o);
    CHECK(o.size == sizeof(vd_options));
    CHECK(o.rule == VD_RULE_COLOR && o.threshold == 0.1 && o.gap == 4 && o.min_pixels == 1);
    CHECK(o.include_anti_aliased == 0 && o.count_moved_edges == 0 && o.ignore == NULL && o.mask_path == NULL);
    CHECK(o.diff_format == VD_FORMAT_NONE && o.threads == 0);
    CHECK(o.diff_color == VD_DEFAULT_DIFF_COLOR && o.diff_overlay == VD_DEFAULT_DIFF_OVERLAY);
    CHECK(o.capture_diff_lines == 0 && o.capture_diff_cols == 0);
    const char* version = vd_version();
    int major = -1, minor = -1, patch = -1;
    CHECK(sscanf(version, "%d.%d.%d", &major, &minor, &patch) == 3 && major >= 1);
}

/* A 40 x 30 pair with a 5 x 4 block that differs, in memory. */
static void pair_in_memory(void)
{
    Bmp left = grey_bmp(40, 30, 200, 0, 0, 0, 0, 0);
    Bmp right = grey_bmp(40, 30, 200, 10, 12, 5, 4, 20);
    vd_result* r = vd_compare_memory(left.data, left.size, right.data, right.size, NULL);
    CHECK(r != NULL);
    CHECK(r->status == VD_DIFFERENT && r->problem == NULL && r->trouble_kind == VD_TROUBLE_NONE);
    CHECK(r->left_width == 40 && r->left_height == 30 && r->right_width == 40 && r->right_height == 30);
    CHECK(r->compared_pixels == 1200 && r->different_pixels == 20 && r->anti_aliased_pixels == 0);
    CHECK(r->different_percent > 1.66 && r->different_percent < 1.67);
    CHECK(r->region_count == 1);
    if (r->region_count == 1) {
        const vd_region* g = &r->regions[0];
        CHECK(g->kind == VD_CHANGED && g->left == 10 && g->top == 12 && g->right == 14 && g->bottom == 15);
        CHECK(g->pixels == 20 && g->click_x >= 10 && g->click_x <= 14 && g->click_y >= 12 &&
              g->click_y <= 15);
        CHECK(g->max_distance > 0.5 && g->mean_distance <= g->max_distance);
    }
    CHECK(r->json_size == strlen(r->json));
    CHECK(strncmp(r->json, "{\"version\":1,\"rule\":\"color\"", 27) == 0);
    CHECK(contains(r, "\"left\":{\"path\":null,\"width\":40,\"height\":30}"));
    CHECK(contains(r, "\"differentPixels\":20,"));
    CHECK(r->diff.data == NULL && r->annotated.data == NULL);
    CHECK(r->diff_lines == NULL && r->diff_line_count == 0 && r->diff_cols == NULL && r->diff_col_count == 0);
    vd_free_result(r);

    /* The rows and the columns of the block, asked for. */
    vd_options o;
    vd_default_options(&o);
    o.capture_diff_lines = 1;
    o.capture_diff_cols = 1;
    r = vd_compare_memory(left.data, left.size, right.data, right.size, &o);
    CHECK(r != NULL && r->diff_line_count == 4 && r->diff_col_count == 5);
    if (r != NULL && r->diff_line_count == 4 && r->diff_col_count == 5) {
        CHECK(r->diff_lines[0] == 12 && r->diff_lines[3] == 15 && r->diff_cols[0] == 10 &&
              r->diff_cols[4] == 14);
    }
    CHECK(contains(r, "\"diffLines\":[12,13,14,15],\"diffCols\":[10,11,12,13,14]}"));
    vd_free_result(r);
    /* Nothing differs: the lists are there, empty. */
    r = vd_compare_memory(left.data, left.size, left.data, left.size, &o);
    CHECK(r != NULL && r->diff_lines != NULL && r->diff_line_count == 0 && r->diff_cols != NULL);
    vd_free_result(r);
    o.diff_overlay = 1.5;
    r = vd_compare_memory(left.data, left.size, right.data, right.size, &o);
    CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_kind == VD_TROUBLE_BAD_ARGUMENT);
    vd_free_result(r);
    o.diff_overlay = VD_DEFAULT_DIFF_OVERLAY;
    o.diff_color = 0x1000000;
    r = vd_compare_memory(left.data, left.size, right.data, right.size, &o);
    CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_kind == VD_TROUBLE_BAD_ARGUMENT);
    vd_free_result(r);

    /* The same picture twice: the same. */
    r = vd_compare_memory(left.data, left.size, left.data, left.size, NULL);
    CHECK(r != NULL && r->status == VD_SAME && r->region_count == 0 && contains(r, "\"different\":false"));
    vd_free_result(r);
    free(left.data);
    free(right.data);
}

/* The difference picture as PNG and the annotated picture as BMP; the PNG
 * reads back as a picture of the pair's size. */
static void pictures_asked_for(void)
{
    Bmp left = grey_bmp(40, 30, 200, 0, 0, 0, 0, 0);
    Bmp right = grey_bmp(40, 30, 200, 10, 12, 5, 4, 20);
    vd_options o;
    vd_default_options(&o);
    o.diff_format = vd_reads_png() ? VD_FORMAT_PNG : VD_FORMAT_BMP;
    o.annotated_format = VD_FORMAT_BMP;
    vd_result* r = vd_compare_memory(left.data, left.size, right.data, right.size, &o);
    CHECK(r != NULL && r->status == VD_DIFFERENT);
    CHECK(r->annotated.data != NULL && r->annotated.size == 54 + 120 * 30 && r->annotated.data[0] == 'B');
    CHECK(r->diff.data != NULL && r->diff.size > 8);
    if (vd_reads_png() && r->diff.data != NULL) {
        CHECK(memcmp(r->diff.data, "\x89PNG\r\n\x1a\n", 8) == 0);
        vd_result* back = vd_compare_memory(r->diff.data, r->diff.size, r->diff.data, r->diff.size, NULL);
        CHECK(back != NULL && back->status == VD_SAME && back->left_width == 40 && back->left_height == 30);
        vd_free_result(back);
        /* The annotated picture against the left one: only the box differs. */
        vd_result* boxed =
            vd_compare_memory(left.data, left.size, r->annotated.data, r->annotated.size, NULL);
        CHECK(boxed != NULL && boxed->status == VD_DIFFERENT && boxed->region_count >= 1);
        vd_free_result(boxed);
    }
    vd_free_result(r);
    free(left.data);
    free(right.data);
}

/* What is left out: an ignored rectangle and a mask black over the change. */
static void left_out(void)
{
    Bmp left = grey_bmp(40, 30, 200, 0, 0, 0, 0, 0);
    Bmp right = grey_bmp(40, 30, 200, 10, 12, 5, 4, 20);
    Bmp mask = grey_bmp(40, 30, 255, 8, 10, 10, 10, 0);
    const vd_rect ignored = {9, 11, 7, 6};
    vd_options o;
    vd_default_options(&o);
    o.ignore = &ignored;
    o.ignore_count = 1;
    vd_result* r = vd_compare_memory(left.data, left.size, right.data, right.size, &o);
    CHECK(r != NULL && r->status == VD_SAME && r->compared_pixels == 1200 - 42);
    CHECK(contains(r, "\"ignore\":[[9,11,7,6]]"));
    vd_free_result(r);
    vd_default_options(&o);
    o.mask_data = mask.data;
    o.mask_size = mask.size;
    r = vd_compare_memory(left.data, left.size, right.data, right.size, &o);
    CHECK(r != NULL && r->status == VD_SAME && r->compared_pixels == 1200 - 100);
    vd_free_result(r);
    free(left.data);
    free(right.data);
    free(mask.data);
}

/* Files: the same findings, and their paths in the JSON. */
static void pair_as_files(void)
{
    Bmp left = grey_bmp(40, 30, 200, 0, 0, 0, 0, 0);
    Bmp right = grey_bmp(40, 30, 200, 10, 12, 5, 4, 20);
    CHECK(write_file("vd-c-test-left.bmp", &left) && write_file("vd-c-test-right.bmp", &right));
    vd_result* r = vd_compare_files("vd-c-test-left.bmp", "vd-c-test-right.bmp", NULL);
    CHECK(r != NULL && r->status == VD_DIFFERENT && r->different_pixels == 20);
    CHECK(contains(r, "\"left\":{\"path\":\"vd-c-test-left.bmp\",\"width\":40,\"height\":30}"));
    vd_free_result(r);
    /* A file that is not there, and one that is no picture. */
    r = vd_compare_files("vd-c-test-missing.bmp", "vd-c-test-right.bmp", NULL);
    CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_input == VD_INPUT_LEFT && r->problem != NULL);
    CHECK(r->json == NULL && r->region_count == 0);
    CHECK(r->trouble_kind == VD_TROUBLE_FILE_NOT_EXISTS &&
          strcmp(vd_trouble_name(r->trouble_kind), "file-not-exists") == 0);
    vd_free_result(r);
    Bmp text = {(unsigned char*)"not a picture", 13};
    CHECK(write_file("vd-c-test-text.bmp", &text));
    r = vd_compare_files("vd-c-test-left.bmp", "vd-c-test-text.bmp", NULL);
    CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_input == VD_INPUT_RIGHT);
    /* Every kind the build reads is named (builds without the image
     * libraries read PNG and BMP only). */
    CHECK(r->problem != NULL && strstr(r->problem, "PNG") != NULL && strstr(r->problem, "BMP file") != NULL);
    CHECK(r->trouble_kind == VD_TROUBLE_UNREADABLE);
    vd_free_result(r);
    remove("vd-c-test-left.bmp");
    remove("vd-c-test-right.bmp");
    remove("vd-c-test-text.bmp");
    free(left.data);
    free(right.data);
}

/* The game's rule: only where the left picture is brighter counts. */
static void game_rule(void)
{
    Bmp plain = grey_bmp(64, 48, 120, 0, 0, 0, 0, 0);
    Bmp brighter = grey_bmp(64, 48, 120, 30, 10, 10, 10, 200);
    vd_options o;
    vd_default_options(&o);
    o.rule = VD_RULE_ASSISTANT;
    o.marks_format = VD_FORMAT_PGM;
    vd_result* r = vd_compare_memory(brighter.data, brighter.size, plain.data, plain.size, &o);
    CHECK(r != NULL && r->status == VD_DIFFERENT && r->region_count == 1);
    if (r != NULL && r->region_count == 1) {
        CHECK(r->regions[0].left == 30 && r->regions[0].top == 10 && r->regions[0].pixels == 81);
        CHECK(r->regions[0].click_x == 34 && r->regions[0].click_y == 14);
    }
    CHECK(r != NULL && r->marks.data != NULL && memcmp(r->marks.data, "P5\n64 48\n255\n", 13) == 0);
    CHECK(r != NULL && strncmp(r->json, "{\"version\":1,\"rule\":\"assistant\"", 31) == 0);
    vd_free_result(r);
    r = vd_compare_memory(plain.data, plain.size, brighter.data, brighter.size, &o);
    CHECK(r != NULL && r->status == VD_SAME && r->region_count == 0);
    vd_free_result(r);
    /* A capture too small for the game's window. */
    r = vd_compare_memory(plain.data, plain.size, NULL, 0, &o);
    CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_input == VD_INPUT_LEFT);
    CHECK(r != NULL && r->problem != NULL && strstr(r->problem, "at least 784 x 414") != NULL);
    CHECK(r != NULL && r->trouble_kind == VD_TROUBLE_BAD_ARGUMENT);
    vd_free_result(r);
    free(plain.data);
    free(brighter.data);
}

/* Options that do not fit, sizes that differ, and a caller built against
 * an older, shorter options struct. */
static void options_and_sizes(void)
{
    Bmp left = grey_bmp(40, 30, 200, 0, 0, 0, 0, 0);
    Bmp wider = grey_bmp(41, 30, 200, 0, 0, 0, 0, 0);
    vd_options o;
    vd_default_options(&o);
    vd_result* r = vd_compare_memory(left.data, left.size, wider.data, wider.size, &o);
    CHECK(r != NULL && r->status == VD_DIFFERENT && r->region_count == 1);
    CHECK(r != NULL && r->regions[0].kind == VD_ONLY_RIGHT && r->regions[0].left == 40);
    vd_free_result(r);
    o.same_size = 1;
    r = vd_compare_memory(left.data, left.size, wider.data, wider.size, &o);
    CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_input == VD_INPUT_RIGHT);
    CHECK(r != NULL && r->right_width == 41);
    CHECK(r != NULL && r->trouble_kind == VD_TROUBLE_LAYOUT_DIFF &&
          strcmp(vd_trouble_name(r->trouble_kind), "layout-diff") == 0);
    vd_free_result(r);

    vd_options cases[6];
    for (int i = 0; i < 6; ++i) {
        vd_default_options(&cases[i]);
    }
    cases[0].threshold = 1.5;
    cases[1].gap = -1;
    cases[2].diff_format = VD_FORMAT_PGM;
    cases[3].marks_format = VD_FORMAT_PNG; /* the game's rule's, asked of the colour rule */
    cases[4].ignore_count = 2;             /* and no rectangles */
    cases[5].size = 0;                     /* never set up */
    for (int i = 0; i < 6; ++i) {
        r = vd_compare_memory(left.data, left.size, left.data, left.size, &cases[i]);
        CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_input == VD_INPUT_NONE &&
              r->problem != NULL && r->trouble_kind == VD_TROUBLE_BAD_ARGUMENT);
        vd_free_result(r);
    }
    /* The colour rule needs two pictures. */
    vd_default_options(&o);
    r = vd_compare_memory(left.data, left.size, NULL, 0, &o);
    CHECK(r != NULL && r->status == VD_TROUBLE);
    vd_free_result(r);
    /* An older caller knows the fields up to the pictures: what follows
     * keeps its defaults, whatever lies there. */
    vd_default_options(&o);
    o.size = (uint32_t)offsetof(vd_options, diff_format);
    o.diff_format = 77;
    o.threads = -5;
    r = vd_compare_memory(left.data, left.size, left.data, left.size, &o);
    CHECK(r != NULL && r->status == VD_SAME && r->diff.data == NULL);
    vd_free_result(r);
    free(left.data);
    free(wider.data);
}

/* grey_bmp's picture as decoded RGBA pixels, each row `pad` bytes longer
 * than its pixels. */
static unsigned char* grey_rgba(int width, int height, size_t pad, int grey, int bx, int by, int bw, int bh,
                                int block)
{
    const size_t stride = (size_t)width * 4 + pad;
    unsigned char* p = malloc(stride * (size_t)height);
    memset(p, 0x5a, stride * (size_t)height); /* padding that is no pixel */
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int inside = x >= bx && x < bx + bw && y >= by && y < by + bh;
            unsigned char* px = p + stride * (size_t)y + 4 * (size_t)x;
            memset(px, inside ? block : grey, 3);
            px[3] = 255;
        }
    }
    return p;
}

/* Decoded pixels give what their encoded files give, padded rows or not,
 * and the difference picture comes back as pixels when asked. */
static void decoded_pixels(void)
{
    Bmp leftFile = grey_bmp(40, 30, 200, 0, 0, 0, 0, 0);
    Bmp rightFile = grey_bmp(40, 30, 200, 10, 12, 5, 4, 20);
    unsigned char* leftPixels = grey_rgba(40, 30, 0, 200, 0, 0, 0, 0, 0);
    unsigned char* rightPixels = grey_rgba(40, 30, 12, 200, 10, 12, 5, 4, 20);
    const vd_rgba left = {leftPixels, 40, 30, 0};
    const vd_rgba right = {rightPixels, 40, 30, 40 * 4 + 12};
    vd_result* encoded =
        vd_compare_memory(leftFile.data, leftFile.size, rightFile.data, rightFile.size, NULL);
    vd_result* r = vd_compare_rgba(&left, &right, NULL);
    CHECK(r != NULL && encoded != NULL && r->status == VD_DIFFERENT && r->different_pixels == 20);
    CHECK(r != NULL && encoded != NULL && strcmp(r->json, encoded->json) == 0);
    CHECK(r != NULL && r->diff.data == NULL && r->diff_width == 0);
    vd_free_result(r);
    vd_free_result(encoded);

    /* The difference picture as pixels: the changed block dark and opaque;
     * in the mask style everything else is see-through. */
    vd_options o;
    vd_default_options(&o);
    o.diff_format = VD_FORMAT_RGBA;
    for (int mask = 0; mask <= 1; ++mask) {
        o.diff_mask = mask;
        r = vd_compare_rgba(&left, &right, &o);
        CHECK(r != NULL && r->status == VD_DIFFERENT && r->diff_width == 40 && r->diff_height == 30);
        CHECK(r != NULL && r->diff.data != NULL && r->diff.size == 40 * 30 * 4);
        if (r != NULL && r->diff.size == 40 * 30 * 4) {
            const unsigned char* changed = r->diff.data + (13 * 40 + 11) * 4;
            const unsigned char* same = r->diff.data + (2 * 40 + 2) * 4;
            CHECK(changed[3] == 255 && changed[0] != same[0]);
            CHECK(same[3] == (mask ? 0 : 255));
        }
        vd_free_result(r);
    }

    /* What no picture is: each named, and the game's rule reads files. */
    const vd_rgba none = {NULL, 40, 30, 0};
    const vd_rgba empty = {leftPixels, 0, 30, 0};
    const vd_rgba crowded = {leftPixels, 40, 30, 40 * 4 - 1};
    const vd_rgba huge = {leftPixels, VD_MAX_SIDE + 1, 1, 0};
    const struct {
        const vd_rgba* left;
        const vd_rgba* right;
        int rule, input, kind;
    } troubles[] = {
        {&none, &right, VD_RULE_COLOR, VD_INPUT_LEFT, VD_TROUBLE_BAD_ARGUMENT},
        {&left, &empty, VD_RULE_COLOR, VD_INPUT_RIGHT, VD_TROUBLE_BAD_ARGUMENT},
        {&left, &crowded, VD_RULE_COLOR, VD_INPUT_RIGHT, VD_TROUBLE_BAD_ARGUMENT},
        {&huge, &right, VD_RULE_COLOR, VD_INPUT_LEFT, VD_TROUBLE_TOO_LARGE},
        {&left, NULL, VD_RULE_COLOR, VD_INPUT_NONE, VD_TROUBLE_BAD_ARGUMENT},
        {&left, &right, VD_RULE_ASSISTANT, VD_INPUT_NONE, VD_TROUBLE_BAD_ARGUMENT},
    };
    for (size_t i = 0; i < sizeof(troubles) / sizeof(troubles[0]); ++i) {
        vd_default_options(&o);
        o.rule = troubles[i].rule;
        r = vd_compare_rgba(troubles[i].left, troubles[i].right, &o);
        CHECK(r != NULL && r->status == VD_TROUBLE && r->problem != NULL);
        CHECK(r != NULL && r->trouble_input == troubles[i].input && r->trouble_kind == troubles[i].kind);
        vd_free_result(r);
    }
    free(leftPixels);
    free(rightPixels);
    free(leftFile.data);
    free(rightFile.data);
}

/* A broken JPEG is refused as unreadable, and the library compares the
 * next pair as before (libjpeg's error leaves through a jump). Not in
 * WebAssembly, where that error ends the module. */
static void broken_jpeg(void)
{
#if !defined(__wasi__)
    static const unsigned char cut[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};
    static const unsigned char garbage[] = {0xFF, 0xD8, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05};
    Bmp left = grey_bmp(8, 8, 100, 0, 0, 0, 0, 0);
    const unsigned char* broken[] = {cut, garbage};
    const size_t sizes[] = {sizeof cut, sizeof garbage};
    for (int i = 0; i < 2; ++i) {
        vd_result* r = vd_compare_memory(left.data, left.size, broken[i], sizes[i], NULL);
        CHECK(r != NULL && r->status == VD_TROUBLE && r->trouble_input == VD_INPUT_RIGHT);
        CHECK(r != NULL && r->trouble_kind == VD_TROUBLE_UNREADABLE && r->problem != NULL &&
              r->problem[0] != 0);
        vd_free_result(r);
        r = vd_compare_memory(left.data, left.size, left.data, left.size, NULL);
        CHECK(r != NULL && r->status == VD_SAME);
        vd_free_result(r);
    }
    free(left.data);
#endif
}

int main(void)
{
    defaults_and_version();
    pair_in_memory();
    pictures_asked_for();
    left_out();
    pair_as_files();
    game_rule();
    options_and_sizes();
    decoded_pixels();
    broken_jpeg();
    if (failures == 0) {
        printf("vellaro-diff %s: the C interface's cases passed\n", vd_version());
    }
    return failures == 0 ? 0 : 1;
}
