#include "overlay/OverlayWnd.h"

#include <cstring>
#include <vector>

#include "analysis/PictureExtraction.h"
#include "app/AssistDlg.h"
#include "framework/RectConversion.h"
#include "overlay/CompositeBlend.h"
#include "overlay/OverlayResource.h"

namespace {

constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowPeriod = 50;
int g_nLiveOverlays = 0;

}  // namespace

BEGIN_MESSAGE_TABLE(COverlayWnd, CDialog)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_TABLE()

COverlayWnd::COverlayWnd() : CDialog(IDD_OVERLAY, nullptr)
{
    ++g_nLiveOverlays;
}

COverlayWnd::~COverlayWnd()
{
    --g_nLiveOverlays;
}

int COverlayWnd::LiveCount()
{
    return g_nLiveOverlays;
}

BOOL COverlayWnd::Create(CAssistDlg* owner)
{
    return CDialog::Create(owner);
}

void COverlayWnd::PostNcDestroy()
{
    delete this;
}

int COverlayWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1) {
        return -1;
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW);
    ShowWindow(SW_HIDE);
    BuildComposite();
    m_rcLastGame = g_pAssistDlg->m_rcGame;
    PlaceOverLeftPicture();
    ShowWindow(SW_SHOW);
    ::SetTimer(m_hWnd, kFollowTimer, kFollowPeriod, nullptr);
    return 0;
}

void COverlayWnd::BuildComposite()
{
    const CAssistDlg& owner = *g_pAssistDlg;
    const PictureLayout& l = owner.m_layout;
    gdi::DeviceContext screen(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    m_nWidth = l.width;
    m_nHeight = l.height;
    m_selPicture.reset();
    m_dcPicture.reset(::CreateCompatibleDC(screen));
    m_bmpPicture.reset(::CreateCompatibleBitmap(screen, m_nWidth, m_nHeight));
    m_selPicture.Select(m_dcPicture, m_bmpPicture);

    gdi::Bitmap workBitmap(::CreateCompatibleBitmap(m_dcPicture, m_nWidth, m_nHeight));
    gdi::MemoryDC work(m_dcPicture, workBitmap);

    // The MarkImage as an 8-bit grey bitmap, bottom-up like the plane.
    struct GreyBitmapInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info;
    std::memset(&info, 0, sizeof(info));
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = m_nWidth;
    info.header.biHeight = m_nHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i) {
        info.colors[i].rgbBlue = static_cast<BYTE>(i);
        info.colors[i].rgbGreen = static_cast<BYTE>(i);
        info.colors[i].rgbRed = static_cast<BYTE>(i);
    }
    const int stride = static_cast<int>(DibStride(m_nWidth, 8));
    const BYTE* rows = owner.m_pLeftPlane;
    std::vector<BYTE> repacked;
    if (rows != nullptr && stride != m_nWidth) {
        repacked.assign(static_cast<size_t>(stride) * m_nHeight, 0);
        for (int r = 0; r < m_nHeight; ++r) {
            std::memcpy(&repacked[static_cast<size_t>(r) * stride], rows + static_cast<size_t>(r) * m_nWidth,
                        m_nWidth);
        }
        rows = repacked.data();
    }
    if (rows != nullptr) {
        const int oldMode = ::SetStretchBltMode(work, COLORONCOLOR);
        ::StretchDIBits(work, 0, 0, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight, rows,
                        reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
        ::SetStretchBltMode(work, oldMode);
    }

    const ScreenPoint picture = LeftPictureOrigin(ToPixelRect(owner.m_rcGame), l);
    ::BitBlt(m_dcPicture, 0, 0, m_nWidth, m_nHeight, screen, picture.x, picture.y, SRCCOPY);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, kOverlayAlpha, 0};
    ::AlphaBlend(m_dcPicture, 0, 0, m_nWidth, m_nHeight, work, 0, 0, m_nWidth, m_nHeight, blend);
}

void COverlayWnd::OnPaint()
{
    gdi::PaintDC dc(m_hWnd);
    ::StretchBlt(dc, 0, 0, m_nWidth, m_nHeight, m_dcPicture, 0, 0, m_nWidth, m_nHeight, SRCCOPY);
}

void COverlayWnd::OnTimer(UINT_PTR)
{
    RECT game{};
    // A game window that is gone gives nothing to follow: the overlay stays put.
    if (!::GetWindowRect(g_pAssistDlg->m_hGameWnd, &game) || ::EqualRect(&game, &m_rcLastGame)) {
        return;
    }
    m_rcLastGame = game;
    PlaceOverLeftPicture();
    Default();
}

void COverlayWnd::PlaceOverLeftPicture()
{
    const PictureLayout& l = g_pAssistDlg->m_layout;
    const ScreenPoint picture = LeftPictureOrigin(ToPixelRect(m_rcLastGame), l);
    ::MoveWindow(m_hWnd, picture.x, picture.y, l.width, l.height, TRUE);
}

void COverlayWnd::OnLButtonDown(UINT, POINT)
{
    m_bButtonDown = 1;
    Default();
}

void COverlayWnd::OnLButtonUp(UINT, POINT point)
{
    if (m_bButtonDown) {
        const PixelRect game = ToPixelRect(m_rcLastGame);
        const ScreenPoint right = RightPictureOrigin(game, g_pAssistDlg->m_layout);
        const ScreenPoint left = LeftPictureOrigin(game, g_pAssistDlg->m_layout);
        const POINT target{right.x + point.x, right.y + point.y};
        ::SetCursorPos(target.x, target.y);
        ::mouse_event(MOUSEEVENTF_LEFTDOWN, target.x, target.y, 0, 0);
        ::mouse_event(MOUSEEVENTF_LEFTUP, target.x, target.y, 0, 0);
        ::Sleep(5);
        ::SetCursorPos(left.x + point.x, left.y + point.y);
        m_bButtonDown = 0;
    }
    Default();
}
