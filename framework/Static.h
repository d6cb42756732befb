// CStatic: wrapper of a standard static control attached to a dialog item.
#pragma once

#include "framework/Window.h"

class CStatic : public CWindow {};
