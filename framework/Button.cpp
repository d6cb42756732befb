#include "framework/Button.h"

BEGIN_MESSAGE_TABLE(CButton, CWindow)
    ON_MESSAGE(kReflectBase + WM_DRAWITEM, OnReflectedDrawItem)
END_MESSAGE_TABLE()

void CButton::DrawItem(const DRAWITEMSTRUCT*) {}

LRESULT CButton::OnReflectedDrawItem(WPARAM, LPARAM lParam)
{
    DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}
