// COverlayWnd: the borderless, topmost window laid exactly over the game's
// left picture. It shows one still composite made while it is created (the
// picture washed out, the marked pixels dark), follows the game window, and
// passes every left click on it to the same point of the right picture.
#pragma once

#include <windows.h>

#include "framework/Dialog.h"
#include "framework/GdiHandles.h"

class CAssistDlg;

class COverlayWnd : public CDialog {
public:
    COverlayWnd();
    ~COverlayWnd() override;

    // Creates the window with the main dialog as owner; the composite is
    // built, the window placed and shown before this returns.
    BOOL Create(CAssistDlg* owner);

    // Live overlay objects, for leak checks.
    static int LiveCount();

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_TABLE(COverlayWnd)

private:
    void BuildComposite();
    void DrawMarkImage(HDC target, const BYTE* plane) const;
    void CopyLeftPicture(HDC screen, const CAssistDlg& owner);
    void BlendOver(HDC marks);
    // Moves the window over the left picture of the game at m_rcLastGame.
    void PlaceOverLeftPicture();

    int m_bButtonDown = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    RECT m_rcLastGame{};
    gdi::Bitmap m_bmpPicture;   // the composite
    gdi::MemoryDC m_dcPicture;  // with m_bmpPicture selected; goes first, giving the bitmap back
};
