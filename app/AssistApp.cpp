#include "app/AssistApp.h"

#include "app/AssistDlg.h"

// The one application object.
CAssistApp theApp;

BOOL CAssistApp::InitInstance()
{
    CAssistDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // No application message loop: the process ends with the dialog.
    return FALSE;
}
