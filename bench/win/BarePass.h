// The platform calls of one hint pass and nothing else: plain Win32, none of
// the assistant's code. Hide the popup of the last pass and wait 50 ms, read
// the game window's rectangle, copy it from a display DC, GetDIBits to a
// packed 24-bit DIB, create a hidden topmost popup (a modeless dialog from
// the overlay's template, BarePass.rc), build its picture with the same
// StretchDIBits, BitBlt and AlphaBlend calls, move and show it.
// PassBaseline.exe runs it on F3; pass_breakdown runs it beside the real pass.
#pragma once

#include <windows.h>

#include <vector>

namespace bare {

// The moments a pass reports, in this order.
enum Step { kHidden, kWaited, kCaptured, kTransferred, kShown, kStepCount };
using Probe = void (*)(Step step, void* context);

class BarePass {
public:
    BarePass(HINSTANCE instance, HWND owner);
    ~BarePass();
    BarePass(const BarePass&) = delete;
    BarePass& operator=(const BarePass&) = delete;

    void Run(HWND game, Probe probe = nullptr, void* context = nullptr);
    HWND Popup() const { return m_popup; }

private:
    static INT_PTR CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void CaptureAndTransfer(const RECT& game, Probe probe, void* context);
    void BuildPicture(const RECT& game);
    void FreePicture();

    HINSTANCE m_instance;
    HWND m_owner;
    HWND m_popup = nullptr;
    HDC m_pictureDc = nullptr;
    HBITMAP m_pictureBitmap = nullptr;
    HGDIOBJ m_pictureOld = nullptr;
    std::vector<BYTE> m_marks;
};

}  // namespace bare
