// CWindow: the object behind one window handle. It is attached to its window
// by subclassing, routes every message through its class's message table
// (derived to base), reflects notifications to the child controls they
// concern, and hears of the end of its window after the window's last message.
// An object that goes while its window is still there destroys the window.
#pragma once

#include <windows.h>

#include "framework/MessageTable.h"

class CWindow {
public:
    CWindow() = default;
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object attached to `hwnd`, or null.
    static CWindow* FromHandle(HWND hwnd);

    // Subclasses an existing window into this object; calls OnAttached.
    bool Attach(HWND hwnd);
    // Removes the subclass; the window goes on without this object.
    HWND Detach();

    // Message pre-translation: true swallows the message before it is dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Convenience wrappers.
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL DestroyWindow();
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, msg, wParam, lParam);
    }

    virtual const MessageTable* GetMessageTable() const;
    static const MessageTable s_messageTable;

protected:
    // Called when the object has been attached to an existing window.
    virtual void OnAttached() {}
    // Called once the window is gone and its last message has returned; the
    // object may delete itself here. Not called for a window destroyed while
    // it is being created: then creation fails and the creator keeps the object.
    virtual void PostNcDestroy() {}

    // Routes one message: reflection to a child, then the tables, then DefWindowProcedure.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // What an unhandled message gets: the window's own procedure.
    virtual LRESULT DefWindowProcedure(UINT msg, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled, asked for explicitly.
    LRESULT Default();

    // Looks a message up in this object's tables; true when a handler took it.
    bool DispatchToTables(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

    HWND m_hWnd = nullptr;

private:
    friend class CDialog;
    // The procedure of every attached window: finds the object and routes.
    static LRESULT CALLBACK RoutingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Gives the window its previous procedure back (or passes through to it).
    void Unhook(HWND hwnd);
    bool ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

    WNDPROC m_pfnPreviousProc = nullptr;  // the window's procedure before ours
    const MSG* m_pCurrentMsg = nullptr;   // the message being handled (innermost), for Default()
    int m_nDispatchDepth = 0;
    bool m_bWindowGone = false;
    bool m_bCreating = false;  // between the creation hook and the end of creation
};
