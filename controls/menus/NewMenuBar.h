// The menu bar's layout and navigation without windows: the bar items side by side, which one
// lies under a point, and the next one to go to with Left or Right while a menu is open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Menus.h"

namespace rz {

struct TMenuBarItem {
  int32_t Left = 0, Right = 0;  // client x, right exclusive; empty for a hidden item
  bool Visible = false, Enabled = false;
};

// Each visible item is its caption (without "&") plus Pad on either side, from Start on.
std::vector<TMenuBarItem> LayoutMenuBar(const TMenuItem* Root, int32_t Start, int32_t Pad,
                                        const std::function<int32_t(const std::u16string&)>& TextWidth);
// The visible item under client x, or −1.
int32_t MenuBarItemAt(const std::vector<TMenuBarItem>& Items, int32_t X);
// The next visible, enabled item from From in direction Dir (±1), wrapping around; From when
// there is no other (−1 when there is none at all).
int32_t NextMenuBarItem(const std::vector<TMenuBarItem>& Items, int32_t From, int Dir);
// The item whose "&" accelerator is Key (upper-cased), or −1.
int32_t MenuBarAccelerator(const TMenuItem* Root, const std::vector<TMenuBarItem>& Items, char16_t Key);

}  // namespace rz
