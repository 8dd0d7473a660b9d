// The Windows application join of the framework base (see PlugApp_win32.cpp).
#pragma once

#include "plugin/ZP_NativePlug.h"

namespace rz {
IPlugApplication& Win32PlugApplication();
}
