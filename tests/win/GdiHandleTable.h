// A process's GDI handle table as Wine fills it (the PEB names it): read
// inside the process by the probe DLL and from outside by the probe.
#pragma once

#include <cstddef>
#include <cstdint>

// One entry of the table (GDI_HANDLE_ENTRY).
struct GdiHandleEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;  // 0 for a free entry
    uint8_t flags;
    uint64_t user;
};
static_assert(sizeof(GdiHandleEntry) == 24, "GDI handle table entries are 24 bytes");

constexpr size_t kGdiTableEntries = 0x10000;
// Where PEB.GdiSharedHandleTable lies in the PEB of this program's bitness.
constexpr size_t kPebGdiTableField = sizeof(void*) == 8 ? 0xF8 : 0x94;

// The used entries of a table of kGdiTableEntries, counted also by their
// type byte into `byType` (128 counters).
inline int64_t CountGdiEntries(const GdiHandleEntry* table, int32_t* byType)
{
    int64_t used = 0;
    for (size_t i = 0; i < kGdiTableEntries; ++i) {
        if (table[i].type != 0) {
            ++used;
            ++byType[table[i].type & 0x7F];
        }
    }
    return used;
}
