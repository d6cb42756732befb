// The main dialog's controls as a player sees them: pixels read back from the
// real windows while the pointer hovers, presses and leaves.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/AssistDlg.h"
#include "app/Resource.h"
#include "controls/ControlLayout.h"
#include "controls/LabelTip.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;

namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        MoveCursor(5, 1000);
        m_dlg = std::make_unique<CAssistDlg>();
        ASSERT_TRUE(m_dlg->Create(nullptr));
        ::SetWindowPos(*m_dlg, HWND_TOPMOST, 600, 100, 0, 0, SWP_NOSIZE);
        Settle(150);
    }
    void TearDown() override
    {
        m_dlg->DestroyWindow();
        m_dlg.reset();
        ::ReleaseCapture();
        PumpThreadMessages();
    }

    RECT ItemRect(int id) const { return WindowRect(m_dlg->GetDlgItem(id)); }

    ScreenImage Item(int id)
    {
        ::UpdateWindow(m_dlg->GetDlgItem(id));
        return CaptureScreen(ItemRect(id));
    }

    void HoverOver(int id)
    {
        const RECT r = ItemRect(id);
        MoveCursor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    std::unique_ptr<CAssistDlg> m_dlg;
};

TEST_F(Controls, ButtonFrameAtRestHoveredAndPressed)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    const RECT r = ItemRect(IDC_HIDE);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;

    ScreenImage rest = Item(IDC_HIDE);
    EXPECT_EQ(rest.At(0, 0), face);
    EXPECT_EQ(rest.At(w - 1, h - 1), face);

    HoverOver(IDC_HIDE);
    ASSERT_TRUE(WaitFor([&] { return m_dlg->m_btnHide.IsHovered(); }));
    ScreenImage hover;
    EXPECT_TRUE(WaitFor([&] {
        hover = Item(IDC_HIDE);
        return hover.At(0, 0) == light;
    }));
    EXPECT_EQ(hover.At(w - 1, h - 1), dark);
    EXPECT_EQ(hover.At(w - 1, 0), dark);  // the right column is wholly the second colour
    EXPECT_EQ(hover.At(0, h - 1), dark);  // and so is the bottom row

    // Pressed: sunken frame, and the icon moved one pixel right and down.
    ::SendMessageA(m_dlg->GetDlgItem(IDC_HIDE), BM_SETSTATE, TRUE, 0);
    ScreenImage pressed;
    EXPECT_TRUE(WaitFor([&] {
        pressed = Item(IDC_HIDE);
        return pressed.At(0, 0) == dark;
    }));
    EXPECT_EQ(pressed.At(w - 1, h - 1), light);
    int shifted = 0;
    int same = 0;
    for (int y = 4; y < h - 4; ++y) {
        for (int x = 4; x < 30; ++x) {
            if (hover.At(x, y) != face) {
                shifted += pressed.At(x + 1, y + 1) == hover.At(x, y);
                same += pressed.At(x, y) == hover.At(x, y);
            }
        }
    }
    EXPECT_GT(shifted, same);
    ::SendMessageA(m_dlg->GetDlgItem(IDC_HIDE), BM_SETSTATE, FALSE, 0);

    // Leaving ends the hover: no frame again.
    MoveCursor(5, 1000);
    EXPECT_TRUE(WaitFor([&] { return !m_dlg->m_btnHide.IsHovered(); }));
    EXPECT_TRUE(WaitFor([&] { return Item(IDC_HIDE).At(0, 0) == face; }));
}

TEST_F(Controls, GrayIdleIconAtRestColoredOnHover)
{
    ASSERT_EQ(m_dlg->m_btnHide.LoadIcons(IDI_HIDE, CIconButton::GrayIdleIcon), CIconButton::IconButtonOk);
    auto coloredPixels = [](const ScreenImage& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < 36 && x < image.width; ++x) {
                const COLORREF c = image.At(x, y);
                n += !(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
            }
        }
        return n;
    };
    ScreenImage rest;
    EXPECT_TRUE(WaitFor([&] {
        rest = Item(IDC_HIDE);
        return coloredPixels(rest) == 0;
    }));
    HoverOver(IDC_HIDE);
    EXPECT_TRUE(WaitFor([&] { return coloredPixels(Item(IDC_HIDE)) > 20; }));
}

