// A captured bitmap as a packed 24-bit bottom-up device-independent bitmap
// in one movable, zero-filled global memory block: what the portable core
// cuts the pictures out of. Lives only while the pictures are extracted.
#pragma once

#include <windows.h>

#include <cstdint>

#include "analysis/PictureExtraction.h"

class PixelBuffer {
public:
    PixelBuffer() = default;
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Allocates the block for `bitmap`, writes the header and transfers the
    // pixels with GetDIBits through the screen DC. A failed transfer leaves the
    // pixels zero (black). False when the bitmap cannot be described or the
    // block is too large to allocate; nothing is held then.
    bool Fill(HBITMAP bitmap);

    // Cuts both pictures out into luminance planes; see ExtractLumaPlanes.
    ExtractStatus ExtractPlanes(const PictureLayout& layout, uint8_t* leftPlane, uint8_t* rightPlane) const;

    // The pixel transfer, replaceable so that tests can make it fail.
    using Transfer = int(WINAPI*)(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT);
    static void SetTransferForTesting(Transfer transfer);

    const uint8_t* data() const { return m_pBytes; }
    size_t size() const { return m_nSize; }

private:
    void Free();

    HGLOBAL m_hBlock = nullptr;
    uint8_t* m_pBytes = nullptr;  // locked while the buffer holds the block
    size_t m_nSize = 0;
};
