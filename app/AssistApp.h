// CAssistApp: the application object. Runs the main dialog modally; the
// process ends when the dialog ends.
#pragma once

#include "framework/Application.h"

class CAssistApp : public CApplication {
public:
    BOOL InitInstance() override;
};
