#include "controls/ColorLabel.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "app/AssistDlg.h"
#include "controls/ControlLayout.h"
#include "framework/RectConversion.h"

BEGIN_MESSAGE_TABLE(CColorLabel, CStatic)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_TABLE()

CColorLabel::CColorLabel() : m_crBack(::GetSysColor(COLOR_BTNFACE)), m_crText(::GetSysColor(COLOR_WINDOWTEXT))
{
}

void CColorLabel::OnAttached()
{
    const int length = ::GetWindowTextLengthA(m_hWnd);
    m_strText.assign(static_cast<size_t>(length), '\0');
    if (length > 0) {
        ::GetWindowTextA(m_hWnd, &m_strText[0], length + 1);
    }
}

void CColorLabel::SetText(const std::string& text)
{
    m_strText = text;
}

void CColorLabel::SetTextColor(COLORREF color)
{
    m_crText = color;
    Invalidate(TRUE);
}

void CColorLabel::AddTipItem(const std::string& name, const std::string& value, int kind)
{
    m_tipItems.push_back(TipItem{name, value, kind});
}

gdi::FontRef CColorLabel::DialogFont() const
{
    return gdi::FontRef(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

void CColorLabel::MakeOwnFont(bool noUnderline)
{
    LOGFONTA lf{};
    ::GetObjectA(DialogFont(), sizeof(lf), &lf);
    if (noUnderline) {
        lf.lfUnderline = 0;
    }
    m_fontOwn.reset(::CreateFontIndirectA(&lf));
}

RECT CColorLabel::TextRect() const
{
    RECT taken{m_nLeft, m_nTop, m_nLeft, m_nTop};
    if (m_strText.empty()) {
        return taken;
    }
    gdi::WindowDC dc(m_hWnd);
    gdi::SelectGuard font(dc, m_bUseDialogFont ? static_cast<HFONT>(DialogFont()) : m_fontOwn.get());
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    const int32_t lineHeight = tm.tmHeight + tm.tmExternalLeading;
    for (const LabelLine& line : LabelLines(m_strText, m_nTop, lineHeight)) {
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, line.text.c_str(), static_cast<int>(line.text.size()), &extent);
        taken.right = std::max<LONG>(taken.right, m_nLeft + extent.cx);
        taken.bottom = line.y + tm.tmHeight;
    }
    return taken;
}

BOOL CColorLabel::OnEraseBkgnd(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    {
        gdi::Brush ground(::CreateSolidBrush(m_crBack));
        ::FillRect(dc, &client, ground);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_crText);
    gdi::SelectGuard font(dc, m_bUseDialogFont ? static_cast<HFONT>(DialogFont()) : m_fontOwn.get());
    gdi::Region clip(::CreateRectRgnIndirect(&client));
    gdi::ClipGuard clipped(dc, clip);
    if (!m_strText.empty()) {
        TEXTMETRICA tm{};
        ::GetTextMetricsA(dc, &tm);
        for (const LabelLine& line : LabelLines(m_strText, m_nTop, tm.tmHeight + tm.tmExternalLeading)) {
            ::TextOutA(dc, m_nLeft, line.y, line.text.c_str(), static_cast<int>(line.text.size()));
        }
    }
    return TRUE;
}

void CColorLabel::OnPaint()
{
    // Everything is drawn with the background; painting only validates.
    gdi::PaintDC validate(m_hWnd);
}

void CColorLabel::OnMouseMove(UINT, POINT)
{
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::_TrackMouseEvent(&track);
    SetTextColor(m_crHover);
    m_fontOwn.reset();
    ShowTip(TRUE, m_tipItems);
    MakeOwnFont(false);
    m_bUseDialogFont = false;
}

LRESULT CColorLabel::OnMouseLeave()
{
    ShowTip(FALSE, m_tipItems);
    SetTextColor(m_crNormal);
    MakeOwnFont(true);
    m_bUseDialogFont = false;
    Invalidate(TRUE);
    return 0;
}

void CColorLabel::OnLButtonDown(UINT, POINT)
{
    switch (m_nClickAction) {
    case kOpenLink:
        if (!m_strLink.empty()) {
            ::ShellExecuteA(nullptr, nullptr, m_strLink.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    case kSelectHintMode:
        if (g_pAssistDlg != nullptr) {
            g_pAssistDlg->SelectHintMode();
        }
        break;
    case kSelectAutoMode:
        if (g_pAssistDlg != nullptr) {
            g_pAssistDlg->SelectAutoMode();
        }
        break;
    default:
        break;
    }
}

void CColorLabel::ShowTip(BOOL show, const TipItemList& items)
{
    if (m_pTip == nullptr) {
        m_pTip = std::make_unique<CLabelTip>();
        // The focus stays where it is: a hidden popup could otherwise take it.
        HWND focus = ::GetFocus();
        m_pTip->Create(this);
        if (focus != nullptr && ::GetFocus() != focus) {
            ::SetFocus(focus);
        }
    }
    if (m_pTip->GetSafeHwnd() == nullptr) {
        return;
    }
    if (!show) {
        m_pTip->ShowWindow(SW_HIDE);
        return;
    }
    const SIZE size = m_pTip->MeasureItems(items);
    if (size.cx == 0) {
        return;
    }
    POINT p;
    ::GetCursorPos(&p);
    RECT label;
    ::GetWindowRect(m_hWnd, &label);
    const PixelRect tip = PlaceTip(p.x, p.y, size.cx, size.cy, ToPixelRect(label));
    ::SetWindowPos(*m_pTip, HWND_TOP, tip.left, tip.top, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    m_pTip->Redraw();
}
