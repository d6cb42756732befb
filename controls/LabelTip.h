// CLabelTip: the small see-through popup a colour label shows next to the
// pointer, listing its tip items in one or two columns.
#pragma once

#include <windows.h>

#include "controls/TipItem.h"
#include "framework/Dialog.h"
#include "framework/GdiHandles.h"

class CLabelTip : public CDialog {
public:
    CLabelTip();

    // Copies the items and computes the column boundary, the line height and
    // the window size; (0, 0) for no items.
    SIZE MeasureItems(const TipItemList& items);
    // Draws the tip at once through a window DC.
    void Redraw();

    BOOL PreTranslateMessage(MSG* msg) override;

    int ColumnX() const { return m_nColumnX; }
    int RowHeight() const { return m_nRowHeight; }

    static constexpr COLORREF kGround = RGB(192, 192, 192);
    static constexpr COLORREF kNameColor = RGB(0, 10, 0);
    static constexpr COLORREF kValueColor = RGB(235, 44, 26);

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    BOOL OnHelpInfo(HELPINFO*) { return FALSE; }

    DECLARE_MESSAGE_TABLE(CLabelTip)

private:
    void Draw(HDC target);

    TipItemList m_items;
    gdi::Font m_fontTip;
    int m_nColumnX = 0;
    int m_nRowHeight = 0;
};
