// The analysis pass: operations of CAssistDlg that capture the game window,
// compare its pictures, show the result and, in automatic mode, click the
// largest differences.
#include "analysis/DifferenceMarks.h"
#include "analysis/PixelBuffer.h"
#include "app/AssistDlg.h"
#include "app/RectConversion.h"
#include "app/resource.h"
#include "framework/Application.h"
#include "framework/GdiHandles.h"
#include "overlay/OverlayWnd.h"

namespace {

constexpr DWORD kOverlayHideWait = 50;
constexpr DWORD kClickWait = 300;

}  // namespace

void CAssistDlg::OnAnalyze()
{
    if (::IsWindow(m_hGameWnd)) {
        RunAnalysis();
        return;
    }
    CApplication* app = CApplication::Current();
    if (::IsWindow(m_hSelbrinWnd)) {
        if (app != nullptr) {
            app->MessageBox("不支持 Selbrin ，请进入Morvenna!", MB_OK | MB_ICONEXCLAMATION);
        }
        m_hSelbrinWnd = nullptr;
        return;
    }
    if (app != nullptr) {
        app->MessageBox("还没启动 Morvenna 游戏!", MB_OK | MB_ICONEXCLAMATION);
    }
}

void CAssistDlg::RunAnalysis()
{
    // A window that is gone, minimised to an icon or too small to hold both
    // pictures is refused before anything changes: the overlay of the last
    // pass stays as it is and nothing is read.
    RECT current{};
    if (!::GetWindowRect(m_hGameWnd, &current) ||
        !WindowFitsLayout(static_cast<int64_t>(current.right) - current.left,
                          static_cast<int64_t>(current.bottom) - current.top, m_layout)) {
        return;
    }

    // 1. The capture must show the game, not the overlay.
    if (m_pOverlay != nullptr) {
        m_pOverlay->ShowWindow(SW_HIDE);
        ::Sleep(kOverlayHideWait);
    }
    // 2.-4.
    ::GetWindowRect(m_hGameWnd, &m_rcGame);
    const ScreenPoint park = ParkingPoint(ToScreenRect(m_rcGame), m_layout);
    const POINT parkingPoint{park.x, park.y};
    const BOOL autoMode = m_bAutoMode;
    if (autoMode) {
        ::SetCursorPos(parkingPoint.x, parkingPoint.y);
    }
    // 5.-8.
    HBITMAP bitmap = CaptureWindowRect(m_rcGame);
    m_layout = kGameLayout;
    ExtractPictures(bitmap);
    ::DeleteObject(bitmap);
    // 9.-10.
    MarkDifferences(m_pLeftPlane, m_pRightPlane);
    RecreateOverlay();
    // 11. The region list is this pass's own: a nested pass started during
    // the waits replaces the planes and the overlay, not these regions.
    if (autoMode) {
        RegionList regions = CollectRegions();
        SortRegions(regions);
        ClickRegions(regions, parkingPoint);
    }
    // 12.
    FreePlanes();
}

HBITMAP CAssistDlg::CaptureWindowRect(RECT rc)
{
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    gdi::DeviceContext screen(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    gdi::DeviceContext memory(::CreateCompatibleDC(screen));
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    {
        gdi::SelectGuard select(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    }
    return bitmap;
}

void CAssistDlg::ExtractPictures(HBITMAP bitmap)
{
    FreePlanes();
    const size_t size = PlaneSize(m_layout);
    m_pLeftPlane = new BYTE[size]();
    m_pRightPlane = new BYTE[size]();
    PixelBuffer buffer;
    if (buffer.Fill(bitmap)) {
        // A capture that cannot be read keeps both planes black, like a
        // failed transfer: no difference is found and the pass goes on.
        buffer.ExtractPlanes(m_layout, m_pLeftPlane, m_pRightPlane);
    }
}

void CAssistDlg::MarkDifferences(BYTE* leftPlane, BYTE* rightPlane)
{
    if (leftPlane != nullptr && rightPlane != nullptr) {
        ::MarkDifferences(leftPlane, rightPlane, m_layout.width, m_layout.height);
    }
}

RegionList CAssistDlg::CollectRegions()
{
    if (m_pRightPlane == nullptr) {
        return RegionList();
    }
    return ::CollectRegions(m_pRightPlane, m_layout.width, m_layout.height);
}

void CAssistDlg::SortRegions(RegionList& regions)
{
    ::SortRegions(regions);
}

void CAssistDlg::RecreateOverlay()
{
    if (m_pOverlay != nullptr) {
        COverlayWnd* old = m_pOverlay;
        m_pOverlay = nullptr;
        old->DestroyWindow();
    }
    m_pOverlay = new COverlayWnd;
    if (!m_pOverlay->Create(this)) {
        // No window was made, so nothing will delete the object for us.
        delete m_pOverlay;
        m_pOverlay = nullptr;
        return;
    }
    m_pOverlay->ShowWindow(SW_SHOWNORMAL);
    ::EnableWindow(GetDlgItem(IDC_HIDE), TRUE);
}

void CAssistDlg::ClickRegions(const RegionList& regions, POINT parkingPoint)
{
    const size_t count = RegionsToClick(regions.size());
    for (size_t i = 0; i < count; ++i) {
        const ScreenPoint p = RegionClickPoint(regions[i], ToScreenRect(m_rcGame), m_layout);
        ::SetCursorPos(p.x, p.y);
        ::mouse_event(MOUSEEVENTF_LEFTDOWN, static_cast<DWORD>(p.x), static_cast<DWORD>(p.y), 0, 0);
        ::mouse_event(MOUSEEVENTF_LEFTUP, static_cast<DWORD>(p.x), static_cast<DWORD>(p.y), 0, 0);
        PumpMessagesFor(kClickWait);
    }
    ::SetCursorPos(parkingPoint.x, parkingPoint.y);
}

void CAssistDlg::PumpMessagesFor(DWORD milliseconds)
{
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

void CAssistDlg::FreePlanes()
{
    delete[] m_pLeftPlane;
    m_pLeftPlane = nullptr;
    delete[] m_pRightPlane;
    m_pRightPlane = nullptr;
}
