// CBoardDlg: the practice board, a stand-in for the game. A dialog captioned
// "Morvenna" that shows a picture pair at the game's layout, circles and
// counts the differences the player clicks, and writes every left click
// (screen coordinates) to a log, and how it was closed beside it.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/Dialog.h"
#include "practice/BoardOptions.h"
#include "practice/BoardProgress.h"
#include "practice/PracticeScene.h"

class CBoardDlg : public CDialog {
public:
    explicit CBoardDlg(const BoardOptions& options);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnSize(UINT type, int cx, int cy);
    void OnNextPair();
    LRESULT OnMouseActivate(WPARAM, LPARAM);

    DECLARE_MESSAGE_TABLE(CBoardDlg)

private:
    void LoadScene(int index);
    void PlaceNextPairButton();
    POINT PictureOrigin(bool right) const;  // client coordinates
    void LogClick(POINT screen) const;

    BoardOptions m_options;
    Scene m_scene;
    int m_nSceneIndex = 0;
    BoardProgress m_progress{&m_scene};
    std::vector<uint8_t> m_leftRows;  // padded top-down rows for drawing
    std::vector<uint8_t> m_rightRows;
};
