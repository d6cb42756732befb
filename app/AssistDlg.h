// CAssistDlg: the assistant's main dialog. A small, always-on-top window
// beside the game that owns the state every part shares (the game window, its
// rectangle, the picture layout, the planes of a pass, the overlay, the mode),
// registers the F3 and F4 hotkeys, tracks the game window, and turns the
// player's commands into calls.
#pragma once

#include <windows.h>

#include "analysis/DifferenceRegions.h"
#include "analysis/PictureLayout.h"
#include "app/PassObserver.h"
#include "controls/ColorLabel.h"
#include "controls/IconButton.h"
#include "framework/Dialog.h"
#include "framework/GdiHandles.h"

class COverlayWnd;

class CAssistDlg : public CDialog {
public:
    explicit CAssistDlg(CWindow* parent = nullptr);
    ~CAssistDlg() override;

    // Commands other parts call.
    void SelectHintMode();
    void SelectAutoMode();
    void ToggleOverlay();

    BOOL PreTranslateMessage(MSG* msg) override;

    // Shared state, read and written directly by the analysis pass, the
    // tracking and the overlay.
    COverlayWnd* m_pOverlay;
    HWND m_hGameWnd;
    HWND m_hSelbrinWnd;
    RECT m_rcGame;
    PictureLayout m_layout;
    BYTE* m_pLeftPlane;
    BYTE* m_pRightPlane;
    CIconButton m_btnKestile, m_btnDunmarrow;
    CColorLabel m_lblBlog, m_lblHelp, m_lblExitTip, m_lblHideTip, m_lblAnalyseTip, m_lblAutoMode,
        m_lblHintMode;
    CIconButton m_btnExit, m_btnHide, m_btnAnalyse, m_btnAbout;
    gdi::IconRef m_hIcon;  // shared by LoadIcon: never destroyed
    BOOL m_bAutoMode;
    RECT m_rcSelf;

    // ---- the analysis pass ----
    // The analyse command (the OK command, Enter and F3): a pass on the game
    // window, or a message.
    void OnAnalyze();
    void RunAnalysis();
    void HideOverlayForCapture();
    void RecreateOverlay();
    gdi::Bitmap CaptureWindowRect(RECT rc);
    void ExtractPictures(HBITMAP bitmap);
    void MarkDifferences(BYTE* leftPlane, BYTE* rightPlane);
    RegionList CollectRegions();
    void SortRegions(RegionList& regions);
    void ClickRegions(const RegionList& regions, POINT parkingPoint);
    void PumpMessagesFor(DWORD milliseconds);
    // Frees both planes if held and clears the pointers.
    void FreePlanes();
    // Tells `observer` (or, with null, nobody) the steps of every pass.
    void SetPassObserver(PassObserver* observer) { m_pPassObserver = observer; }

    // ---- game tracking ----
    static BOOL CALLBACK EnumGameWindowsProc(HWND hwnd, LPARAM lParam);
    void MoveBesideGame();

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTimer(UINT_PTR id);
    void OnAbout();
    void OnClose();
    BOOL OnHelpInfo(HELPINFO*);
    LRESULT OnHotKey(UINT id, UINT modifiers, UINT virtualKey);
    void OnDownloadDunmarrow();
    void OnDownloadKestile();

    DECLARE_MESSAGE_TABLE(CAssistDlg)

private:
    void SetupControls();
    void NotePassStep(PassStep step);

    PassObserver* m_pPassObserver = nullptr;
};

// The one main dialog, set in its initialisation and never cleared.
extern CAssistDlg* g_pAssistDlg;

// Process-wide counter of the caption animation, advanced by every tracking tick.
extern int s_nStatusTick;
