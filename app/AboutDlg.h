// CAboutDlg: the About box, opened from the system menu and the About button.
#pragma once

#include "framework/Dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    // Text colour of an About box item by its id; CLR_INVALID keeps the default.
    static COLORREF ItemTextColor(int id);

protected:
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);

    DECLARE_MESSAGE_TABLE(CAboutDlg)
};
