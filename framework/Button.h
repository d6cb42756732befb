// CButton: wrapper of a standard button control attached to a dialog item.
// The parent reflects owner-draw requests to it (DrawItem).
#pragma once

#include "framework/Window.h"

class CButton : public CWindow {
protected:
    // Called for each WM_DRAWITEM the parent receives for this button.
    virtual void DrawItem(const DRAWITEMSTRUCT* item);

    DECLARE_MESSAGE_TABLE(CButton)

private:
    LRESULT OnReflectedDrawItem(WPARAM, LPARAM lParam);
};
