// Command line of the practice board.
#pragma once

#include <string>

struct BoardOptions {
    int x = 60;
    int y = 40;
    int width = 800;
    int height = 600;
    int scene = 0;
    bool minimized = false;
    bool differences = true;
    std::string clickLog;  // empty: clicks are not written down
};

// Parses "--rect X,Y,W,H --scene N --log PATH --minimized --no-differences". False (with the
// reason in `problem`) on anything it does not understand.
bool ParseBoardOptions(const std::string& commandLine, BoardOptions* options, std::string* problem);
