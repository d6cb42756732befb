// RAII holders for the GDI and USER handles the program uses, and the only
// place where such handles are deleted, released or selected back.
//
// Owned holders (Bitmap, Font, Icon, DeviceContext, ...) delete their handle
// when they go or are reset; release() hands it on where the system or
// another owner takes it. A handle that belongs to someone else (the font a
// control reports, an icon shared by LoadIcon, a stock object) is held in a
// Borrowed type instead, which has no way to delete and cannot be turned into
// an owned holder by mistake.
//
// Every build counts the handles that owned holders hold (LiveHandleCount),
// so leak tests can check that the count stays flat. Window DCs, which are
// borrowed and given back, are counted while they are held. The count is the
// exported variable VellaroLiveHandles, for tests that watch it from outside
// the process.
#pragma once

#include <windows.h>

namespace gdi {

// Number of handles currently held by the owned holders of this header.
long LiveHandleCount();

namespace detail {
void NoteAcquired(const void* handle);
void NoteReleased(const void* handle);
}  // namespace detail

// A handle that someone else owns: usable wherever the raw handle is,
// never deleted.
template <typename H>
class Borrowed {
public:
    Borrowed() = default;
    explicit Borrowed(H handle) : m_handle(handle) {}

    H get() const { return m_handle; }
    operator H() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    H m_handle = nullptr;
};

using FontRef = Borrowed<HFONT>;
using IconRef = Borrowed<HICON>;

// One owned handle with the function that deletes it.
template <typename H, BOOL(WINAPI* Delete)(H)>
class Owned {
public:
    Owned() = default;
    explicit Owned(H handle) { reset(handle); }
    // A borrowed handle is never taken over.
    Owned(const Borrowed<H>&) = delete;
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = other.m_handle;
            other.m_handle = nullptr;
        }
        return *this;
    }

    H get() const { return m_handle; }
    operator H() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Deletes what is held and takes `handle` (or nothing).
    void reset(H handle = nullptr)
    {
        if (m_handle != nullptr) {
            detail::NoteReleased(m_handle);
            Delete(m_handle);
        }
        m_handle = handle;
        detail::NoteAcquired(m_handle);
    }

    // Gives the handle up; the caller (or the system) owns it now.
    H release()
    {
        detail::NoteReleased(m_handle);
        H handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    H m_handle = nullptr;
};

template <typename H>
inline BOOL WINAPI DeleteGdiObject(H object)
{
    return ::DeleteObject(object);
}

using Bitmap = Owned<HBITMAP, DeleteGdiObject<HBITMAP>>;
using Font = Owned<HFONT, DeleteGdiObject<HFONT>>;
using Brush = Owned<HBRUSH, DeleteGdiObject<HBRUSH>>;
using Pen = Owned<HPEN, DeleteGdiObject<HPEN>>;
using Region = Owned<HRGN, DeleteGdiObject<HRGN>>;
using Icon = Owned<HICON, ::DestroyIcon>;
// A device context made by CreateDC or CreateCompatibleDC.
using DeviceContext = Owned<HDC, ::DeleteDC>;

// A window's device context (the screen's for no window), given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : m_hwnd(hwnd), m_hdc(::GetDC(hwnd)) { detail::NoteAcquired(m_hdc); }
    ~WindowDC()
    {
        if (m_hdc != nullptr) {
            detail::NoteReleased(m_hdc);
            ::ReleaseDC(m_hwnd, m_hdc);
        }
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return m_hdc; }
    operator HDC() const { return m_hdc; }

private:
    HWND m_hwnd;
    HDC m_hdc;
};

// BeginPaint / EndPaint.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) : m_hwnd(hwnd) { m_hdc = ::BeginPaint(hwnd, &m_ps); }
    ~PaintDC() { ::EndPaint(m_hwnd, &m_ps); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;

    HDC get() const { return m_hdc; }
    operator HDC() const { return m_hdc; }

private:
    HWND m_hwnd;
    HDC m_hdc;
    PAINTSTRUCT m_ps{};
};

