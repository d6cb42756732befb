/* The WebAssembly module of the library: no main of its own (a WASI
 * reactor); its exports are the C interface and the allocator, named in
 * the link. What a host needs beside them to lay the structs out in the
 * module's memory is here. */
#include <stddef.h>

#include "vellaro-diff/api/vellaro_diff.h"

size_t vd_options_size(void)
{
    return sizeof(vd_options);
}
