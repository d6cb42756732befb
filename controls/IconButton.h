// CIconButton: the flat, owner-drawn push button of the main dialog. It shows
// an icon left of a centred, word-wrapped caption, raises a thin frame while
// hovered and sinks it while pressed, and otherwise behaves as a button: its
// clicks still reach the dialog as BN_CLICKED.
#pragma once

#include <windows.h>

#include <string>

#include "controls/ControlLayout.h"
#include "framework/Button.h"
#include "framework/GdiHandles.h"

class CIconButton : public CButton {
public:
    enum ColorIndex : BYTE {
        ColorBackActive = 0,
        ColorTextActive = 1,
        ColorBackIdle = 2,
        ColorTextIdle = 3,
        ColorBackFocus = 4,
        ColorTextFocus = 5,
    };
    // The setters' results (controls/ControlLayout.h), also as CIconButton::IconButtonOk, ...
    using Result = IconButtonResult;
    static constexpr Result IconButtonOk = ::IconButtonOk;
    static constexpr Result IconButtonBadIcon = ::IconButtonBadIcon;
    static constexpr Result IconButtonBadIndex = ::IconButtonBadIndex;
    static constexpr Result IconButtonBadParam = ::IconButtonBadParam;
    // Idle icon id that asks for a gray copy of the active icon.
    static constexpr int GrayIdleIcon = -2;

    CIconButton();
    ~CIconButton() override;

    int LoadIcons(UINT activeIconId, int idleIconId);
    int AssignIcons(HICON activeIcon, HICON idleIcon);
    // Where the caption goes at rest (right of the icon, if any) and the
    // rectangle its words take there, wrapped and centred as drawn, in
    // client coordinates.
    void CaptionLayout(RECT* space, RECT* drawn) const;
    int ShadeColor(BYTE colorIndex, short shade, BOOL repaint);
    int ResetColors(BOOL repaint);
    int SetChecked(BOOL check, BOOL repaint);
    BOOL IsChecked() const { return m_bChecked; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // For tests and derived classes: the current state.
    BOOL IsHovered() const { return m_bHover; }
    HWND TooltipWindow() const { return m_tipCtrl; }

protected:
    void OnAttached() override;
    LRESULT DefWindowProcedure(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(const DRAWITEMSTRUCT* item) override;

    // Fills `rect` with the face colour.
    virtual DWORD DrawBackground(HDC dc, const RECT& rect);
    // The one-pixel frame: raised, or sunken while pressed.
    virtual DWORD DrawFrame(HDC dc, const RECT& rect);

    void OnMouseMove(UINT flags, POINT point);
    LRESULT OnMouseLeave();
    void OnKillFocus(HWND newFocus);
    void OnCancelMode();
    void OnActivate(UINT state, HWND other, BOOL minimized);
    void OnEnable(BOOL enable);
    UINT OnGetDlgCode();
    LRESULT OnSetStyle(WPARAM style, LPARAM redraw);
    LRESULT OnSetCheck(WPARAM state, LPARAM);
    LRESULT OnGetCheck(WPARAM, LPARAM);
    HBRUSH OnReflectedCtlColor(HDC dc, UINT type);
    BOOL OnReflectedClicked();

    DECLARE_MESSAGE_TABLE(CIconButton)

private:
    struct ImageSlot {
        gdi::Icon hIcon;  // owned by the button
        DWORD cx = 0;
        DWORD cy = 0;
    };

    void EnsureTooltip();
    static bool StoreIcon(HICON icon, ImageSlot* slot);
    static void ClearSlot(ImageSlot* slot);
    void ReleaseImages();
    HICON MakeGrayIcon(HICON icon);
    void LeaveHover();
    void Repaint();
    // The icon the button shows now (pressed or hovered: the active one),
    // and the one it shows at rest; null without icons.
    const ImageSlot* ShownSlot() const;
    const ImageSlot* RestSlot() const;
    void DrawIcon(HDC dc, const RECT& item, const ImageSlot& slot, bool pressed, bool hasCaption);
    std::string WindowText() const;
    // Where `caption` goes in `item` with `slot`'s icon beside it (one pixel
    // down and right while pressed) and the rectangle its words take there,
    // wrapped and centred, measured with the font selected into `dc`.
    void PlaceCaption(HDC dc, const RECT& item, const ImageSlot* slot, bool pressed,
                      const std::string& caption, RECT* space, RECT* drawn) const;

    BOOL m_bHover = FALSE;
    BOOL m_bDown = FALSE;
    BOOL m_bHasFocus = FALSE;
    BOOL m_bGrayed = FALSE;
    BOOL m_bDefaultButton = FALSE;
    BOOL m_bCheckStyle = FALSE;
    COLORREF m_clrTable[6];
    HWND m_tipCtrl = nullptr;  // owned by the button's window, destroyed with it
    BOOL m_bChecked = FALSE;
    ImageSlot m_iconActive;
    ImageSlot m_iconIdle;
};
