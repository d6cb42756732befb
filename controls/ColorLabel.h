// CColorLabel: a static text field of the main dialog drawn by itself: plain
// ground, one or more lines in its own colour, another colour while the
// pointer is over it, a tip next to the pointer, and an action on a click.
#pragma once

#include <windows.h>

#include <string>

#include "controls/TipItem.h"
#include "framework/GdiHandles.h"
#include "framework/Static.h"

class CLabelTip;

class CColorLabel : public CStatic {
public:
    enum ClickAction {
        kOpenLink = 0,
        kSelectHintMode = 1,
        kSelectAutoMode = 2,
    };

    CColorLabel();
    ~CColorLabel() override;

    void SetText(const std::string& text);
    void SetTextColor(COLORREF colour);
    void SetNormalColor(COLORREF colour) { m_crNormal = colour; }
    void SetHoverColor(COLORREF colour) { m_crHover = colour; }
    void SetTextLeft(int x) { m_nLeft = x; }
    void SetClickAction(int action) { m_nClickAction = action; }
    void AddTipItem(const std::string& name, const std::string& value, int kind);
    void SetLinkUrl(const std::string& url) { m_strLink = url; }

    // Creates the tip if needed; shows it next to the pointer or hides it.
    void ShowTip(BOOL show, const TipItemList& items);

    const std::string& Text() const { return m_strText; }
    const std::string& Link() const { return m_strLink; }
    COLORREF TextColor() const { return m_crText; }
    CLabelTip* Tip() const { return m_pTip; }

protected:
    void OnAttached() override;
    BOOL OnEraseBkgnd(HDC dc);
    void OnPaint();
    void OnMouseMove(UINT flags, POINT point);
    LRESULT OnMouseLeave();
    void OnLButtonDown(UINT flags, POINT point);

    DECLARE_MESSAGE_TABLE(CColorLabel)

private:
    HFONT DialogFont() const;
    void MakeOwnFont(bool noUnderline);

    TipItemList m_tipItems;
    int m_nClickAction = -1;
    CLabelTip* m_pTip = nullptr;
    bool m_bUseDialogFont = true;
    int m_nTop = 3;
    int m_nLeft = 3;
    std::string m_strText;
    std::string m_strLink;
    gdi::Font m_fontOwn;
    COLORREF m_crBack;
    COLORREF m_crText;
    COLORREF m_crNormal = 0;
    COLORREF m_crHover = 0;
};
