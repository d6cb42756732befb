// The main dialog and the About box at the display scale this Wine prefix is
// set to (its LogPixels; tests/scripts/display-scale-test.sh runs this at
// 120, 144 and 192 DPI): every text a player reads fits inside its control,
// measured with the font and the wrapping the control draws it with. (The
// mode radios show only their circle; their placeholder text is not read.)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/AssistDlg.h"
#include "app/Resource.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;

namespace {

int ScreenDpi()
{
    gdi::WindowDC screen(nullptr);
    return ::GetDeviceCaps(screen, LOGPIXELSY);
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

std::string Text(HWND control)
{
    char text[256] = {};
    ::GetWindowTextA(control, text, sizeof(text));
    return text;
}

// The rectangle a standard control's text takes, drawn as the system draws
// it: a static wraps at words within its width, a push button's caption is
// one line centred inside its edges.
void StandardTextLayout(HWND control, RECT* space, RECT* needed)
{
    ::GetClientRect(control, space);
    char className[32] = {};
    ::GetClassNameA(control, className, sizeof(className));
    const LONG style = ::GetWindowLongA(control, GWL_STYLE);
    const bool button = ::lstrcmpiA(className, "Button") == 0;
    UINT format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) && !button ? DT_NOPREFIX : 0);
    if (button) {
        const int edgeX = ::GetSystemMetrics(SM_CXEDGE) + 1;
        const int edgeY = ::GetSystemMetrics(SM_CYEDGE) + 1;
        ::InflateRect(space, -edgeX, -edgeY);
        format |= DT_SINGLELINE;
    } else {
        format |= DT_WORDBREAK;
    }
    *needed = *space;
    const std::string text = Text(control);
    gdi::WindowDC dc(control);
    gdi::SelectGuard font(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(control, WM_GETFONT, 0, 0)));
    ::DrawTextA(dc, text.c_str(), -1, needed, format);
}

class DisplayScale : public ::testing::Test {
protected:
    void ExpectFits(const char* what, int id, const RECT& space, const RECT& needed)
    {
        EXPECT_TRUE(Inside(needed, space))
            << what << " (control " << id << ") at " << ScreenDpi() << " DPI: its text takes "
            << Describe(needed) << ", the control gives " << Describe(space);
        std::printf("  %-28s %4d: text %-22s in %s\n", what, id, Describe(needed).c_str(),
                    Describe(space).c_str());
    }
};

TEST_F(DisplayScale, TheProgramSeesTheScaleOfItsPrefix)
{
    char expected[16] = {};
    const int dpi = ScreenDpi();
    std::printf("screen: %d DPI, caption %d px, dialog base units %ld\n", dpi,
                ::GetSystemMetrics(SM_CYCAPTION), static_cast<long>(::GetDialogBaseUnits()));
    if (::GetEnvironmentVariableA("VELLARO_EXPECT_DPI", expected, sizeof(expected)) > 0) {
        EXPECT_EQ(dpi, std::atoi(expected)) << "the prefix's LogPixels did not take";
    }
}

TEST_F(DisplayScale, MainDialogTextsFitTheirControls)
{
    auto dlg = std::make_unique<CAssistDlg>();
    ASSERT_TRUE(dlg->Create(nullptr));
    Settle(100);
    const struct {
        const char* name;
        int id;
        CColorLabel* label;
    } labels[] = {
        {"hint mode label", IDC_LABEL_HINT, &dlg->m_lblHintMode},
        {"automatic mode label", IDC_LABEL_AUTO, &dlg->m_lblAutoMode},
        {"analyse tip", IDC_TIP_ANALYSE, &dlg->m_lblAnalyseTip},
        {"hide tip", IDC_TIP_HIDE, &dlg->m_lblHideTip},
        {"exit tip", IDC_TIP_EXIT, &dlg->m_lblExitTip},
        {"help link", IDC_LINK_HELP, &dlg->m_lblHelp},
        {"blog link", IDC_LINK_BLOG, &dlg->m_lblBlog},
    };
    for (const auto& l : labels) {
        RECT client{};
        ::GetClientRect(dlg->GetDlgItem(l.id), &client);
        ExpectFits(l.name, l.id, client, l.label->TextRect());
    }
    const struct {
        const char* name;
        int id;
        CIconButton* button;
    } buttons[] = {
        {"analyse button", IDOK, &dlg->m_btnAnalyse},
        {"hide button", IDC_HIDE, &dlg->m_btnHide},
        {"exit button", IDCANCEL, &dlg->m_btnExit},
        {"about button", IDC_ABOUT, &dlg->m_btnAbout},
        {"Dunmarrow download button", IDC_DOWNLOAD_DUNMARROW, &dlg->m_btnDunmarrow},
        {"Kestile download button", IDC_DOWNLOAD_KESTILE, &dlg->m_btnKestile},
    };
    // A caption is centred right of the icon; it must stay inside the button.
    for (const auto& b : buttons) {
        RECT space{};
        RECT drawn{};
        b.button->CaptionLayout(&space, &drawn);
        RECT client{};
        ::GetClientRect(dlg->GetDlgItem(b.id), &client);
        ExpectFits(b.name, b.id, client, drawn);
    }
    dlg->DestroyWindow();
}

TEST_F(DisplayScale, AboutBoxTextsFitTheirControls)
{
    CAboutDlg about;
    ASSERT_TRUE(about.Create(nullptr));
    Settle(100);
    const struct {
        const char* name;
        int id;
    } items[] = {
        {"About title", IDC_ABOUT_TITLE},  {"About line 1", IDC_ABOUT_LINE1},
        {"About line 2", IDC_ABOUT_LINE2}, {"About line 3", IDC_ABOUT_LINE3},
        {"About OK button", IDOK},
    };
    for (const auto& item : items) {
        RECT space{};
        RECT needed{};
        StandardTextLayout(about.GetDlgItem(item.id), &space, &needed);
        ExpectFits(item.name, item.id, space, needed);
    }
    about.DestroyWindow();
}

}  // namespace
