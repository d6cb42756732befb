#include "controls/IconButton.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "controls/ControlLayout.h"
#include "framework/Application.h"
#include "framework/GdiHandles.h"
#include "framework/RectConversion.h"

namespace {

// The low bits of a button's style that say its type (BS_PUSHBUTTON,
// BS_DEFPUSHBUTTON, ..., BS_OWNERDRAW); the system's BS_TYPEMASK.
constexpr UINT kButtonTypeMask = 0x1F;

}  // namespace

BEGIN_MESSAGE_TABLE(CIconButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_KILLFOCUS()
    ON_WM_CANCELMODE()
    ON_WM_ACTIVATE()
    ON_WM_ENABLE()
    ON_WM_GETDLGCODE()
    ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
    ON_REFLECTED_CTLCOLOR(OnReflectedCtlColor)
    ON_REFLECTED_COMMAND(BN_CLICKED, OnReflectedClicked)
END_MESSAGE_TABLE()

CIconButton::CIconButton()
{
    ResetColors(FALSE);
}

CIconButton::~CIconButton()
{
    ReleaseImages();
}

void CIconButton::OnAttached()
{
    const LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    if (style & BS_CHECKBOX) {
        m_bCheckStyle = TRUE;
    }
    if ((style & kButtonTypeMask) == BS_DEFPUSHBUTTON) {
        m_bDefaultButton = TRUE;
    }
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(kButtonTypeMask)) | BS_OWNERDRAW);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CIconButton::Repaint()
{
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

// ---- set-up ----------------------------------------------------------------

int CIconButton::LoadIcons(UINT activeIconId, int idleIconId)
{
    HINSTANCE instance = CApplication::ResourceInstance();
    HICON active = static_cast<HICON>(
        ::LoadImageA(instance, MAKEINTRESOURCEA(LOWORD(activeIconId)), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    HICON idle = nullptr;
    if (idleIconId == GrayIdleIcon) {
        idle = reinterpret_cast<HICON>(static_cast<INT_PTR>(GrayIdleIcon));
    } else if (idleIconId != 0) {
        idle = static_cast<HICON>(
            ::LoadImageA(instance, MAKEINTRESOURCEA(LOWORD(idleIconId)), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    }
    return AssignIcons(active, idle);
}

int CIconButton::AssignIcons(HICON activeIcon, HICON idleIcon)
{
    ReleaseImages();
    if (activeIcon != nullptr) {
        if (!StoreIcon(activeIcon, &m_iconActive)) {
            ReleaseImages();
            return IconButtonBadIcon;
        }
        if (idleIcon != nullptr) {
            if (idleIcon == reinterpret_cast<HICON>(static_cast<INT_PTR>(GrayIdleIcon))) {
                idleIcon = MakeGrayIcon(activeIcon);
            }
            if (!StoreIcon(idleIcon, &m_iconIdle)) {
                ReleaseImages();
                return IconButtonBadIcon;
            }
        }
    }
    Repaint();
    return IconButtonOk;
}

bool CIconButton::StoreIcon(HICON icon, ImageSlot* slot)
{
    // The slot owns the icon from here on, even when its size cannot be read.
    slot->hIcon.reset(icon);
    gdi::IconInfo info;
    if (!info.Read(icon)) {
        return false;
    }
    // The size is twice the hotspot, as the icon was made centred.
    slot->cx = info.xHotspot() * 2;
    slot->cy = info.yHotspot() * 2;
    return true;
}

void CIconButton::ClearSlot(ImageSlot* slot)
{
    slot->hIcon.reset();
    slot->cx = 0;
    slot->cy = 0;
}

// Destroys both icons: the button owns them.
void CIconButton::ReleaseImages()
{
    ClearSlot(&m_iconActive);
    ClearSlot(&m_iconIdle);
}

HICON CIconButton::MakeGrayIcon(HICON icon)
{
    gdi::IconInfo info;
    if (!info.Read(icon)) {
        return nullptr;
    }
    gdi::WindowDC windowDc(m_hWnd);
    gdi::DeviceContext source(::CreateCompatibleDC(windowDc));
    gdi::DeviceContext target(::CreateCompatibleDC(windowDc));
    if (windowDc.get() == nullptr || !source || !target) {
        return nullptr;
    }
    BITMAP bm{};
    if (info.color() == nullptr || ::GetObject(info.color(), sizeof(bm), &bm) == 0) {
        return nullptr;
    }
    const int width = static_cast<int>(info.xHotspot() * 2);
    const int height = static_cast<int>(info.yHotspot() * 2);
    gdi::Bitmap gray(::CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr));
    if (!gray) {
        return nullptr;
    }
    {
        gdi::SelectGuard selectSource(source, info.color());
        gdi::SelectGuard selectTarget(target, gray);
        ::BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF c = ::GetPixel(target, x, y);
                if (c != 0) {
                    const int l =
                        static_cast<int>(0.587 * GetGValue(c) + 0.114 * GetBValue(c) + 0.299 * GetRValue(c));
                    ::SetPixel(target, x, y, RGB(l, l, l));
                }
            }
        }
    }
    ICONINFO grayInfo{};
    grayInfo.fIcon = TRUE;
    grayInfo.hbmMask = info.mask();
    grayInfo.hbmColor = gray;
    return ::CreateIconIndirect(&grayInfo);
}

int CIconButton::ShadeColor(BYTE colorIndex, short shade, BOOL repaint)
{
    if (colorIndex > 5) {
        return IconButtonBadIndex;
    }
    uint32_t color = m_clrTable[colorIndex];
    const int result = ShadeColorValue(colorIndex, shade, &color);
    if (result != IconButtonOk) {
        return result;
    }
    m_clrTable[colorIndex] = color;
    if (repaint) {
        Repaint();
    }
    return IconButtonOk;
}

int CIconButton::ResetColors(BOOL repaint)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    m_clrTable[ColorBackActive] = face;
    m_clrTable[ColorTextActive] = text;
    m_clrTable[ColorBackIdle] = face;
    m_clrTable[ColorTextIdle] = text;
    m_clrTable[ColorBackFocus] = face;
    m_clrTable[ColorTextFocus] = text;
    if (repaint) {
        Repaint();
    }
    return IconButtonOk;
}

int CIconButton::SetChecked(BOOL check, BOOL repaint)
{
    if (m_bCheckStyle) {
        m_bChecked = check != 0;
        if (repaint) {
            Repaint();
        }
    }
    return IconButtonOk;
}

// ---- tooltip -----------------------------------------------------------------

void CIconButton::EnsureTooltip()
{
    if (m_tipCtrl != nullptr || m_hWnd == nullptr) {
        return;
    }
    // A tooltip window that never shows anything: no tool is registered.
    m_tipCtrl = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, m_hWnd, nullptr, CApplication::ResourceInstance(), nullptr);
    if (m_tipCtrl != nullptr) {
        ::SendMessageA(m_tipCtrl, TTM_ACTIVATE, FALSE, 0);
        ::SendMessageA(m_tipCtrl, TTM_SETMAXTIPWIDTH, 0, 400);
    }
}

