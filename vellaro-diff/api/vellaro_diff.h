/* vellaro-diff as a library: compares two pictures (PNG, JPEG, WebP, TIFF or
 * BMP, told apart by their bytes, as files or as encoded bytes in memory)
 * and says where they differ, as regions largest first, with the counts,
 * the whole result as JSON and, on request, the pictures the command draws.
 *
 * Plain C, no C++ type crosses it. Every call is safe from several threads
 * at once. A result is owned by the caller until vd_free_result.
 *
 *     vd_options options;
 *     vd_default_options(&options);
 *     options.threshold = 0.05;
 *     options.diff_format = VD_FORMAT_PNG;
 *     vd_result* r = vd_compare_files("before.png", "after.png", &options);
 *     if (r == NULL) { out of memory }
 *     else if (r->status == VD_TROUBLE) { r->trouble_kind what kind, r->problem what in words,
 *                                         r->trouble_input which file }
 *     else { r->different_pixels, r->regions[0 .. r->region_count), r->json, r->diff.data }
 *     vd_free_result(r);
 */
#ifndef VELLARO_DIFF_H
#define VELLARO_DIFF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a comparison found; also the command's exit status. */
enum { VD_SAME = 0, VD_DIFFERENT = 1, VD_TROUBLE = 2 };

/* What kind of trouble stopped a comparison; vd_trouble_name spells each
 * as the command's --json and the Node package do. */
enum {
    VD_TROUBLE_NONE = 0,
    VD_TROUBLE_LAYOUT_DIFF = 1,     /* "layout-diff": the sizes differ where they must not */
    VD_TROUBLE_FILE_NOT_EXISTS = 2, /* "file-not-exists": an input's file is not there */
    VD_TROUBLE_UNREADABLE = 3,      /* "unreadable": an input cannot be read or decoded */
    VD_TROUBLE_TOO_LARGE = 4,       /* "too-large": an input, or what it needs, is beyond the limits */
    VD_TROUBLE_CANNOT_WRITE = 5,    /* "cannot-write": an output cannot be made or written */
    VD_TROUBLE_BAD_ARGUMENT = 6     /* "bad-argument": the request itself is wrong */
};

/* The defaults vd_default_options sets, and the limits of the options and
 * the pictures. */
#define VD_DEFAULT_THRESHOLD 0.1
#define VD_DEFAULT_GAP 4
#define VD_DEFAULT_MIN_PIXELS 1
#define VD_DEFAULT_DIFF_COLOR 0xE61414
#define VD_DEFAULT_DIFF_OVERLAY 0.5
#define VD_MAX_GAP 1000
#define VD_MAX_SIDE 16777216             /* pixels on either side of a picture */
#define VD_DEFAULT_MAX_MEMORY 1073741824 /* bytes: 1 GiB */

/* By colour: any visible change, either way (the default). By the game's
 * rule: where the left picture is brighter, voted, grown downward; a left
 * picture without a right one is a capture of the whole game window. */
enum { VD_RULE_COLOR = 0, VD_RULE_ASSISTANT = 1 };

/* The form of a picture asked for: none, PNG, 24-bit BMP (colour pictures),
 * PGM (the game's rule's grey planes) or, for the difference picture alone,
 * undecoded RGBA: diff_width x diff_height pixels of 4 bytes, rows packed,
 * alpha 0 where the mask style leaves it see-through. */
enum { VD_FORMAT_NONE = 0, VD_FORMAT_PNG = 1, VD_FORMAT_BMP = 2, VD_FORMAT_PGM = 3, VD_FORMAT_RGBA = 4 };

/* Which input a problem is with. */
enum { VD_INPUT_NONE = 0, VD_INPUT_LEFT = 1, VD_INPUT_RIGHT = 2, VD_INPUT_MASK = 3 };

/* What a region is: pixels that differ, or part of a picture the other one
 * does not have (pictures of different sizes). */
enum { VD_CHANGED = 0, VD_ONLY_LEFT = 1, VD_ONLY_RIGHT = 2 };

typedef struct vd_rect {
    int32_t x, y, width, height;
} vd_rect;

/* A decoded picture: `height` rows of `width` pixels, each 4 bytes of red,
 * green, blue and alpha (as a browser's ImageData holds them); rows are
 * `stride` bytes apart, 0 meaning packed (width * 4). */
typedef struct vd_rgba {
    const uint8_t* data;
    int32_t width, height;
    size_t stride;
} vd_rgba;

