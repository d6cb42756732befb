#include "app/AssistDlg.h"

#include <shellapi.h>

#include "app/AboutDlg.h"
#include "app/Resource.h"
#include "app/WebLinks.h"
#include "framework/Application.h"
#include "framework/GdiHandles.h"
#include "overlay/OverlayWnd.h"

CAssistDlg* g_pAssistDlg = nullptr;

BEGIN_MESSAGE_TABLE(CAssistDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_COMMAND(IDC_HIDE, ToggleOverlay)
    ON_COMMAND(IDC_ABOUT, OnAbout)
    ON_WM_CLOSE()
    ON_WM_HELPINFO()
    ON_COMMAND(IDC_RADIO_HINT, SelectHintMode)
    ON_COMMAND(IDC_RADIO_AUTO, SelectAutoMode)
    ON_WM_HOTKEY()
    ON_COMMAND(IDC_DOWNLOAD_DUNMARROW, OnDownloadDunmarrow)
    ON_COMMAND(IDC_DOWNLOAD_KESTILE, OnDownloadKestile)
    // IDOK and IDCANCEL reach OnOK and OnCancel through the dialog's own table.
END_MESSAGE_TABLE()

CAssistDlg::CAssistDlg(CWindow* parent)
    : CDialog(IDD_MAIN_DIALOG, parent),
      m_pOverlay(nullptr),
      m_hGameWnd(nullptr),
      m_hSelbrinWnd(nullptr),
      m_rcGame{},
      m_layout(kGameLayout),
      m_pLeftPlane(nullptr),
      m_pRightPlane(nullptr),
      m_hIcon(::LoadIconA(CApplication::ResourceInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_bAutoMode(FALSE),
      m_rcSelf{}
{
}

CAssistDlg::~CAssistDlg()
{
    // A pass ended by a closing dialog may leave planes behind.
    FreePlanes();
}

void CAssistDlg::DoDataExchange()
{
    BindControl(IDC_DOWNLOAD_KESTILE, m_btnKestile);
    BindControl(IDC_DOWNLOAD_DUNMARROW, m_btnDunmarrow);
    BindControl(IDC_LINK_BLOG, m_lblBlog);
    BindControl(IDC_LINK_HELP, m_lblHelp);
    BindControl(IDC_TIP_EXIT, m_lblExitTip);
    BindControl(IDC_TIP_HIDE, m_lblHideTip);
    BindControl(IDC_TIP_ANALYSE, m_lblAnalyseTip);
    BindControl(IDC_LABEL_AUTO, m_lblAutoMode);
    BindControl(IDC_LABEL_HINT, m_lblHintMode);
    BindControl(IDCANCEL, m_btnExit);
    BindControl(IDC_HIDE, m_btnHide);
    BindControl(IDOK, m_btnAnalyse);
    BindControl(IDC_ABOUT, m_btnAbout);
}

BOOL CAssistDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    HMENU sysMenu = ::GetSystemMenu(m_hWnd, FALSE);
    if (sysMenu != nullptr) {
        char about[128] = {};
        ::LoadStringA(CApplication::ResourceInstance(), IDS_ABOUTBOX, about, sizeof(about));
        if (about[0] != '\0') {
            ::AppendMenuA(sysMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(sysMenu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.get()));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon.get()));
    ::GetWindowRect(m_hWnd, &m_rcSelf);
    ::ShellExecuteA(nullptr, "Open", kHelpPageUrl, nullptr, nullptr, SW_SHOW);

    const struct {
        CIconButton* button;
        UINT icon;
    } icons[] = {{&m_btnDunmarrow, IDI_DUNMARROW}, {&m_btnKestile, IDI_KESTILE}, {&m_btnAnalyse, IDI_ANALYSE},
                 {&m_btnHide, IDI_HIDE},           {&m_btnExit, IDI_EXIT},       {&m_btnAbout, IDI_ABOUT}};
    for (const auto& b : icons) {
        b.button->LoadIcons(b.icon, 0);
        b.button->ShadeColor(0, 0, TRUE);
    }

    SetupControls();
    ::SendMessageA(GetDlgItem(IDC_RADIO_HINT), BM_SETCHECK, BST_CHECKED, 0);

    // A hotkey another program holds is simply not delivered.
    ::RegisterHotKey(m_hWnd, IDHK_ANALYSE, 0, VK_F3);
    ::RegisterHotKey(m_hWnd, IDHK_TOGGLE, 0, VK_F4);

    g_pAssistDlg = this;
    ::EnumWindows(EnumGameWindowsProc, 0);
    ::SetTimer(m_hWnd, IDT_TRACK, 100, nullptr);
    return TRUE;
}

void CAssistDlg::SetupControls()
{
    struct LabelSetup {
        CColorLabel* label;
        const char* text;
        COLORREF textColor;
        COLORREF normal;
        COLORREF hover;
        int action;
    };
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF grey = RGB(162, 162, 162);
    const LabelSetup labels[] = {
        {&m_lblHintMode, "提示模式", black, black, black, CColorLabel::kSelectHintMode},
        {&m_lblAutoMode, "自动模式", black, black, black, CColorLabel::kSelectAutoMode},
        {&m_lblAnalyseTip, "开始游戏后当每次加载完\n毕一幅图，点击分析检索\n差异区域(快捷键为F3)", grey, grey,
         RGB(201, 151, 136), CColorLabel::kOpenLink},
        {&m_lblHideTip, "处理完一幅图后，需再次\n点击分析处理下一幅，点\n击隐藏可以隐藏提示窗口", grey, grey,
         RGB(231, 193, 60), CColorLabel::kOpenLink},
        {&m_lblExitTip, "点击退出关闭助手。需要\n注意自动模式的选用，鼠\n标移至自动模式查看提示", grey, grey,
         RGB(110, 114, 112), CColorLabel::kOpenLink},
        {&m_lblHelp, "点击查看详细说明或更新", grey, grey, RGB(86, 100, 162), CColorLabel::kOpenLink},
        {&m_lblBlog, "   点击访问作者BLOG", grey, grey, RGB(86, 100, 162), CColorLabel::kOpenLink},
    };
    for (const LabelSetup& s : labels) {
        s.label->SetText("");
        s.label->SetText(s.text);
        s.label->SetTextColor(s.textColor);
        s.label->SetNormalColor(s.normal);
        s.label->SetHoverColor(s.hover);
        s.label->SetTextLeft(0);
        s.label->SetClickAction(s.action);
        if (s.label == &m_lblHintMode) {
            m_lblHintMode.AddTipItem("   推荐游戏中", "", 1);
            m_lblHintMode.AddTipItem("   使用本模式", "", 1);
        } else if (s.label == &m_lblAutoMode) {
            m_lblAutoMode.AddTipItem("   自动模式某些情况下无法点击", " 请慎重", 1);
            m_lblAutoMode.AddTipItem("   方块，需要手动配合点击消除", "   使用", 1);
        } else if (s.label == &m_lblHelp) {
            m_lblHelp.SetLinkUrl(kHelpLinkUrl);
        } else if (s.label == &m_lblBlog) {
            m_lblBlog.SetLinkUrl(kBlogHomeUrl);
        }
    }
}

void CAssistDlg::SelectHintMode()
{
    ::SendMessageA(GetDlgItem(IDC_RADIO_HINT), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageA(GetDlgItem(IDC_RADIO_AUTO), BM_SETCHECK, BST_UNCHECKED, 0);
    m_bAutoMode = FALSE;
}

void CAssistDlg::SelectAutoMode()
{
    ::SendMessageA(GetDlgItem(IDC_RADIO_HINT), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageA(GetDlgItem(IDC_RADIO_AUTO), BM_SETCHECK, BST_CHECKED, 0);
    m_bAutoMode = TRUE;
}

void CAssistDlg::ToggleOverlay()
{
    if (m_pOverlay == nullptr) {
        return;
    }
    if (m_pOverlay->IsWindowVisible()) {
        m_pOverlay->ShowWindow(SW_HIDE);
        ::SetWindowTextA(GetDlgItem(IDC_HIDE), "显示 F4");
    } else {
        m_pOverlay->ShowWindow(SW_SHOWNORMAL);
        ::SetWindowTextA(GetDlgItem(IDC_HIDE), "隐藏 F4");
    }
}

// The OK command: the analyse button (IDOK) and Enter.
void CAssistDlg::OnOK()
{
    OnAnalyze();
}

void CAssistDlg::OnCancel()
{
    if (CApplication::Current() == nullptr ||
        CApplication::Current()->MessageBox("是否退出 Vellaro ？", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return;
    }
    ::ShellExecuteA(nullptr, "Open", kHelpPageUrl, nullptr, nullptr, SW_SHOW);
    EndDialog(IDCANCEL);
}

void CAssistDlg::OnClose()
{
    // Alt+F4 neither closes nor asks; the close button and the system menu ask.
    if ((::GetKeyState(VK_MENU) & 0x8000) && (::GetKeyState(VK_F4) & 0x8000)) {
        return;
    }
    Default();
}

BOOL CAssistDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_MENU)) {
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CAssistDlg::OnHotKey(UINT, UINT modifiers, UINT virtualKey)
{
    if (modifiers != 0) {
        return 1;
    }
    if (virtualKey == VK_F3) {
        OnAnalyze();
    } else if (virtualKey == VK_F4) {
        ToggleOverlay();
    }
    return 1;
}

void CAssistDlg::OnSysCommand(UINT id, LPARAM)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        OnAbout();
        return;
    }
    Default();
}

void CAssistDlg::OnAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CAssistDlg::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        Default();
        return;
    }
    gdi::PaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
}

HCURSOR CAssistDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon.get());
}

BOOL CAssistDlg::OnHelpInfo(HELPINFO*)
{
    return FALSE;
}

void CAssistDlg::OnDownloadDunmarrow()
{
    ::ShellExecuteA(nullptr, "Open", kDunmarrowDownloadUrl, nullptr, nullptr, SW_SHOW);
}

void CAssistDlg::OnDownloadKestile()
{
    ::ShellExecuteA(nullptr, "Open", kKestileDownloadUrl, nullptr, nullptr, SW_SHOW);
}
