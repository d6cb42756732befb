#include "controls/LabelTip.h"

#include <vector>

#include "controls/ControlLayout.h"
#include "controls/LabelTipResource.h"

BEGIN_MESSAGE_TABLE(CLabelTip, CDialog)
    ON_WM_PAINT()
    ON_WM_HELPINFO()
END_MESSAGE_TABLE()

CLabelTip::CLabelTip() : CDialog(IDD_LABEL_TIP, nullptr) {}

BOOL CLabelTip::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_fontTip.reset(::CreateFontA(15, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Times New Roman"));
    m_nColumnX = 0;
    m_nRowHeight = 0;
    const LONG_PTR ex = ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, ex ^ WS_EX_LAYERED);

    // Looked up at run time: systems without layered windows keep an opaque tip.
    using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    HMODULE user = ::LoadLibraryA("User32.DLL");
    if (user != nullptr) {
        auto setLayered = reinterpret_cast<SetLayeredFn>(
            reinterpret_cast<void*>(::GetProcAddress(user, "SetLayeredWindowAttributes")));
        if (setLayered != nullptr) {
            setLayered(m_hWnd, 0, 200, LWA_ALPHA);
        }
        ::FreeLibrary(user);
    }
    return TRUE;
}

SIZE CLabelTip::MeasureItems(const TipItemList& items)
{
    m_items = items;
    if (m_items.empty()) {
        return SIZE{0, 0};
    }
    gdi::WindowDC dc(m_hWnd);
    gdi::SelectGuard font(dc, m_fontTip);
    std::vector<TipExtent> extents;
    int32_t height = 0;
    for (const TipItem& item : m_items) {
        SIZE name{};
        ::GetTextExtentPoint32A(dc, item.strName.c_str(), static_cast<int>(item.strName.size()), &name);
        height = name.cy;
        SIZE value{};
        if (item.nKind != -1 && !item.strValue.empty()) {
            ::GetTextExtentPoint32A(dc, item.strValue.c_str(), static_cast<int>(item.strValue.size()),
                                    &value);
            height = value.cy;
        }
        extents.push_back({item.nKind, name.cx, value.cx});
    }
    const TipSize size = MeasureTip(extents, height);
    m_nColumnX = size.columnX;
    m_nRowHeight = size.rowHeight;
    return SIZE{size.width, size.height};
}

void CLabelTip::Draw(HDC target)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    gdi::Bitmap bitmap(::CreateCompatibleBitmap(target, client.right, client.bottom));
    gdi::MemoryDC memory(target, bitmap);
    ::SetBkColor(memory, kGround);
    ::ExtTextOutA(memory, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    {
        gdi::SelectGuard font(memory, m_fontTip);
        ::SetBkMode(memory, TRANSPARENT);
        for (size_t i = 0; i < m_items.size(); ++i) {
            const TipItem& item = m_items[i];
            const int y = static_cast<int>(i) * m_nRowHeight;
            const COLORREF previous = ::SetTextColor(memory, kNameColor);
            ::TextOutA(memory, 4, y + 4, item.strName.c_str(), static_cast<int>(item.strName.size()));
            if (item.nKind != -1) {
                ::SetTextColor(memory, kValueColor);
                ::TextOutA(memory, m_nColumnX + 8, y + 4, item.strValue.c_str(),
                           static_cast<int>(item.strValue.size()));
            }
            ::SetTextColor(memory, previous);
        }
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
}

void CLabelTip::Redraw()
{
    gdi::WindowDC dc(m_hWnd);
    Draw(dc);
}

void CLabelTip::OnPaint()
{
    gdi::PaintDC dc(m_hWnd);
    Draw(dc);
}

BOOL CLabelTip::PreTranslateMessage(MSG* msg)
{
    // The pointer over the tip itself hides it, so it never stands in the way.
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == m_hWnd) {
        ShowWindow(SW_HIDE);
    }
    return CDialog::PreTranslateMessage(msg);
}
