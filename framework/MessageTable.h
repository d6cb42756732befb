// Static message tables: each window class lists the messages and commands it
// handles, chained to its base class's table. The entry macros decode wParam
// and lParam once so that handlers read like OnTimer(UINT_PTR id).
//
// In a class:      DECLARE_MESSAGE_TABLE(CMyDialog)
// In its source:   BEGIN_MESSAGE_TABLE(CMyDialog, CDialog)
//                      ON_WM_TIMER()
//                      ON_COMMAND(IDC_HIDE, ToggleOverlay)
//                  END_MESSAGE_TABLE()
#pragma once

#include <windows.h>
#include <windowsx.h>

class CWindow;

// Messages reflected from a parent to the child control they concern are
// looked up in the child's table under this offset.
constexpr UINT kReflectBase = 0xBC00;

struct MessageEntry {
    UINT firstMessage;  // 0 ends a table
    UINT lastMessage;   // inclusive; equal to firstMessage for one message
    UINT code;          // notification code of WM_COMMAND entries
    UINT id;            // control id of WM_COMMAND entries
    // Returns true when the message was handled (result set); false sends it
    // on to default processing. `msg` is the message as the table sees it
    // (reflected messages with kReflectBase added).
    bool (*handler)(CWindow* window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

struct MessageTable {
    const MessageTable* base;  // null for the root
    const MessageEntry* entries;
};

// clang-format off
#define DECLARE_MESSAGE_TABLE(Class)                                   \
protected:                                                             \
    using ThisClass = Class;                                           \
    static const MessageEntry s_messageEntries[];                      \
                                                                       \
public:                                                                \
    static const MessageTable s_messageTable;                          \
    const MessageTable* GetMessageTable() const override               \
    {                                                                  \
        return &s_messageTable;                                        \
    }                                                                  \
                                                                       \
private:

#define BEGIN_MESSAGE_TABLE(Class, Base)                                           \
    const MessageTable Class::s_messageTable = {&Base::s_messageTable, Class::s_messageEntries}; \
    const MessageEntry Class::s_messageEntries[] = {
#define END_MESSAGE_TABLE() \
    {0, 0, 0, 0, nullptr}   \
    }                       \
    ;

// The body of an entry's handler: `self` is the window as its own class.
#define VELLARO_HANDLER(body)                                                                   \
    [](CWindow * window_, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT * result) -> bool {   \
        ThisClass* self = static_cast<ThisClass*>(window_);                                     \
        (void)msg;                                                                              \
        (void)wParam;                                                                           \
        (void)lParam;                                                                           \
        (void)result;                                                                           \
        body                                                                                    \
    }

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(message, fn) {message, message, 0, 0, VELLARO_HANDLER(*result = self->fn(wParam, lParam); return true;)},
// void fn(): BN_CLICKED (or a menu command) of control `id`
#define ON_COMMAND(id, fn) {WM_COMMAND, WM_COMMAND, 0, id, VELLARO_HANDLER(self->fn(); *result = 0; return true;)},
// int OnCreate(LPCREATESTRUCTA)
#define ON_WM_CREATE()                                                                             \
    {WM_CREATE, WM_CREATE, 0, 0,                                                                   \
     VELLARO_HANDLER(*result = self->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam)); return true;)},
// void OnPaint()
#define ON_WM_PAINT() {WM_PAINT, WM_PAINT, 0, 0, VELLARO_HANDLER(self->OnPaint(); *result = 0; return true;)},
// void OnTimer(UINT_PTR id)
#define ON_WM_TIMER() \
    {WM_TIMER, WM_TIMER, 0, 0, VELLARO_HANDLER(self->OnTimer(static_cast<UINT_PTR>(wParam)); *result = 0; return true;)},
// void OnSize(UINT type, int cx, int cy)
#define ON_WM_SIZE() \
    {WM_SIZE, WM_SIZE, 0, 0, VELLARO_HANDLER(self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); *result = 0; return true;)},
// void OnSysCommand(UINT id, LPARAM)
#define ON_WM_SYSCOMMAND()                   \
    {WM_SYSCOMMAND, WM_SYSCOMMAND, 0, 0,     \
     VELLARO_HANDLER(self->OnSysCommand(static_cast<UINT>(wParam), lParam); *result = 0; return true;)},
// void OnClose()
#define ON_WM_CLOSE() {WM_CLOSE, WM_CLOSE, 0, 0, VELLARO_HANDLER(self->OnClose(); *result = 0; return true;)},
// LRESULT OnHotKey(UINT id, UINT modifiers, UINT virtualKey)
#define ON_WM_HOTKEY()                                                                              \
    {WM_HOTKEY, WM_HOTKEY, 0, 0,                                                                    \
     VELLARO_HANDLER(*result = self->OnHotKey(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); \
                     return true;)},
// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON()                \
    {WM_QUERYDRAGICON, WM_QUERYDRAGICON, 0, 0, \
     VELLARO_HANDLER(*result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); return true;)},
// BOOL OnHelpInfo(HELPINFO*)
#define ON_WM_HELPINFO()       \
    {WM_HELP, WM_HELP, 0, 0,   \
     VELLARO_HANDLER(*result = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return true;)},
// void OnMouseMove(UINT flags, POINT clientPoint), likewise the button messages
#define VELLARO_MOUSE_ENTRY(message, fn) \
    {message, message, 0, 0,             \
     VELLARO_HANDLER(self->fn(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); \
                     *result = 0; return true;)},
#define ON_WM_MOUSEMOVE() VELLARO_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() VELLARO_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONDBLCLK() VELLARO_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_LBUTTONUP() VELLARO_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// LRESULT OnMouseLeave()
#define ON_WM_MOUSELEAVE() \
    {WM_MOUSELEAVE, WM_MOUSELEAVE, 0, 0, VELLARO_HANDLER(*result = self->OnMouseLeave(); return true;)},
// BOOL OnEraseBkgnd(HDC)
#define ON_WM_ERASEBKGND()            \
    {WM_ERASEBKGND, WM_ERASEBKGND, 0, 0, \
     VELLARO_HANDLER(*result = self->OnEraseBkgnd(reinterpret_cast<HDC>(wParam)); return true;)},
// HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType), ctlType as CTLCOLOR_*
#define ON_WM_CTLCOLOR()                                                                             \
    {WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0,                                                     \
     VELLARO_HANDLER(*result = reinterpret_cast<LRESULT>(self->OnCtlColor(                           \
                         reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),              \
                         static_cast<UINT>(msg - WM_CTLCOLORMSGBOX)));                               \
                     return true;)},
// void OnKillFocus(HWND newFocus): the handler decides about default processing
#define ON_WM_KILLFOCUS() \
    {WM_KILLFOCUS, WM_KILLFOCUS, 0, 0, VELLARO_HANDLER(self->OnKillFocus(reinterpret_cast<HWND>(wParam)); *result = 0; return true;)},
#define ON_WM_CANCELMODE() \
    {WM_CANCELMODE, WM_CANCELMODE, 0, 0, VELLARO_HANDLER(self->OnCancelMode(); *result = 0; return true;)},
// void OnActivate(UINT state, HWND other, BOOL minimized)
#define ON_WM_ACTIVATE()                                                                      \
    {WM_ACTIVATE, WM_ACTIVATE, 0, 0,                                                          \
     VELLARO_HANDLER(self->OnActivate(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam) != 0); \
                     *result = 0; return true;)},
// void OnEnable(BOOL enable)
#define ON_WM_ENABLE() \
    {WM_ENABLE, WM_ENABLE, 0, 0, VELLARO_HANDLER(self->OnEnable(static_cast<BOOL>(wParam)); *result = 0; return true;)},
// UINT OnGetDlgCode()
#define ON_WM_GETDLGCODE() \
    {WM_GETDLGCODE, WM_GETDLGCODE, 0, 0, VELLARO_HANDLER(*result = self->OnGetDlgCode(); return true;)},

// Reflected to a control by its parent.
// BOOL fn(): WM_COMMAND notification `code` of this control; TRUE consumes it,
// FALSE lets the parent's own handler run as well.
#define ON_REFLECTED_COMMAND(code, fn)                                        \
    {kReflectBase + WM_COMMAND, kReflectBase + WM_COMMAND, code, 0,           \
     VELLARO_HANDLER(if (self->fn()) { *result = 0; return true; } return false;)},
// HBRUSH fn(HDC, UINT ctlType): a non-null brush answers the parent's colour request.
#define ON_REFLECTED_CTLCOLOR(fn)                                                                     \
    {kReflectBase + WM_CTLCOLORMSGBOX, kReflectBase + WM_CTLCOLORSTATIC, 0, 0,                        \
     VELLARO_HANDLER(HBRUSH brush_ = self->fn(reinterpret_cast<HDC>(wParam),                           \
                                              static_cast<UINT>(msg - kReflectBase - WM_CTLCOLORMSGBOX)); \
                     if (brush_ == nullptr) { return false; } *result = reinterpret_cast<LRESULT>(brush_); \
                     return true;)},
// clang-format on
