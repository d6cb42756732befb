// The analysis pass: operations of CAssistDlg that capture the game window,
// compare its pictures, show the result and, in automatic mode, click the
// largest differences.
#include <memory>

#include "analysis/DifferenceMarks.h"
#include "app/AssistDlg.h"
#include "app/Resource.h"
#include "capture/PixelBuffer.h"
#include "capture/ScreenCapture.h"
#include "framework/Application.h"
#include "framework/GdiHandles.h"
#include "framework/MouseInput.h"
#include "framework/RectConversion.h"
#include "overlay/OverlayWnd.h"

namespace {

constexpr DWORD kOverlayHideWait = 50;
constexpr DWORD kClickWait = 300;

}  // namespace

// Analyse commands taken up so far, and passes running now (a pass nests in
// the waits between automatic clicks). Tests watching from outside the
// process read these exported variables to know when the passes they asked
// for are through, since an F3 waits in the queue for as long as the machine
// makes it; a plain memory read, so nothing of theirs runs in the program.
extern "C" {
__declspec(dllexport) long VellaroAnalyzeCommands = 0;
__declspec(dllexport) long VellaroPassesRunning = 0;
}

namespace {

class RunningPass {
public:
    RunningPass() { ++VellaroPassesRunning; }
    ~RunningPass() { --VellaroPassesRunning; }
    RunningPass(const RunningPass&) = delete;
    RunningPass& operator=(const RunningPass&) = delete;
};

}  // namespace

void CAssistDlg::OnAnalyze()
{
    ++VellaroAnalyzeCommands;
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
    const RunningPass running;
    HideOverlayForCapture();

    // The window's place now; an automatic pass parks the cursor in its left
    // margin before the capture, so the pointer is in none of the pictures.
    ::GetWindowRect(m_hGameWnd, &m_rcGame);
    const PixelPoint park = ParkingPoint(ToPixelRect(m_rcGame), m_layout);
    const POINT parkingPoint{park.x, park.y};
    const BOOL autoMode = m_bAutoMode;
    if (autoMode) {
        ::SetCursorPos(parkingPoint.x, parkingPoint.y);
    }

    // Copy the window, cut out both pictures as luminance planes, and let the
    // bitmap go before the comparison.
    gdi::Bitmap bitmap = CaptureWindowRect(m_rcGame);
    NotePassStep(PassStep::kCaptured);
    m_layout = kGameLayout;
    ExtractPictures(bitmap);
    bitmap.reset();
    NotePassStep(PassStep::kExtracted);

    // Compare, then show the result: the new overlay copies the MarkImage
    // while it is created, before anything else touches the planes.
    MarkDifferences(m_pLeftPlane, m_pRightPlane);
    NotePassStep(PassStep::kMarked);
    RecreateOverlay();
    NotePassStep(PassStep::kOverlayShown);

    // Automatic mode clicks the largest regions. The region list is this
    // pass's own: a pass nested in the waits between the clicks replaces the
    // planes and the overlay, not these regions.
    if (autoMode) {
        RegionList regions = CollectRegions();
        SortRegions(regions);
        ClickRegions(regions, parkingPoint);
    }
    FreePlanes();
    NotePassStep(PassStep::kFinished);
}

// The capture must show the game, not the last overlay: hide it and give the
// screen time to show what is below.
void CAssistDlg::HideOverlayForCapture()
{
    const bool hadOverlay = m_pOverlay != nullptr;
    if (hadOverlay) {
        m_pOverlay->ShowWindow(SW_HIDE);
    }
    NotePassStep(PassStep::kOverlayHidden);
    if (hadOverlay) {
        ::Sleep(kOverlayHideWait);
    }
    NotePassStep(PassStep::kWaited);
}

void CAssistDlg::NotePassStep(PassStep step)
{
    if (m_pPassObserver != nullptr) {
        m_pPassObserver->OnPassStep(step);
    }
}

gdi::Bitmap CAssistDlg::CaptureWindowRect(RECT rc)
{
    return CopyScreenRect(rc);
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
    auto overlay = std::make_unique<COverlayWnd>();
    if (!overlay->Create(this)) {
        return;  // no window was made: the object goes here, m_pOverlay stays null
    }
    // From here on the overlay deletes itself when its window goes.
    m_pOverlay = overlay.release();
    m_pOverlay->ShowWindow(SW_SHOWNORMAL);
    ::EnableWindow(GetDlgItem(IDC_HIDE), TRUE);
}

void CAssistDlg::ClickRegions(const RegionList& regions, POINT parkingPoint)
{
    const size_t count = RegionsToClick(regions.size());
    for (size_t i = 0; i < count; ++i) {
        const PixelPoint p = RegionClickPoint(regions[i], ToPixelRect(m_rcGame), m_layout);
        ClickAt(POINT{p.x, p.y});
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
