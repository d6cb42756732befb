#include "practice/BoardDlg.h"

#include <cstdio>
#include <string>

#include "analysis/PictureExtraction.h"
#include "framework/GdiHandles.h"
#include "practice/BoardResource.h"

namespace {

std::vector<uint8_t> PaddedRows(const std::vector<uint8_t>& bgr, int width, int height)
{
    const size_t stride = static_cast<size_t>(DibStride(width, 24));
    std::vector<uint8_t> rows(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        std::copy(bgr.begin() + static_cast<size_t>(y) * width * 3,
                  bgr.begin() + static_cast<size_t>(y + 1) * width * 3,
                  rows.begin() + static_cast<size_t>(y) * stride);
    }
    return rows;
}

}  // namespace

BEGIN_MESSAGE_TABLE(CBoardDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SIZE()
    ON_COMMAND(IDC_NEXT_PAIR, OnNextPair)
    ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_TABLE()

CBoardDlg::CBoardDlg(const BoardOptions& options) : CDialog(IDD_BOARD, nullptr), m_options(options) {}

void CBoardDlg::LoadScene(int index)
{
    m_nSceneIndex = index;
    m_scene = MakeScene(index, m_options.differences);
    m_progress = BoardProgress(&m_scene);
    m_leftRows = PaddedRows(m_scene.left, m_scene.width, m_scene.height);
    m_rightRows = PaddedRows(m_scene.right, m_scene.width, m_scene.height);
    Invalidate(TRUE);
}

BOOL CBoardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadScene(m_options.scene);
    ::MoveWindow(m_hWnd, m_options.x, m_options.y, m_options.width, m_options.height, TRUE);
    PlaceNextPairButton();
    if (m_options.minimized) {
        ::PostMessageA(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    return FALSE;  // the board keeps no keyboard focus on a control
}

// The next-pair button sits in the band below the right picture, which is
// anchored to the window's bottom: it moves with every change of size.
void CBoardDlg::PlaceNextPairButton()
{
    const POINT right = PictureOrigin(true);
    ::MoveWindow(GetDlgItem(IDC_NEXT_PAIR), right.x + kGameLayout.width - 90,
                 right.y + kGameLayout.height + 40, 90, 26, TRUE);
}

// Called when the window changes size: the pictures follow its bottom edge,
// so everything is laid out and painted again.
void CBoardDlg::OnSize(UINT, int, int)
{
    PlaceNextPairButton();
    Invalidate(TRUE);
}

void CBoardDlg::OnOK()
{
    OnNextPair();
}

// Closed by its close button, Escape or the system menu: a test that did not
// close the board itself learns from the log what did (the pointer's place
// for the closing message, and whether Escape was down).
void CBoardDlg::OnCancel()
{
    if (!m_options.clickLog.empty()) {
        if (FILE* f = std::fopen((m_options.clickLog + ".closed").c_str(), "a")) {
            const DWORD at = ::GetMessagePos();
            std::fprintf(f, "pointer at (%d, %d)%s\n", static_cast<short>(LOWORD(at)),
                         static_cast<short>(HIWORD(at)), ::GetKeyState(VK_ESCAPE) < 0 ? ", Escape down" : "");
            std::fclose(f);
        }
    }
    CDialog::OnCancel();
}

void CBoardDlg::OnNextPair()
{
    LoadScene(m_nSceneIndex + 1);
}

POINT CBoardDlg::PictureOrigin(bool right) const
{
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    POINT client{0, 0};
    ::ClientToScreen(m_hWnd, &client);
    const int height = window.bottom - window.top;
    const PictureLayout& l = kGameLayout;
    const int windowX = right ? RightPictureColumn(l) : l.leftOffset;
    const int windowY = height - l.bottomOffset - l.height;
    return POINT{windowX - (client.x - window.left), windowY - (client.y - window.top)};
}

BOOL CBoardDlg::OnEraseBkgnd(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    gdi::Brush ground(::CreateSolidBrush(RGB(214, 206, 186)));
    ::FillRect(dc, &client, ground);
    return TRUE;
}

void CBoardDlg::OnPaint()
{
    gdi::PaintDC dc(m_hWnd);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_scene.width;
    info.bmiHeader.biHeight = -m_scene.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    for (bool right : {false, true}) {
        const POINT at = PictureOrigin(right);
        ::SetDIBitsToDevice(dc, at.x, at.y, m_scene.width, m_scene.height, 0, 0, 0, m_scene.height,
                            (right ? m_rightRows : m_leftRows).data(), &info, DIB_RGB_COLORS);
    }

    // Found differences are circled on both pictures, outside the picture
    // pixels the assistant compares only where a circle crosses them.
    gdi::Pen pen(::CreatePen(PS_SOLID, 2, RGB(220, 30, 30)));
    gdi::SelectGuard selectPen(dc, pen);
    gdi::SelectGuard selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    for (int index : m_progress.Found()) {
        const SceneDifference& d = m_scene.differences[static_cast<size_t>(index)];
        for (bool right : {false, true}) {
            const POINT at = PictureOrigin(right);
            const int r = 6 + (d.w > d.h ? d.w : d.h) / 2;
            const int cx = at.x + d.x + d.w / 2;
            const int cy = at.y + d.y + d.h / 2;
            ::Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
        }
    }

    const POINT left = PictureOrigin(false);
    const std::string count = "找到 " + m_progress.CountText();
    const std::string pair = "第 " + std::to_string(m_nSceneIndex % SceneCount() + 1) + " 组";
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(40, 40, 40));
    gdi::SelectGuard font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::TextOutA(dc, left.x, left.y + kGameLayout.height + 46, count.c_str(), static_cast<int>(count.size()));
    ::TextOutA(dc, left.x + 120, left.y + kGameLayout.height + 46, pair.c_str(),
               static_cast<int>(pair.size()));
}

LRESULT CBoardDlg::OnMouseActivate(WPARAM, LPARAM)
{
    // A click does not bring the board forward. Without a window manager,
    // Wine would otherwise raise it above the assistant's topmost overlay on
    // the screen; the game under Windows keeps the overlay above it anyway.
    return MA_NOACTIVATE;
}

void CBoardDlg::LogClick(POINT screen) const
{
    if (m_options.clickLog.empty()) {
        return;
    }
    if (FILE* f = std::fopen(m_options.clickLog.c_str(), "a")) {
        std::fprintf(f, "%ld %ld\n", static_cast<long>(screen.x), static_cast<long>(screen.y));
        std::fclose(f);
    }
}

void CBoardDlg::OnLButtonDblClk(UINT flags, POINT point)
{
    // A second press soon after one at the same place arrives as a double
    // click; for the game it is a click like any other.
    OnLButtonDown(flags, point);
}

void CBoardDlg::OnLButtonDown(UINT, POINT point)
{
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    LogClick(screen);
    for (bool right : {false, true}) {
        const POINT at = PictureOrigin(right);
        if (m_progress.Click(point.x - at.x, point.y - at.y)) {
            Invalidate(TRUE);
        }
    }
}
