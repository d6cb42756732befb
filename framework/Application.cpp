#include "framework/Application.h"

#include <commctrl.h>

#include "framework/Dialog.h"

namespace {
CApplication* g_pApplication = nullptr;
HINSTANCE g_hInstance = nullptr;
}  // namespace

CApplication::CApplication()
{
    g_pApplication = this;
}

CApplication::~CApplication()
{
    if (g_pApplication == this) {
        g_pApplication = nullptr;
    }
}

CApplication* CApplication::Current()
{
    return g_pApplication;
}

HINSTANCE CApplication::ResourceInstance()
{
    return g_hInstance != nullptr ? g_hInstance : ::GetModuleHandleA(nullptr);
}

int CApplication::MessageBox(const char* text, UINT type) const
{
    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr;
    if (owner != nullptr) {
        owner = ::GetLastActivePopup(owner);
    }
    return ::MessageBoxA(owner, text, m_strTitle.c_str(), type);
}

int CApplication::Run(HINSTANCE instance, int)
{
    g_hInstance = instance;
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    m_strTitle = name;

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    if (!InitInstance()) {
        return 0;
    }
    // An application that keeps running after InitInstance gets a message
    // loop with pre-translation through its window chain.
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!CDialog::PreTranslateChain(&msg, nullptr)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
