#include "overlay/OverlayWnd.h"

#include <cstring>
#include <vector>

#include "analysis/PictureExtraction.h"
#include "app/AssistDlg.h"
#include "framework/MouseInput.h"
#include "framework/RectConversion.h"
#include "analysis/CompositeBlend.h"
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
    ON_WM_LBUTTONDBLCLK()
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

// The composite: a still copy of the left picture as the screen shows it,
// with the MarkImage blended over it (marked pixels dark).
void COverlayWnd::BuildComposite()
{
    const CAssistDlg& owner = *g_pAssistDlg;
    m_nWidth = owner.m_layout.width;
    m_nHeight = owner.m_layout.height;
    gdi::DeviceContext screen(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    m_dcPicture.reset();  // the old picture leaves its DC before it is replaced
    m_bmpPicture.reset(::CreateCompatibleBitmap(screen, m_nWidth, m_nHeight));
    m_dcPicture.reset(screen, m_bmpPicture);

    gdi::Bitmap marksBitmap(::CreateCompatibleBitmap(m_dcPicture, m_nWidth, m_nHeight));
    gdi::MemoryDC marks(m_dcPicture, marksBitmap);
    DrawMarkImage(marks, owner.m_pLeftPlane);
    CopyLeftPicture(screen, owner);
    BlendOver(marks);
}

// The MarkImage (bottom-up bytes, 0 marked, 255 not) as an 8-bit grey DIB,
// its rows padded to the DIB's four-byte stride where they are not already.
void COverlayWnd::DrawMarkImage(HDC target, const BYTE* plane) const
{
    if (plane == nullptr) {
        return;
    }
    struct GrayBitmapInfo {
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
    std::vector<BYTE> repacked;
    if (stride != m_nWidth) {
        repacked.assign(static_cast<size_t>(stride) * m_nHeight, 0);
        for (int r = 0; r < m_nHeight; ++r) {
            std::memcpy(&repacked[static_cast<size_t>(r) * stride], plane + static_cast<size_t>(r) * m_nWidth,
                        m_nWidth);
        }
        plane = repacked.data();
    }
    const int oldMode = ::SetStretchBltMode(target, COLORONCOLOR);
    ::StretchDIBits(target, 0, 0, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight, plane,
                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(target, oldMode);
}

// The left picture as the screen shows it now.
void COverlayWnd::CopyLeftPicture(HDC screen, const CAssistDlg& owner)
{
    const PixelPoint picture = LeftPictureOrigin(ToPixelRect(owner.m_rcGame), owner.m_layout);
    ::BitBlt(m_dcPicture, 0, 0, m_nWidth, m_nHeight, screen, picture.x, picture.y, SRCCOPY);
}

// The marks over the picture at the overlay's constant alpha.
void COverlayWnd::BlendOver(HDC marks)
{
    BLENDFUNCTION blend{AC_SRC_OVER, 0, kOverlayAlpha, 0};
    ::AlphaBlend(m_dcPicture, 0, 0, m_nWidth, m_nHeight, marks, 0, 0, m_nWidth, m_nHeight, blend);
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
    const PixelPoint picture = LeftPictureOrigin(ToPixelRect(m_rcLastGame), l);
    ::MoveWindow(m_hWnd, picture.x, picture.y, l.width, l.height, TRUE);
}

void COverlayWnd::OnLButtonDown(UINT, POINT)
{
    m_bButtonDown = 1;
    Default();
}

// The dialog class asks for double clicks, so the second press of two
// quick ones at one place comes as this message: a press like the first,
// passed on like it.
void COverlayWnd::OnLButtonDblClk(UINT flags, POINT point)
{
    OnLButtonDown(flags, point);
}

void COverlayWnd::OnLButtonUp(UINT, POINT point)
{
    if (m_bButtonDown) {
        const PixelRect game = ToPixelRect(m_rcLastGame);
        const PixelPoint right = RightPictureOrigin(game, g_pAssistDlg->m_layout);
        const PixelPoint left = LeftPictureOrigin(game, g_pAssistDlg->m_layout);
        const POINT target{right.x + point.x, right.y + point.y};
        ClickAt(target);
        ::Sleep(5);
        ::SetCursorPos(left.x + point.x, left.y + point.y);
        m_bButtonDown = 0;
    }
    Default();
}
