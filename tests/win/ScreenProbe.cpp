// What a Wine session presents to its programs: the virtual screen and the
// rectangle the pointer is held in, one line ("screen 0,0,1280,1024 clip
// 0,0,1280,1024"). The session's start holds them against its X display;
// a pointer held in less than the screen makes every test that moves it
// past that edge fail.
#include <windows.h>

#include <cstdio>

int main()
{
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int right = left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int bottom = top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT clip{};
    if (!::GetClipCursor(&clip)) {
        std::printf("screen %d,%d,%d,%d clip unknown\n", left, top, right, bottom);
        return 1;
    }
    std::printf("screen %d,%d,%d,%d clip %ld,%ld,%ld,%ld\n", left, top, right, bottom, clip.left, clip.top,
                clip.right, clip.bottom);
    return 0;
}
