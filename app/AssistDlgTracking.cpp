// Finding and following the game window, and the caption animation that
// reports it: operations of CAssistDlg.
#include <string>

#include "app/AssistDlg.h"
#include "app/GameWindowMatch.h"
#include "app/Resource.h"
#include "app/StatusCaption.h"
#include "framework/RectConversion.h"

int s_nStatusTick = 0;

BOOL CALLBACK CAssistDlg::EnumGameWindowsProc(HWND hwnd, LPARAM)
{
    CAssistDlg* dlg = g_pAssistDlg;
    TopLevelWindowInfo info;
    info.hasOwner = ::GetWindowLongPtrA(hwnd, GWLP_HWNDPARENT) != 0;
    info.visible = (::GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (info.hasOwner || !info.visible) {
        return TRUE;
    }
    char text[256] = {};
    char className[256] = {};
    ::GetWindowTextA(hwnd, text, sizeof(text));
    ::GetClassNameA(hwnd, className, sizeof(className));
    info.caption = text;
    info.className = className;
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    info.rect = ToPixelRect(rect);
    info.onMonitor = ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;

    switch (ClassifyTopLevelWindow(info)) {
    case WindowMatch::kSelbrin:
        dlg->m_hSelbrinWnd = hwnd;
        return FALSE;
    case WindowMatch::kGame:
        dlg->m_hGameWnd = hwnd;
        dlg->m_rcGame = rect;
        dlg->MoveBesideGame();
        return TRUE;
    case WindowMatch::kNotGame:
        break;
    }
    return TRUE;
}

void CAssistDlg::MoveBesideGame()
{
    const PixelRect place = PlaceBesideGame(ToPixelRect(m_rcGame), ToPixelRect(m_rcSelf));
    ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

void CAssistDlg::OnTimer(UINT_PTR id)
{
    if (id != IDT_TRACK) {
        Default();
        return;
    }
    if (::IsWindow(m_hGameWnd)) {
        if (const char* caption = StatusCaption(&s_nStatusTick, true)) {
            ::SetWindowTextA(m_hWnd, caption);
        }
        RECT r{};
        ::GetWindowRect(m_hGameWnd, &r);
        if (!::EqualRect(&r, &m_rcGame)) {
            m_rcGame = r;
            MoveBesideGame();
        }
    } else {
        m_hGameWnd = nullptr;
        ::EnumWindows(EnumGameWindowsProc, 0);
        FreePlanes();
        if (const char* caption = StatusCaption(&s_nStatusTick, false)) {
            ::SetWindowTextA(m_hWnd, caption);
        }
    }
    ++s_nStatusTick;
}
