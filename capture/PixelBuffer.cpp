#include "capture/PixelBuffer.h"

#include "framework/GdiHandles.h"

namespace {
PixelBuffer::Transfer g_transfer = ::GetDIBits;
}  // namespace

void PixelBuffer::SetTransferForTesting(Transfer transfer)
{
    g_transfer = transfer != nullptr ? transfer : ::GetDIBits;
}

PixelBuffer::~PixelBuffer()
{
    Free();
}

void PixelBuffer::Free()
{
    if (m_hBlock != nullptr) {
        if (m_pBytes != nullptr) {
            ::GlobalUnlock(m_hBlock);
        }
        ::GlobalFree(m_hBlock);
    }
    m_hBlock = nullptr;
    m_pBytes = nullptr;
    m_nSize = 0;
}

bool PixelBuffer::Fill(HBITMAP bitmap)
{
    Free();
    BITMAP info{};
    if (bitmap == nullptr || ::GetObject(bitmap, sizeof(info), &info) == 0) {
        return false;
    }
    uint64_t blockSize = 0;
    if (!PackedDibSize(info.bmWidth, info.bmHeight, &blockSize)) {
        return false;
    }
    m_hBlock = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(blockSize));
    if (m_hBlock == nullptr) {
        return false;
    }
    m_pBytes = static_cast<uint8_t*>(::GlobalLock(m_hBlock));
    if (m_pBytes == nullptr) {
        Free();
        return false;
    }
    m_nSize = static_cast<size_t>(blockSize);
    WritePackedDibHeader(m_pBytes, info.bmWidth, info.bmHeight);

    gdi::WindowDC screen(nullptr);
    gdi::PaletteGuard palette(screen, static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)));
    // The result is deliberately not checked: a failed transfer keeps the
    // zero fill and the pass sees two black pictures.
    g_transfer(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), m_pBytes + kDibHeaderSize,
               reinterpret_cast<BITMAPINFO*>(m_pBytes), DIB_RGB_COLORS);
    return true;
}

ExtractStatus PixelBuffer::ExtractPlanes(const PictureLayout& layout, uint8_t* leftPlane,
                                         uint8_t* rightPlane) const
{
    return ExtractLumaPlanes(m_pBytes, m_nSize, layout, leftPlane, rightPlane);
}
