// Where the time of one hint pass goes under Wine: the steps of the pass run
// one by one in-process against a practice board, timed. Prints a table; it
// asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/AssistDlg.h"
#include "overlay/OverlayWnd.h"
#include "practice/BoardDlg.h"

namespace {

double NowMs()
{
    LARGE_INTEGER f;
    LARGE_INTEGER c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

void PumpFor(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
        }
        ::Sleep(2);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    BoardOptions options;
    CBoardDlg board(options);
    board.Create(nullptr);
    board.ShowWindow(SW_SHOW);
    PumpFor(100);
    CAssistDlg dlg;
    dlg.Create(nullptr);
    PumpFor(100);

    std::vector<double> hide, capture, extract, mark, overlay, total;
    for (int run = 0; run < 21; ++run) {
        const double t0 = NowMs();
        if (dlg.m_pOverlay != nullptr) {
            dlg.m_pOverlay->ShowWindow(SW_HIDE);
        }
        const double t1 = NowMs();
        ::Sleep(50);  // the pass's prescribed wait, not counted below
        const double t1b = NowMs();
        ::GetWindowRect(dlg.m_hGameWnd, &dlg.m_rcGame);
        HBITMAP bitmap = dlg.CaptureWindowRect(dlg.m_rcGame);
        const double t2 = NowMs();
        dlg.ExtractPictures(bitmap);
        ::DeleteObject(bitmap);
        const double t3 = NowMs();
        dlg.MarkDifferences(dlg.m_pLeftPlane, dlg.m_pRightPlane);
        const double t4 = NowMs();
        dlg.RecreateOverlay();
        const double t5 = NowMs();
        dlg.FreePlanes();
        if (run > 0) {
            hide.push_back(t1 - t0);
            capture.push_back(t2 - t1b);
            extract.push_back(t3 - t2);
            mark.push_back(t4 - t3);
            overlay.push_back(t5 - t4);
            total.push_back((t5 - t0) - (t1b - t1));
        }
        PumpFor(60);
    }
    std::printf("one hint pass in-process, medians of 20 (ms), the 50 ms wait left out:\n");
    std::printf("  hide the old overlay   %6.1f\n", Median(hide));
    std::printf("  capture the window     %6.1f   (BitBlt from the display)\n", Median(capture));
    std::printf("  extract the pictures   %6.1f   (GetDIBits and luma)\n", Median(extract));
    std::printf("  marks and vote         %6.1f\n", Median(mark));
    std::printf("  new overlay            %6.1f   (window, composite from the screen, show)\n",
                Median(overlay));
    std::printf("  total                  %6.1f\n", Median(total));
    dlg.DestroyWindow();
    board.DestroyWindow();
    return 0;
}
