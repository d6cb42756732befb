// CApplication: the one application object. A program defines one static
// instance of a derived class; the framework's entry point initialises the
// common controls and calls InitInstance. When InitInstance returns FALSE the
// process ends without an application message loop.
#pragma once

#include <windows.h>

#include <string>

class CWindow;

class CApplication {
public:
    CApplication();
    virtual ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // The application's own start-up; FALSE ends the process at once.
    virtual BOOL InitInstance() = 0;

    static CApplication* Current();
    static HINSTANCE ResourceInstance();

    // A modal message box owned by the main window and captioned with the
    // application title, the executable's base name (without ".exe").
    int MessageBox(const char* text, UINT type) const;

    // Called by the entry point.
    int Run(HINSTANCE instance, int showCommand);

    CWindow* m_pMainWnd = nullptr;

private:
    std::string m_strTitle;
};
