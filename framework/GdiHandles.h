// RAII holders for the GDI and USER handles the program uses. Owned handles
// are deleted in the destructor; release() hands ownership on where the system
// or another owner takes it. Test builds count the live holders (see
// LiveHandleCount) so that leak tests can check the count stays flat.
#pragma once

#include <windows.h>

#include <utility>

namespace gdi {

// Number of handles currently owned by holders of this header.
long LiveHandleCount();
void NoteAcquired(HANDLE handle);
void NoteReleased(HANDLE handle);

// Generic owner of one handle with its delete function.
template <typename H, BOOL(WINAPI* Delete)(H)>
class Owned {
public:
    Owned() = default;
    explicit Owned(H handle) : m_handle(handle) { NoteAcquired(reinterpret_cast<HANDLE>(m_handle)); }
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : m_handle(other.release_silently()) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = other.release_silently();
        }
        return *this;
    }

    H get() const { return m_handle; }
    operator H() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    void reset(H handle = nullptr)
    {
        if (m_handle != nullptr) {
            NoteReleased(reinterpret_cast<HANDLE>(m_handle));
            Delete(m_handle);
        }
        m_handle = handle;
        NoteAcquired(reinterpret_cast<HANDLE>(m_handle));
    }

    // Gives the handle up; the caller (or the system) now owns it.
    H release()
    {
        NoteReleased(reinterpret_cast<HANDLE>(m_handle));
        return release_silently();
    }

private:
    H release_silently()
    {
        H h = m_handle;
        m_handle = nullptr;
        return h;
    }
    H m_handle = nullptr;
};

template <typename H>
inline BOOL WINAPI DeleteTyped(H object)
{
    return ::DeleteObject(object);
}

using Bitmap = Owned<HBITMAP, DeleteTyped<HBITMAP>>;
using Font = Owned<HFONT, DeleteTyped<HFONT>>;
using Brush = Owned<HBRUSH, DeleteTyped<HBRUSH>>;
using Pen = Owned<HPEN, DeleteTyped<HPEN>>;
using Region = Owned<HRGN, DeleteTyped<HRGN>>;
using Icon = Owned<HICON, ::DestroyIcon>;
// A device context made by CreateDC or CreateCompatibleDC.
using DeviceContext = Owned<HDC, ::DeleteDC>;

// A window's device context, given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : m_hwnd(hwnd), m_hdc(::GetDC(hwnd)) { NoteAcquired(m_hdc); }
    ~WindowDC()
    {
        if (m_hdc != nullptr) {
            NoteReleased(m_hdc);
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
    const PAINTSTRUCT& paint() const { return m_ps; }

private:
    HWND m_hwnd;
    HDC m_hdc;
    PAINTSTRUCT m_ps{};
};

// Selects an object into a DC and puts the previous one back on scope exit.
class SelectGuard {
public:
    SelectGuard(HDC hdc, HGDIOBJ object) : m_hdc(hdc), m_previous(::SelectObject(hdc, object)) {}
    ~SelectGuard()
    {
        if (m_previous != nullptr && m_previous != HGDI_ERROR) {
            ::SelectObject(m_hdc, m_previous);
        }
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_previous;
};

// A memory DC with one bitmap selected into it; the previous bitmap goes back
// before the DC is deleted.
class MemoryDC {
public:
    MemoryDC(HDC compatibleWith, HBITMAP bitmap)
        : m_dc(::CreateCompatibleDC(compatibleWith)), m_select(m_dc.get(), bitmap)
    {
    }
    HDC get() const { return m_dc.get(); }
    operator HDC() const { return m_dc.get(); }

private:
    DeviceContext m_dc;
    SelectGuard m_select;
};

}  // namespace gdi
