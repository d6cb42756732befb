/* The WebAssembly module of the library: no main of its own (a WASI
 * reactor); its exports are the C interface, the allocator, and these
 * helpers, so that a host that knows no C struct layouts (JavaScript) can
 * set the options and read a result field by field. */
#include <stddef.h>
#include <stdlib.h>

#include "vellaro-diff/api/vellaro_diff.h"

/* The options' number fields, by a number of their own. */
enum {
    VD_FIELD_RULE = 1,
    VD_FIELD_THRESHOLD = 2,
    VD_FIELD_INCLUDE_ANTI_ALIASED = 3,
    VD_FIELD_COUNT_MOVED_EDGES = 4,
    VD_FIELD_GAP = 5,
    VD_FIELD_MIN_PIXELS = 6,
    VD_FIELD_SAME_SIZE = 7,
    VD_FIELD_DIFF_FORMAT = 8,
    VD_FIELD_ANNOTATED_FORMAT = 9,
    VD_FIELD_DIFF_MASK = 10,
    VD_FIELD_THREADS = 11,
    VD_FIELD_DIFF_COLOR = 12,
    VD_FIELD_DIFF_OVERLAY = 13,
    VD_FIELD_CAPTURE_DIFF_LINES = 14,
    VD_FIELD_CAPTURE_DIFF_COLS = 15,
    VD_FIELD_MAX_MEMORY = 16
};

vd_options* vd_options_new(void)
{
    vd_options* o = malloc(sizeof(vd_options));
    if (o != NULL) {
        vd_default_options(o);
    }
    return o;
}

void vd_options_free(vd_options* o)
{
    free(o);
}

/* Sets a number field; 0 for a field there is not. */
int vd_options_set(vd_options* o, int field, double value)
{
    switch (field) {
    case VD_FIELD_RULE:
        o->rule = (int)value;
        return 1;
    case VD_FIELD_THRESHOLD:
        o->threshold = value;
        return 1;
    case VD_FIELD_INCLUDE_ANTI_ALIASED:
        o->include_anti_aliased = (int)value;
        return 1;
    case VD_FIELD_COUNT_MOVED_EDGES:
        o->count_moved_edges = (int)value;
        return 1;
    case VD_FIELD_GAP:
        o->gap = (int32_t)value;
        return 1;
    case VD_FIELD_MIN_PIXELS:
        o->min_pixels = (uint64_t)value;
        return 1;
    case VD_FIELD_SAME_SIZE:
        o->same_size = (int)value;
        return 1;
    case VD_FIELD_DIFF_FORMAT:
        o->diff_format = (int)value;
        return 1;
    case VD_FIELD_ANNOTATED_FORMAT:
        o->annotated_format = (int)value;
        return 1;
    case VD_FIELD_DIFF_MASK:
        o->diff_mask = (int)value;
        return 1;
    case VD_FIELD_THREADS:
        o->threads = (int)value;
        return 1;
    case VD_FIELD_DIFF_COLOR:
        o->diff_color = (uint32_t)value;
        return 1;
    case VD_FIELD_DIFF_OVERLAY:
        o->diff_overlay = value;
        return 1;
    case VD_FIELD_CAPTURE_DIFF_LINES:
        o->capture_diff_lines = (int)value;
        return 1;
    case VD_FIELD_CAPTURE_DIFF_COLS:
        o->capture_diff_cols = (int)value;
        return 1;
    case VD_FIELD_MAX_MEMORY:
        o->max_memory = (uint64_t)value;
        return 1;
    default:
        return 0;
    }
}

/* The rectangles left out (`count` of x, y, width, height in a row) and
 * the mask's encoded bytes: the memory stays the caller's until the
 * comparison is made. */
void vd_options_set_ignore(vd_options* o, const vd_rect* rects, size_t count)
{
    o->ignore = rects;
    o->ignore_count = count;
}

void vd_options_set_mask(vd_options* o, const void* data, size_t size)
{
    o->mask_data = data;
    o->mask_size = size;
}

int vd_result_status(const vd_result* r)
{
    return r->status;
}

int vd_result_trouble_input(const vd_result* r)
{
    return r->trouble_input;
}

int vd_result_trouble_kind(const vd_result* r)
{
    return r->trouble_kind;
}

const char* vd_result_problem(const vd_result* r)
{
    return r->problem;
}

const char* vd_result_json(const vd_result* r)
{
    return r->json;
}

size_t vd_result_json_size(const vd_result* r)
{
    return r->json_size;
}

/* A picture of the result: 0 the difference picture, 1 the annotated one. */
static const vd_bytes* picture(const vd_result* r, int which)
{
    return which == 0 ? &r->diff : which == 1 ? &r->annotated : NULL;
}

const uint8_t* vd_result_picture(const vd_result* r, int which)
{
    const vd_bytes* b = picture(r, which);
    return b != NULL ? b->data : NULL;
}

size_t vd_result_picture_size(const vd_result* r, int which)
{
    const vd_bytes* b = picture(r, which);
    return b != NULL ? b->size : 0;
}

/* vd_compare_rgba with each picture as its pixels (rows packed) and size. */
vd_result* vd_compare_rgba_pair(const uint8_t* left, int32_t left_width, int32_t left_height,
                                const uint8_t* right, int32_t right_width, int32_t right_height,
                                const vd_options* o)
{
    const vd_rgba l = {left, left_width, left_height, 0};
    const vd_rgba r = {right, right_width, right_height, 0};
    return vd_compare_rgba(&l, &r, o);
}

int32_t vd_result_diff_width(const vd_result* r)
{
    return r->diff_width;
}

int32_t vd_result_diff_height(const vd_result* r)
{
    return r->diff_height;
}
