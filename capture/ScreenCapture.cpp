#include "capture/ScreenCapture.h"

gdi::Bitmap CopyScreenRect(const RECT& rc)
{
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    gdi::DeviceContext screen(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    // Compatible with the display, not with the memory DC (that would be monochrome).
    gdi::Bitmap bitmap(::CreateCompatibleBitmap(screen, width, height));
    gdi::MemoryDC memory(screen, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    return bitmap;
}
