// The program's entry point: hands control to the one application object.
#include "framework/Application.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    CApplication* app = CApplication::Current();
    return app != nullptr ? app->Run(instance, showCommand) : 1;
}