BOOL CIconButton::PreTranslateMessage(MSG* msg)
{
    EnsureTooltip();
    if (m_tipCtrl != nullptr && ::IsWindow(m_tipCtrl)) {
        ::SendMessageA(m_tipCtrl, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    }
    return CButton::PreTranslateMessage(msg);
}

// ---- messages ----------------------------------------------------------------

LRESULT CIconButton::DefWindowProcedure(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A double click acts as a second single click.
    if (msg == WM_LBUTTONDBLCLK) {
        msg = WM_LBUTTONDOWN;
    }
    return CButton::DefWindowProcedure(msg, wParam, lParam);
}

void CIconButton::OnMouseMove(UINT flags, POINT point)
{
    Default();
    if (m_hWnd == nullptr) {
        return;
    }
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    HWND under = ::WindowFromPoint(screen);
    if ((flags & MK_LBUTTON) && !m_bHover) {
        return;  // dragging into the button does not highlight it
    }
    if (under == m_hWnd) {
        if (!m_bHover) {
            m_bHover = TRUE;
            Repaint();
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
            ::_TrackMouseEvent(&track);
        }
    } else {
        LeaveHover();
    }
}

void CIconButton::LeaveHover()
{
    if (m_bHover) {
        m_bHover = FALSE;
        Repaint();
    }
}

LRESULT CIconButton::OnMouseLeave()
{
    LeaveHover();
    return 0;
}

void CIconButton::OnKillFocus(HWND)
{
    Default();
    LeaveHover();
}

void CIconButton::OnCancelMode()
{
    Default();
    LeaveHover();
}

void CIconButton::OnActivate(UINT state, HWND, BOOL)
{
    Default();
    if (state == WA_INACTIVE) {
        LeaveHover();
    }
}

void CIconButton::OnEnable(BOOL enable)
{
    Default();
    if (!enable && m_hWnd != nullptr) {
        HWND parent = ::GetParent(m_hWnd);
        HWND next = ::GetNextDlgTabItem(parent, m_hWnd, FALSE);
        ::SetFocus(next != nullptr ? next : parent);
        LeaveHover();
    }
}

UINT CIconButton::OnGetDlgCode()
{
    const UINT code = static_cast<UINT>(Default());
    return code | (m_bDefaultButton ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CIconButton::OnSetStyle(WPARAM style, LPARAM redraw)
{
    const UINT type = static_cast<UINT>(style) & kButtonTypeMask;
    if (type == BS_DEFPUSHBUTTON) {
        m_bDefaultButton = TRUE;
    } else if (type == BS_PUSHBUTTON) {
        m_bDefaultButton = FALSE;
    }
    // Stay owner-drawn whatever the dialog manager asks for.
    return DefWindowProcedure(BM_SETSTYLE, (style & ~static_cast<WPARAM>(kButtonTypeMask)) | BS_OWNERDRAW,
                              redraw);
}

LRESULT CIconButton::OnSetCheck(WPARAM state, LPARAM)
{
    SetChecked(state == BST_CHECKED || state == BST_INDETERMINATE, TRUE);
    return 0;
}

LRESULT CIconButton::OnGetCheck(WPARAM, LPARAM)
{
    return IsChecked();
}

HBRUSH CIconButton::OnReflectedCtlColor(HDC, UINT type)
{
    if (type != CTLCOLOR_BTN) {
        return nullptr;
    }
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CIconButton::OnReflectedClicked()
{
    ::SetFocus(m_hWnd);
    if (m_bCheckStyle) {
        m_bChecked = m_bChecked == 0 ? 1 : 0;
        Repaint();
    }
    return FALSE;  // the dialog's handler runs as well
}

// ---- drawing -----------------------------------------------------------------

DWORD CIconButton::DrawBackground(HDC dc, const RECT& rect)
{
    COLORREF face = m_clrTable[ColorBackIdle];
    if (m_bHover || m_bDown) {
        face = m_clrTable[ColorBackActive];
    } else if (m_bHasFocus) {
        face = m_clrTable[ColorBackFocus];
    }
    gdi::Brush brush(::CreateSolidBrush(face));
    ::FillRect(dc, &rect, brush);
    return 0;
}

DWORD CIconButton::DrawFrame(HDC dc, const RECT& rect)
{
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF first = m_bDown ? dark : light;
    const COLORREF second = m_bDown ? light : dark;
    gdi::Brush firstBrush(::CreateSolidBrush(first));
    gdi::Brush secondBrush(::CreateSolidBrush(second));
    const RECT top{rect.left, rect.top, rect.right - 1, rect.top + 1};
    const RECT left{rect.left, rect.top, rect.left + 1, rect.bottom - 1};
    const RECT right{rect.right - 1, rect.top, rect.right, rect.bottom};
    const RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
    ::FillRect(dc, &top, firstBrush);
    ::FillRect(dc, &left, firstBrush);
    ::FillRect(dc, &right, secondBrush);
    ::FillRect(dc, &bottom, secondBrush);
    return 0;
}

const CIconButton::ImageSlot* CIconButton::RestSlot() const
{
    if (m_iconActive.hIcon == nullptr) {
        return nullptr;
    }
    return m_iconIdle.hIcon != nullptr ? &m_iconIdle : &m_iconActive;
}

const CIconButton::ImageSlot* CIconButton::ShownSlot() const
{
    if (m_iconActive.hIcon == nullptr) {
        return nullptr;
    }
    const bool showActive = m_bCheckStyle ? m_bDown != 0 : (m_bDown || m_bHover);
    return (showActive || m_iconIdle.hIcon == nullptr) ? &m_iconActive : &m_iconIdle;
}

void CIconButton::PlaceCaption(HDC dc, const RECT& item, const ImageSlot* slot, bool pressed,
                               const std::string& caption, RECT* space, RECT* drawn) const
{
    *space = item;
    if (slot != nullptr && !caption.empty()) {
        space->left = PlaceIcon(ToPixelRect(item), slot->cx, slot->cy, true, pressed).textLeft;
    }
    if (pressed) {
        ::OffsetRect(space, 1, 1);
    }
    *drawn = *space;
    if (caption.empty()) {
        drawn->right = drawn->left;
        drawn->bottom = drawn->top;
        return;
    }
    ::DrawTextA(dc, caption.c_str(), -1, drawn, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    int32_t dx = 0;
    int32_t dy = 0;
    CenterOffset(ToPixelRect(*space), ToPixelRect(*drawn), &dx, &dy);
    ::OffsetRect(drawn, dx, dy);
}

void CIconButton::CaptionLayout(RECT* space, RECT* drawn) const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    gdi::WindowDC dc(m_hWnd);
    gdi::SelectGuard font(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
    PlaceCaption(dc, client, RestSlot(), false, WindowText(), space, drawn);
}

std::string CIconButton::WindowText() const
{
    const int length = ::GetWindowTextLengthA(m_hWnd);
    std::string caption(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        ::GetWindowTextA(m_hWnd, &caption[0], length + 1);
    }
    return caption;
}

void CIconButton::DrawIcon(HDC dc, const RECT& item, const ImageSlot& slot, bool pressed, bool hasCaption)
{
    const IconPlacement place = PlaceIcon(ToPixelRect(item), slot.cx, slot.cy, hasCaption, pressed);
    ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(slot.hIcon.get()), 0, place.image.left,
                 place.image.top, place.image.right - place.image.left, place.image.bottom - place.image.top,
                 DST_ICON | (m_bGrayed ? DSS_DISABLED : 0));
}

void CIconButton::DrawItem(const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    m_bDown =
        m_bCheckStyle ? ((item->itemState & ODS_SELECTED) || m_bChecked) : (item->itemState & ODS_SELECTED);
    m_bHasFocus = item->itemState & ODS_FOCUS;
    m_bGrayed = item->itemState & ODS_DISABLED;
    ::SetBkMode(dc, TRANSPARENT);

    const RECT& rc = item->rcItem;
    DrawBackground(dc, rc);
    if (m_bDown || m_bHover) {
        DrawFrame(dc, rc);
    }
    // A push button's icon and caption move with the press; a check
    // button's stay where they are.
    const bool pressed = !m_bCheckStyle && m_bDown;
    const ImageSlot* slot = ShownSlot();
    const std::string caption = WindowText();
    if (slot != nullptr) {
        DrawIcon(dc, rc, *slot, pressed, !caption.empty());
    }
    if (caption.empty()) {
        return;
    }
    RECT space{};
    RECT text{};
    PlaceCaption(dc, rc, slot, pressed, caption, &space, &text);
    ::SetBkMode(dc, TRANSPARENT);
    if (m_bGrayed) {
        ::OffsetRect(&text, 1, 1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        ::DrawTextA(dc, caption.c_str(), -1, &text, DT_WORDBREAK | DT_CENTER);
        ::OffsetRect(&text, -1, -1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
        ::DrawTextA(dc, caption.c_str(), -1, &text, DT_WORDBREAK | DT_CENTER);
    } else {
        ::SetTextColor(dc, (m_bHover || m_bDown) ? m_clrTable[ColorTextActive] : m_clrTable[ColorTextIdle]);
        ::DrawTextA(dc, caption.c_str(), -1, &text, DT_WORDBREAK | DT_CENTER);
    }
}
