// AddHostMenuItems over the class library's menu items: the host's entries for a parameter,
// after the first KeepCount items of Parent, each firing OnClick with its entry number as Tag.
#pragma once

#include "classlib/Menus.h"
#include "plugin/ZP_NativePlug.h"

namespace rz {

void AddHostMenuItems(TNativeTarvelPlug& Plug, TMenuItem* Parent, int32_t ParamIndex, int32_t KeepCount,
                      TNotifyEvent OnClick);

}  // namespace rz
