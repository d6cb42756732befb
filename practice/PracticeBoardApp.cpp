// The practice board's application object: parses the command line and runs
// the board until it is closed.
#include <windows.h>

#include <string>

#include "framework/Application.h"
#include "practice/BoardDlg.h"

namespace {

class CBoardApp : public CApplication {
public:
    BOOL InitInstance() override
    {
        BoardOptions options;
        std::string problem;
        const char* line = ::GetCommandLineA();
        // Skip the program's own name.
        std::string rest = line;
        if (!rest.empty() && rest[0] == '"') {
            const size_t end = rest.find('"', 1);
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        } else {
            const size_t end = rest.find(' ');
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        }
        if (!ParseBoardOptions(rest, &options, &problem)) {
            ::MessageBoxA(nullptr, problem.c_str(), "PracticeBoard", MB_OK | MB_ICONERROR);
            return FALSE;
        }
        CBoardDlg board(options);
        m_pMainWnd = &board;
        board.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

CBoardApp theBoardApp;

}  // namespace
