// CColorLabel: a static text field of the main dialog drawn by itself: plain
// ground, one or more lines in its own colour, another colour while the
// pointer is over it, a tip next to the pointer, and an action on a click.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "controls/LabelTip.h"
#include "controls/TipItem.h"
#include "framework/GdiHandles.h"
#include "framework/Static.h"

class CColorLabel : public CStatic {
public:
    enum ClickAction {
        kOpenLink = 0,
        kSelectHintMode = 1,
        kSelectAutoMode = 2,
    };

    CColorLabel();

    void SetText(const std::string& text);
    void SetTextColor(COLORREF color);
    void SetNormalColor(COLORREF color) { m_crNormal = color; }
    void SetHoverColor(COLORREF color) { m_crHover = color; }
    void SetTextLeft(int x) { m_nLeft = x; }
    void SetClickAction(int action) { m_nClickAction = action; }
    void AddTipItem(const std::string& name, const std::string& value, int kind);
    void SetLinkUrl(const std::string& url) { m_strLink = url; }

    // Creates the tip if needed; shows it next to the pointer or hides it.
    void ShowTip(BOOL show, const TipItemList& items);

    CLabelTip* Tip() const { return m_pTip.get(); }

    // The rectangle its lines take when drawn, in client coordinates: from
    // where the first line starts to the widest line's end and the last
    // line's foot (empty for no text).
    RECT TextRect() const;

protected:
    void OnAttached() override;
    BOOL OnEraseBkgnd(HDC dc);
    void OnPaint();
    void OnMouseMove(UINT flags, POINT point);
    LRESULT OnMouseLeave();
    void OnLButtonDown(UINT flags, POINT point);

    DECLARE_MESSAGE_TABLE(CColorLabel)

private:
    // The font the control reports: the dialog's, never deleted here.
    gdi::FontRef DialogFont() const;
    void MakeOwnFont(bool noUnderline);

    TipItemList m_tipItems;
    int m_nClickAction = -1;
    std::unique_ptr<CLabelTip> m_pTip;  // made at the first hover; its window goes with it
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
