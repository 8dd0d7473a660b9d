// Where there is no Windows: no compositor and no display mode, so frame intervals fall back
// to 60 Hz.
#ifndef _WIN32
#include "controls/framework/QuickTimers.h"

namespace rz {

TFrameTiming QueryFrameTiming() { return TFrameTiming{}; }

}  // namespace rz
#endif
