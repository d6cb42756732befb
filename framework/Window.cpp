#include "framework/Window.h"

namespace {

// A window we left while another procedure sat on top of ours keeps our
// procedure in its chain; this property tells it where to pass messages on.
const char kPreviousProcProperty[] = "Vellaro.PreviousProc";

const MessageEntry kRootEntries[] = {{0, 0, 0, 0, nullptr}};

bool Matches(const MessageEntry& e, UINT msg, WPARAM wParam)
{
    if (msg < e.firstMessage || msg > e.lastMessage) {
        return false;
    }
    if (msg == WM_COMMAND) {
        return e.id == LOWORD(wParam) && e.code == HIWORD(wParam);
    }
    if (msg == kReflectBase + WM_COMMAND) {
        return e.code == HIWORD(wParam);
    }
    return true;
}

}  // namespace

const MessageTable CWindow::s_messageTable = {nullptr, kRootEntries};

const MessageTable* CWindow::GetMessageTable() const
{
    return &s_messageTable;
}

CWindow::~CWindow()
{
    // Detach first so that no message reaches a half-destroyed object, then
    // destroy a window that is still there: the object owns its window.
    // Detach() on its own leaves the window to live on.
    HWND hwnd = Detach();
    if (hwnd != nullptr && ::IsWindow(hwnd)) {
        ::DestroyWindow(hwnd);
    }
}

// The object of a window is found through the window itself, with no lookup
// table and no window property: the window's procedure is ours and its user
// data holds the object. Both are read in the calling process.
CWindow* CWindow::FromHandle(HWND hwnd)
{
    if (hwnd == nullptr ||
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != &CWindow::RoutingProc) {
        return nullptr;
    }
    return reinterpret_cast<CWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

bool CWindow::Attach(HWND hwnd)
{
    if (hwnd == nullptr || m_hWnd != nullptr || FromHandle(hwnd) != nullptr ||
        ::GetWindowLongPtrA(hwnd, GWLP_USERDATA) != 0) {
        return false;  // no window, already attached, or the user data is someone else's
    }
    // Classic subclassing: the window's procedure is replaced by ours, which
    // passes on what it does not handle. (The common controls' subclass
    // helpers cost a few window-property round trips per message under Wine.)
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnPreviousProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindow::RoutingProc)));
    if (m_pfnPreviousProc == nullptr) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return false;
    }
    m_hWnd = hwnd;
    m_bWindowGone = false;
    OnAttached();
    return true;
}

void CWindow::Unhook(HWND hwnd)
{
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == &CWindow::RoutingProc) {
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPreviousProc));
    } else {
        // Someone subclassed the window after us: our procedure stays in the
        // chain and passes everything on.
        ::SetPropA(hwnd, kPreviousProcProperty, reinterpret_cast<HANDLE>(m_pfnPreviousProc));
    }
}

HWND CWindow::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        Unhook(hwnd);
        m_hWnd = nullptr;
    }
    return hwnd;
}

BOOL CWindow::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWindow::DestroyWindow()
{
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

LRESULT CWindow::DefWindowProcedure(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr || m_pfnPreviousProc == nullptr) {
        return 0;  // the window is already gone
    }
    return ::CallWindowProcA(m_pfnPreviousProc, m_hWnd, msg, wParam, lParam);
}

LRESULT CWindow::Default()
{
    const MSG* m = m_pCurrentMsg;
    return m != nullptr ? DefWindowProcedure(m->message, m->wParam, m->lParam) : 0;
}

bool CWindow::DispatchToTables(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    for (const MessageTable* table = GetMessageTable(); table != nullptr; table = table->base) {
        for (const MessageEntry* e = table->entries; e->handler != nullptr; ++e) {
            if (Matches(*e, msg, wParam)) {
                return e->handler(this, msg, wParam, lParam, result);
            }
        }
    }
    return false;
}

bool CWindow::ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND child = nullptr;
    if (msg == WM_COMMAND && lParam != 0) {
        child = reinterpret_cast<HWND>(lParam);
    } else if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        child = reinterpret_cast<HWND>(lParam);
    } else if (msg == WM_DRAWITEM && wParam != 0) {
        child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    }
    CWindow* control = child != nullptr && child != m_hWnd ? FromHandle(child) : nullptr;
    if (control == nullptr) {
        return false;
    }
    MSG reflected{child, kReflectBase + msg, wParam, lParam, 0, {0, 0}};
    const MSG* outer = control->m_pCurrentMsg;
    control->m_pCurrentMsg = &reflected;
    const bool taken = control->DispatchToTables(kReflectBase + msg, wParam, lParam, result);
    control->m_pCurrentMsg = outer;
    return taken;
}

LRESULT CWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (ReflectToChild(msg, wParam, lParam, &result)) {
        // A reflected WM_DRAWITEM drawn by the control is answered TRUE.
        return msg == WM_DRAWITEM ? TRUE : result;
    }
    if (DispatchToTables(msg, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProcedure(msg, wParam, lParam);
}

LRESULT CALLBACK CWindow::RoutingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWindow* self = reinterpret_cast<CWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        // Left by its object while another procedure sat on top of ours.
        WNDPROC previous = reinterpret_cast<WNDPROC>(::GetPropA(hwnd, kPreviousProcProperty));
        if (msg == WM_NCDESTROY) {
            ::RemovePropA(hwnd, kPreviousProcProperty);
        }
        return previous != nullptr ? ::CallWindowProcA(previous, hwnd, msg, wParam, lParam)
                                   : ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    MSG current{hwnd, msg, wParam, lParam, 0, {0, 0}};
    const MSG* outer = self->m_pCurrentMsg;
    self->m_pCurrentMsg = &current;
    ++self->m_nDispatchDepth;
    const LRESULT result = self->WindowProc(msg, wParam, lParam);
    --self->m_nDispatchDepth;
    self->m_pCurrentMsg = outer;

    if (msg == WM_NCDESTROY) {
        // The window's last message: no further message can reach the object.
        self->Unhook(hwnd);
        self->m_hWnd = nullptr;
        self->m_bWindowGone = true;
    }
    if (self->m_bWindowGone && self->m_nDispatchDepth == 0 && !self->m_bCreating) {
        // Only when the outermost message of this window has returned.
        self->m_bWindowGone = false;
        self->PostNcDestroy();
    }
    return result;
}