TEST_F(Controls, DisabledButtonHasAnEmbossedCaption)
{
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    const ScreenImage enabled = Item(IDC_HIDE);
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    EXPECT_GT(enabled.Count(text), 10);

    ::EnableWindow(m_dlg->GetDlgItem(IDC_HIDE), FALSE);
    ScreenImage disabled;
    EXPECT_TRUE(WaitFor([&] {
        disabled = Item(IDC_HIDE);
        return disabled.Count(dark) > 10;
    }));
    EXPECT_GT(disabled.Count(light), 10);
    EXPECT_EQ(disabled.Count(text), 0);
    // Disabling moved the focus away from the button.
    EXPECT_NE(::GetFocus(), m_dlg->GetDlgItem(IDC_HIDE));
}

TEST_F(Controls, ButtonAnswersAsAnOrdinaryPushButton)
{
    HWND hide = m_dlg->GetDlgItem(IDC_HIDE);
    EXPECT_EQ(::GetWindowLongA(hide, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    EXPECT_TRUE(::SendMessageA(hide, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
    ::SendMessageA(hide, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(::GetWindowLongA(hide, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    EXPECT_TRUE(::SendMessageA(hide, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(m_dlg->m_btnHide.ShadeColor(6, 10, TRUE), CIconButton::IconButtonBadIndex);
    EXPECT_EQ(m_dlg->m_btnHide.ShadeColor(0, 300, TRUE), CIconButton::IconButtonBadParam);
    EXPECT_EQ(m_dlg->m_btnHide.ShadeColor(0, 0, TRUE), CIconButton::IconButtonOk);
    EXPECT_NE(m_dlg->m_btnHide.TooltipWindow(), nullptr);  // made by the first message pre-translated
}

TEST_F(Controls, LabelColorsNormalAndHovered)
{
    const COLORREF normal = RGB(162, 162, 162);
    const COLORREF hover = RGB(231, 193, 60);
    ScreenImage rest;
    EXPECT_TRUE(WaitFor([&] {
        rest = Item(IDC_TIP_HIDE);
        return rest.Count(normal) > 30;
    }));
    EXPECT_EQ(rest.Count(hover), 0);

    HoverOver(IDC_TIP_HIDE);
    ScreenImage hovered;
    EXPECT_TRUE(WaitFor([&] {
        hovered = Item(IDC_TIP_HIDE);
        return hovered.Count(hover) > 30;
    }));
    EXPECT_EQ(hovered.Count(normal), 0);

    MoveCursor(5, 1000);
    EXPECT_TRUE(WaitFor([&] { return Item(IDC_TIP_HIDE).Count(normal) > 30; }));
}

TEST_F(Controls, TipNextToThePointerWithItsSizeAndGround)
{
    const RECT label = ItemRect(IDC_LABEL_HINT);
    const POINT at{label.left + 4, label.top + 3};
    MoveCursor(at.x, at.y);
    CLabelTip* tip = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        tip = m_dlg->m_lblHintMode.Tip();
        return tip != nullptr && tip->IsWindowVisible();
    }));
    const RECT r = WindowRect(*tip);
    // Two items, empty values: widest name + 18 wide, two rows of text height + 4.
    // The column boundary is the widest name + 8, so the width is that + 10.
    EXPECT_EQ(r.bottom - r.top, 2 * tip->RowHeight());
    EXPECT_EQ(r.right - r.left, tip->ColumnX() + 10);
    // Placed from the pointer, then lifted above the label's bottom and moved
    // left of the pointer because it reaches past the label's right edge.
    const PixelRect expected = PlaceTip(at.x, at.y, r.right - r.left, r.bottom - r.top,
                                        {label.left, label.top, label.right, label.bottom});
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    const ScreenImage ground = CaptureScreen(r);
    EXPECT_EQ(ground.At(1, 1), CLabelTip::kGround);
    EXPECT_EQ(ground.At(ground.width - 2, ground.height - 2), CLabelTip::kGround);
    // The tip never takes the focus away.
    EXPECT_NE(::GetFocus(), static_cast<HWND>(*tip));

    MoveCursor(5, 1000);
    EXPECT_TRUE(WaitFor([&] { return !tip->IsWindowVisible(); }));
}

TEST_F(Controls, LabelWithoutItemsMakesItsTipButNeverShowsIt)
{
    HoverOver(IDC_TIP_EXIT);
    CLabelTip* tip = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tip = m_dlg->m_lblExitTip.Tip()) != nullptr; }));
    Settle(150);
    EXPECT_FALSE(tip->IsWindowVisible());
}

// Hover needs the pointer over the button with the left button up: a drag
// that enters does not highlight it, and a press that drags off clears the
// highlight at once and does not bring it back on return.
TEST_F(Controls, DraggingInOrOutDoesNotHighlight)
{
    const RECT hide = ItemRect(IDC_HIDE);
    const RECT dialog = WindowRect(*m_dlg);
    const POINT on{(hide.left + hide.right) / 2, (hide.top + hide.bottom) / 2};
    const POINT off{dialog.right - 10, (hide.top + hide.bottom) / 2};  // the dialog's own ground

    MoveCursor(off.x, off.y);
    Settle(100);
    PressLeft(off.x, off.y);
    MoveCursor(on.x, on.y);
    Settle(200);
    EXPECT_FALSE(m_dlg->m_btnHide.IsHovered()) << "a drag coming in highlighted the button";
    ReleaseLeft(on.x, on.y);
    MoveCursor(on.x + 1, on.y);
    EXPECT_TRUE(WaitFor([&] { return m_dlg->m_btnHide.IsHovered() != FALSE; }));

    PressLeft(on.x + 1, on.y);
    Settle(100);
    MoveCursor(off.x, off.y);
    EXPECT_TRUE(WaitFor([&] { return !m_dlg->m_btnHide.IsHovered(); })) << "dragging off kept the highlight";
    MoveCursor(on.x, on.y);
    Settle(200);
    EXPECT_FALSE(m_dlg->m_btnHide.IsHovered()) << "dragging back highlighted the button";
    MoveCursor(off.x, off.y);
    ReleaseLeft(off.x, off.y);
    Settle(100);
}

// Every way out of the hover state besides moving away: the leave
// notification, losing the focus, a cancel-mode request, deactivation and
// being disabled.
TEST_F(Controls, EveryWayOfLeavingHover)
{
    HWND hide = m_dlg->GetDlgItem(IDC_HIDE);
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"WM_MOUSELEAVE", [&] { ::SendMessageA(hide, WM_MOUSELEAVE, 0, 0); }},
        {"WM_KILLFOCUS", [&] { ::SendMessageA(hide, WM_KILLFOCUS, 0, 0); }},
        {"WM_CANCELMODE", [&] { ::SendMessageA(hide, WM_CANCELMODE, 0, 0); }},
        {"WM_ACTIVATE inactive", [&] { ::SendMessageA(hide, WM_ACTIVATE, WA_INACTIVE, 0); }},
        {"disabled", [&] { ::EnableWindow(hide, FALSE); }},
    };
    for (const Way& way : ways) {
        ::EnableWindow(hide, TRUE);
        MoveCursor(5, 1000);
        WaitFor([&] { return !m_dlg->m_btnHide.IsHovered(); });
        HoverOver(IDC_HIDE);
        ASSERT_TRUE(WaitFor([&] { return m_dlg->m_btnHide.IsHovered() != FALSE; })) << way.name;
        way.leave();
        EXPECT_FALSE(m_dlg->m_btnHide.IsHovered()) << way.name;
    }
    ::EnableWindow(hide, TRUE);
}

