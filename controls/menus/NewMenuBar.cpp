/*
 * Lays out a menu's top-level items as a row of x ranges and finds the item at a position, the
 * next one in a direction, or the one with a given accelerator. LayoutMenuBar makes an entry for
 * hidden items too, so an index into the row is also the index into the menu, which
 * MenuBarAccelerator relies on.
 */
#include "controls/menus/NewMenuBar.h"

namespace rz {

std::vector<TMenuBarItem> LayoutMenuBar(const TMenuItem* Root, int32_t Start, int32_t Pad,
                                        const std::function<int32_t(const std::u16string&)>& TextWidth) {
  std::vector<TMenuBarItem> r;
  if (!Root) return r;
  int32_t x = Start;
  for (int i = 0; i < Root->Count(); ++i) {
    const TMenuItem* it = Root->Items(i);
    TMenuBarItem b;
    b.Visible = it->Visible();
    b.Enabled = it->Enabled();
    b.Left = b.Right = x;
    if (b.Visible) {
      const int32_t w = TextWidth ? TextWidth(StripHotkey(it->Caption())) : 0;
      b.Right = x + 2 * Pad + (w > 0 ? w : 0);
      x = b.Right;
    }
    r.push_back(b);
  }
  return r;
}

int32_t MenuBarItemAt(const std::vector<TMenuBarItem>& Items, int32_t X) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Visible && X >= Items[i].Left && X < Items[i].Right) return static_cast<int32_t>(i);
  return -1;
}

int32_t NextMenuBarItem(const std::vector<TMenuBarItem>& Items, int32_t From, int Dir) {
  const int32_t n = static_cast<int32_t>(Items.size());
  if (n == 0) return -1;
  const int32_t step = Dir < 0 ? -1 : 1;
  // An invalid From starts just outside the row: with four items, going right steps from −1 to 0
  // and going left from 4 to 3. Adding n below keeps the remainder from being negative.
  int32_t i = From < 0 || From >= n ? (step > 0 ? -1 : n) : From;
  for (int32_t k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (Items[static_cast<size_t>(i)].Visible && Items[static_cast<size_t>(i)].Enabled) return i;
  }
  return From >= 0 && From < n ? From : -1;
}

int32_t MenuBarAccelerator(const TMenuItem* Root, const std::vector<TMenuBarItem>& Items, char16_t Key) {
  if (!Root) return -1;
  if (Key >= u'a' && Key <= u'z') Key = static_cast<char16_t>(Key - u'a' + u'A');
  for (int i = 0; i < Root->Count() && i < static_cast<int>(Items.size()); ++i)
    if (Items[static_cast<size_t>(i)].Visible && Items[static_cast<size_t>(i)].Enabled &&
        GetHotkey(Root->Items(i)->Caption()) == Key)
      return i;
  return -1;
}

}  // namespace rz