typedef struct vd_options {
    uint32_t size;            /* sizeof(vd_options), set by vd_default_options */
    int rule;                 /* VD_RULE_COLOR */
    double threshold;         /* 0 to 1 (VD_DEFAULT_THRESHOLD) */
    int include_anti_aliased; /* count anti-aliased pixels as differences (0) */
    int count_moved_edges;    /* an edge that moved is a change (0) */
    int32_t gap;              /* unchanged pixels a region may bridge, 0 to VD_MAX_GAP (VD_DEFAULT_GAP) */
    uint64_t min_pixels;      /* smaller regions are not listed (VD_DEFAULT_MIN_PIXELS) */
    const vd_rect* ignore;    /* rectangles left out */
    size_t ignore_count;
    int same_size;         /* pictures of different sizes are trouble (0) */
    const char* mask_path; /* compare only where this picture is not black */
    const void* mask_data; /* or the mask's encoded bytes */
    size_t mask_size;
    int diff_format;        /* colour rule: the difference picture */
    int annotated_format;   /* the left picture with its regions boxed */
    int marks_format;       /* game's rule: the mark image (PNG or PGM) */
    int diffmap_format;     /* game's rule: the difference map (PNG or PGM) */
    int overlay_format;     /* game's rule: the composite the overlay shows */
    int threads;            /* 0: one, or all cores for large pictures */
    int diff_mask;          /* the difference picture as a mask: changes only, see-through elsewhere (0) */
    uint32_t diff_color;    /* colour rule: differing pixels in the difference picture, 0xRRGGBB
                               (VD_DEFAULT_DIFF_COLOR) */
    double diff_overlay;    /* white over the picture behind them, 0 (none) to 1 (all white)
                               (VD_DEFAULT_DIFF_OVERLAY) */
    int capture_diff_lines; /* list the rows that hold a difference (0) */
    int capture_diff_cols;  /* and the columns (0) */
    /* The memory a comparison's pictures may take, in bytes
     * (VD_DEFAULT_MAX_MEMORY). Pictures that fit whole are compared whole;
     * larger ones by the colour rule a band of rows at a time, with the
     * difference picture written as the bands come. A comparison that
     * cannot fit even so is "too-large". The encoded pictures asked for and
     * the list of differing pixels come on top. */
    uint64_t max_memory;
} vd_options;

typedef struct vd_bytes {
    uint8_t* data; /* NULL when not asked for */
    size_t size;
} vd_bytes;

typedef struct vd_region {
    int kind;                         /* VD_CHANGED, VD_ONLY_LEFT, VD_ONLY_RIGHT */
    int32_t left, top, right, bottom; /* inclusive box */
    uint64_t pixels;                  /* differing pixels; the game's rule: its area */
    int32_t click_x, click_y;         /* a pixel of the region to click */
    double max_distance;              /* colour rule: 0 to 1 */
    double mean_distance;
} vd_region;

typedef struct vd_result {
    int status;          /* VD_SAME, VD_DIFFERENT or VD_TROUBLE */
    int trouble_input;   /* with VD_TROUBLE: VD_INPUT_* */
    const char* problem; /* with VD_TROUBLE: what is wrong, one line; else NULL */
    int32_t left_width, left_height;
    int32_t right_width, right_height;
    uint64_t compared_pixels; /* colour rule: the common area less what was left out */
    uint64_t different_pixels;
    uint64_t anti_aliased_pixels;
    double different_percent; /* 0 to 100 */
    const vd_region* regions; /* largest first */
    size_t region_count;
    const char* json; /* the whole result, one line, as the command's --json */
    size_t json_size;
    vd_bytes diff, annotated, marks, diffmap, overlay;
    int trouble_kind;                /* with VD_TROUBLE: VD_TROUBLE_*; else VD_TROUBLE_NONE */
    int32_t diff_width, diff_height; /* the difference picture's size, when one was drawn */
    /* With capture_diff_lines and capture_diff_cols: the rows and the columns
     * that hold a differing pixel or one only one picture has, in order,
     * each once; NULL when not asked for. */
    const int32_t* diff_lines;
    size_t diff_line_count;
    const int32_t* diff_cols;
    size_t diff_col_count;
    /* The pages each input's file holds (a TIFF may hold several; its first
     * is compared); 1 for every other file and for pixels. */
    int32_t left_pages, right_pages;
} vd_result;

/* The defaults, with options->size set. */
void vd_default_options(vd_options* options);

/* Compares two picture files; `right` may be NULL for a capture under the
 * game's rule. `options` may be NULL for the defaults. Returns NULL only
 * when memory runs out. */
vd_result* vd_compare_files(const char* left, const char* right, const vd_options* options);

/* The same for encoded pictures in memory (`right` NULL for a capture). */
vd_result* vd_compare_memory(const void* left, size_t left_size, const void* right, size_t right_size,
                             const vd_options* options);

/* The same for decoded pictures, as test runners and browsers hold them
 * (the colour rule; the masks stay encoded). The pixels are read during the
 * call only. */
vd_result* vd_compare_rgba(const vd_rgba* left, const vd_rgba* right, const vd_options* options);

void vd_free_result(vd_result* result);

/* A trouble kind as it is spelled everywhere ("layout-diff", ...); "" for
 * VD_TROUBLE_NONE and for a number that is no kind. */
const char* vd_trouble_name(int kind);

/* The library's version, "MAJOR.MINOR.PATCH". */
const char* vd_version(void);

/* Whether this build reads and writes PNG (every build but a BMP-only one). */
int vd_reads_png(void);

#ifdef __cplusplus
}
#endif

#endif