// A double click is two clicks: the download button opens its page twice.
TEST_F(Controls, DoubleClickActsAsTwoClicks)
{
    const std::string urls = OpenedUrlLog();
    ASSERT_FALSE(urls.empty()) << "run under ./run.sh test";
    auto pages = [&] {
        const std::string log = ReadTextFile(urls);
        int n = 0;
        for (size_t at = log.find("dunmarrow"); at != std::string::npos; at = log.find("dunmarrow", at + 1)) {
            ++n;
        }
        return n;
    };
    const int before = pages();
    const RECT r = ItemRect(IDC_DOWNLOAD_DUNMARROW);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    MoveCursor(x, y);
    WaitFor([&] { return m_dlg->m_btnDunmarrow.IsHovered() != FALSE; });
    Click(x, y);
    Click(x, y);
    EXPECT_TRUE(WaitFor([&] { return pages() == before + 2; }));
}

// A button made from a check box keeps a check state of its own; the main
// dialog's push buttons ignore one.
TEST_F(Controls, CheckBoxModeKeepsItsState)
{
    HWND box = ::CreateWindowExA(0, "BUTTON", "Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 2, 2, 60, 20,
                                 *m_dlg, reinterpret_cast<HMENU>(4321), nullptr, nullptr);
    CIconButton check;
    ASSERT_TRUE(check.Attach(box));
    EXPECT_EQ(::GetWindowLongA(box, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    EXPECT_EQ(::SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ::SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(::SendMessageA(box, BM_GETCHECK, 0, 0), 1);
    ::SendMessageA(box, BM_CLICK, 0, 0);  // a click toggles it
    EXPECT_EQ(::SendMessageA(box, BM_GETCHECK, 0, 0), 0);
    check.Detach();
    ::DestroyWindow(box);

    HWND push = m_dlg->GetDlgItem(IDC_HIDE);
    ::SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(::SendMessageA(push, BM_GETCHECK, 0, 0), 0);
}

}  // namespace