// Selects an object into a DC and puts the previous one back when it goes or
// is reset. Declare it after the holders of the DC and of the object, so it is
// undone before either is deleted.
class SelectGuard {
public:
    SelectGuard() = default;
    SelectGuard(HDC hdc, HGDIOBJ object) { Select(hdc, object); }
    ~SelectGuard() { reset(); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

    // Undoes the current selection, then selects `object` into `hdc`.
    void Select(HDC hdc, HGDIOBJ object)
    {
        reset();
        m_hdc = hdc;
        m_previous = ::SelectObject(hdc, object);
    }

    // Puts the previous object back; nothing is selected by the guard after.
    void reset()
    {
        if (m_previous != nullptr && m_previous != HGDI_ERROR) {
            ::SelectObject(m_hdc, m_previous);
        }
        m_hdc = nullptr;
        m_previous = nullptr;
    }

private:
    HDC m_hdc = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// Clips drawing on a DC to a region (the DC keeps its own copy) and takes
// the clipping off again when it goes.
class ClipGuard {
public:
    ClipGuard(HDC hdc, HRGN region) : m_hdc(hdc) { ::SelectClipRgn(hdc, region); }
    ~ClipGuard() { ::SelectClipRgn(m_hdc, nullptr); }
    ClipGuard(const ClipGuard&) = delete;
    ClipGuard& operator=(const ClipGuard&) = delete;

private:
    HDC m_hdc;
};

// Selects and realises a palette, and selects the previous one back.
class PaletteGuard {
public:
    PaletteGuard(HDC hdc, HPALETTE palette) : m_hdc(hdc), m_previous(::SelectPalette(hdc, palette, FALSE))
    {
        ::RealizePalette(hdc);
    }
    ~PaletteGuard()
    {
        if (m_previous != nullptr) {
            ::SelectPalette(m_hdc, m_previous, FALSE);
        }
    }
    PaletteGuard(const PaletteGuard&) = delete;
    PaletteGuard& operator=(const PaletteGuard&) = delete;

private:
    HDC m_hdc;
    HPALETTE m_previous;
};

// A memory DC with one bitmap selected into it; the previous bitmap goes
// back before the DC is deleted. The bitmap belongs to the caller and must
// outlive the selection.
class MemoryDC {
public:
    MemoryDC() = default;
    MemoryDC(HDC compatibleWith, HBITMAP bitmap) { reset(compatibleWith, bitmap); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    // Makes a DC compatible with `compatibleWith` and selects `bitmap` into it.
    void reset(HDC compatibleWith, HBITMAP bitmap)
    {
        reset();
        m_dc.reset(::CreateCompatibleDC(compatibleWith));
        if (m_dc) {
            m_select.Select(m_dc, bitmap);
        }
    }
    // Restores the previous bitmap and deletes the DC.
    void reset()
    {
        m_select.reset();
        m_dc.reset();
    }

    HDC get() const { return m_dc.get(); }
    operator HDC() const { return m_dc.get(); }
    explicit operator bool() const { return static_cast<bool>(m_dc); }

private:
    DeviceContext m_dc;
    SelectGuard m_select;  // undone before m_dc is deleted
};

// The two bitmaps GetIconInfo makes for an icon, owned and deleted together.
class IconInfo {
public:
    // False when the icon cannot be read; nothing is held then.
    bool Read(HICON icon)
    {
        ICONINFO info{};
        if (icon == nullptr || !::GetIconInfo(icon, &info)) {
            return false;
        }
        m_xHotspot = info.xHotspot;
        m_yHotspot = info.yHotspot;
        m_mask.reset(info.hbmMask);
        m_color.reset(info.hbmColor);
        return true;
    }

    DWORD xHotspot() const { return m_xHotspot; }
    DWORD yHotspot() const { return m_yHotspot; }
    HBITMAP mask() const { return m_mask; }
    HBITMAP color() const { return m_color; }

private:
    DWORD m_xHotspot = 0;
    DWORD m_yHotspot = 0;
    Bitmap m_mask;
    Bitmap m_color;
};

}  // namespace gdi
