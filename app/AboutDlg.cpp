#include "app/AboutDlg.h"

#include "app/Resource.h"

BEGIN_MESSAGE_TABLE(CAboutDlg, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_TABLE()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

COLORREF CAboutDlg::ItemTextColor(int id)
{
    switch (id) {
    case IDC_ABOUT_LINE2:
        return RGB(231, 193, 60);
    case IDC_ABOUT_TITLE:
        return RGB(43, 162, 222);
    case IDC_ABOUT_LINE1:
        return RGB(201, 151, 136);
    case IDC_ABOUT_LINE3:
        return RGB(86, 100, 162);
    default:
        return CLR_INVALID;
    }
}

HBRUSH CAboutDlg::OnCtlColor(HDC dc, HWND control, UINT)
{
    // The dialog's own brush, returned unchanged: only the text colour differs.
    HBRUSH brush = reinterpret_cast<HBRUSH>(Default());
    const COLORREF color = ItemTextColor(::GetDlgCtrlID(control));
    if (color != CLR_INVALID) {
        ::SetTextColor(dc, color);
    }
    return brush;
}
