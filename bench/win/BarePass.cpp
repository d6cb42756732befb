#include "bench/win/BarePass.h"

#include <cstring>

namespace bare {

namespace {

constexpr int kLeftOffset = 10;
constexpr int kBottomOffset = 128;
constexpr int kWidth = 381;
constexpr int kHeight = 286;
// The popup's template (BarePass.rc): the overlay's, under an id of its own.
constexpr int kPopupTemplate = 903;

void Note(Probe probe, void* context, Step step)
{
    if (probe != nullptr) {
        probe(step, context);
    }
}

}  // namespace

BarePass::BarePass(HINSTANCE instance, HWND owner)
    : m_instance(instance), m_owner(owner), m_marks(static_cast<size_t>(kWidth) * kHeight, 255)
{
}

BarePass::~BarePass()
{
    if (m_popup != nullptr) {
        ::DestroyWindow(m_popup);
    }
    FreePicture();
}

INT_PTR CALLBACK BarePass::PopupProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        const BarePass* self = reinterpret_cast<const BarePass*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
        if (self != nullptr && self->m_pictureDc != nullptr) {
            ::StretchBlt(dc, 0, 0, kWidth, kHeight, self->m_pictureDc, 0, 0, kWidth, kHeight, SRCCOPY);
        }
        ::EndPaint(hwnd, &ps);
        return TRUE;
    }
    return FALSE;
}

// What the pass reads: the window copied from the display, then its pixels
// as a packed 24-bit bottom-up DIB in a movable global block.
void BarePass::CaptureAndTransfer(const RECT& game, Probe probe, void* context)
{
    const int width = game.right - game.left;
    const int height = game.bottom - game.top;
    HDC screen = ::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, game.left, game.top, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteDC(screen);
    Note(probe, context, kCaptured);

    BITMAP info{};
    ::GetObject(bitmap, sizeof(info), &info);
    const SIZE_T stride = ((static_cast<SIZE_T>(info.bmWidth) * 24 + 31) / 32) * 4;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * info.bmHeight);
    BYTE* bytes = static_cast<BYTE*>(::GlobalLock(block));
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    header->biSize = 40;
    header->biWidth = info.bmWidth;
    header->biHeight = info.bmHeight;
    header->biPlanes = 1;
    header->biBitCount = 24;
    HDC display = ::GetDC(nullptr);
    HPALETTE palette =
        ::SelectPalette(display, static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), FALSE);
    ::RealizePalette(display);
    ::GetDIBits(display, bitmap, 0, static_cast<UINT>(info.bmHeight), bytes + 40,
                reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    ::SelectPalette(display, palette, FALSE);
    ::ReleaseDC(nullptr, display);
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    ::DeleteObject(bitmap);
    Note(probe, context, kTransferred);
}

// The popup's picture: the mark image drawn grey, the left picture copied
// from the screen and the marks blended over it with constant alpha 150.
void BarePass::BuildPicture(const RECT& game)
{
    HDC screen = ::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    m_pictureDc = ::CreateCompatibleDC(screen);
    m_pictureBitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
    m_pictureOld = ::SelectObject(m_pictureDc, m_pictureBitmap);
    HBITMAP workBitmap = ::CreateCompatibleBitmap(m_pictureDc, kWidth, kHeight);
    HDC work = ::CreateCompatibleDC(m_pictureDc);
    HGDIOBJ workOld = ::SelectObject(work, workBitmap);

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info;
    std::memset(&info, 0, sizeof(info));
    info.header = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
        info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    const int stride = ((kWidth * 8 + 31) / 32) * 4;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * kHeight);
    for (int r = 0; r < kHeight; ++r) {
        std::memcpy(&rows[static_cast<size_t>(r) * stride], &m_marks[static_cast<size_t>(r) * kWidth],
                    kWidth);
    }
    const int oldMode = ::SetStretchBltMode(work, COLORONCOLOR);
    ::StretchDIBits(work, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, rows.data(),
                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(work, oldMode);
    ::BitBlt(m_pictureDc, 0, 0, kWidth, kHeight, screen, game.left + kLeftOffset,
             game.bottom - kHeight - kBottomOffset, SRCCOPY);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 150, 0};
    ::AlphaBlend(m_pictureDc, 0, 0, kWidth, kHeight, work, 0, 0, kWidth, kHeight, blend);

    ::SelectObject(work, workOld);
    ::DeleteObject(workBitmap);
    ::DeleteDC(work);
    ::DeleteDC(screen);
}

void BarePass::FreePicture()
{
    if (m_pictureDc != nullptr) {
        ::SelectObject(m_pictureDc, m_pictureOld);
        ::DeleteObject(m_pictureBitmap);
        ::DeleteDC(m_pictureDc);
        m_pictureDc = nullptr;
    }
}

void BarePass::Run(HWND game, Probe probe, void* context)
{
    RECT rc{};
    if (game == nullptr || !::GetWindowRect(game, &rc)) {
        return;
    }
    if (m_popup != nullptr) {
        ::ShowWindow(m_popup, SW_HIDE);
    }
    Note(probe, context, kHidden);
    if (m_popup != nullptr) {
        ::Sleep(50);
    }
    Note(probe, context, kWaited);
    ::GetWindowRect(game, &rc);
    CaptureAndTransfer(rc, probe, context);
    if (m_popup != nullptr) {
        ::DestroyWindow(m_popup);
        FreePicture();
    }
    // The popup as the pass makes it: a modeless dialog from the overlay's
    // template, topmost and hidden while its picture is built, then placed,
    // shown, given its following timer and shown normally.
    m_popup = ::CreateDialogParamA(m_instance, MAKEINTRESOURCEA(kPopupTemplate), m_owner, PopupProc,
                                   reinterpret_cast<LPARAM>(this));
    ::SetWindowPos(m_popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW);
    ::ShowWindow(m_popup, SW_HIDE);
    BuildPicture(rc);
    ::MoveWindow(m_popup, rc.left + kLeftOffset, rc.bottom - kHeight - kBottomOffset, kWidth, kHeight, TRUE);
    ::ShowWindow(m_popup, SW_SHOW);
    ::SetTimer(m_popup, 1, 50, nullptr);
    ::ShowWindow(m_popup, SW_SHOWNORMAL);
    Note(probe, context, kShown);
}

}  // namespace bare
