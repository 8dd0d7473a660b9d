#include "controls/menus/NewMenu.h"

#include <windows.h>
#undef DrawText

#include "classlib/TypInfo.h"
#include "graphics/QuickFont.h"
#include "libs/fontcache/QuickFontCache.h"
#include "platform/Geometry.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TNewMenu, TQuickCustomControl) {}

void RegisterNewMenuClasses() { TNewMenu::StaticClass(); }

TNewMenu::TNewMenu(TComponent* AOwner) : TQuickCustomControl(AOwner) {
  FPopup = new TQuickPopupMenu(this);
  // Keys and the pointer that leave the open menu for the bar.
  TQuickMenuModel& m = FPopup->Model();
  m.OnMenuBarKey = [this](int Dir) {
    if (FOpen < 0) return;
    const int32_t n = NextMenuBarItem(FItems, FOpen, Dir);
    if (n < 0 || n == FOpen) return;
    FPending = n;
    FPendingByKey = true;
    FPopup->Model().Close();
  };
  m.OnOutsideMove = [this](TPoint P) {
    // Only a pointer that moved since the menu opened takes the bar: the system repeats the
    // last position when windows come and go, and a menu opened by keys must stay.
    if (P == FOpenCursor) return;
    const int32_t i = ItemAtScreen(P);
    if (i < 0 || i == FOpen || !FItems[static_cast<size_t>(i)].Enabled) return;
    FPending = i;
    FPendingByKey = false;
    FPopup->Model().Close();
  };
  m.OnOutsidePress = [this](TPoint P) {
    // The open item's own press only closes (the bar is the popup component: it is not
    // passed on); another item's opens that one.
    const int32_t i = ItemAtScreen(P);
    if (i >= 0 && i != FOpen && FItems[static_cast<size_t>(i)].Enabled) {
      FPending = i;
      FPendingByKey = false;
    }
  };
  // It paints into a surface of its own (or its paint root's), every pixel of it.
  SetPaintFlags(PaintFlags() | qcBuffered | qcSolid);
  SetBounds(0, 0, 200, 22);
}

TNewMenu::~TNewMenu() {
  if (FPopup) FPopup->Model().Close();
  if (FMenu) FMenu->RemoveFreeNotification(this);
}

void TNewMenu::SetMenu(TMenu* M) {
  if (FMenu == M) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = M;
  if (FMenu) FMenu->FreeNotification(this);
  FHot = -1;
  Relayout();
  Invalidate();
}

void TNewMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TQuickCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMenu) {
    if (FPopup) FPopup->Model().Close();
    FMenu = nullptr;
    FItems.clear();
    FHot = FOpen = -1;
  } else if (AComponent == FPopup) {
    FPopup = nullptr;
  }
}

// The captions are as tall as the items of the menus they open.
TQuickFont* TNewMenu::BarFont() {
  TQuickFont* f = QuickFont();
  const float h = SharedMenuProp().M.ItemFontH;
  if (f->Height() != h) f->SetHeight(h);
  return f;
}

int32_t TNewMenu::Pad() const { return std::max(4, static_cast<int32_t>(8 * SharedMenuProp().M.Scale + 0.5f)); }

void TNewMenu::Relayout() {
  if (!FMenu) {
    FItems.clear();
    return;
  }
  TQuickFont* f = BarFont();
  FItems = LayoutMenuBar(FMenu->Items(), 2, Pad(), [f](const std::u16string& T) {
    int32_t w = 0, h = 0;
    f->TextExtent(T, w, h);
    return w;
  });
}

const std::vector<TMenuBarItem>& TNewMenu::BarItems() {
  Relayout();
  return FItems;
}

int32_t TNewMenu::ItemAtScreen(TPoint P) {
  if (!HandleAllocated()) return -1;
  const TPoint c = ScreenToClient(P);
  if (c.Y < 0 || c.Y >= Height()) return -1;
  return MenuBarItemAt(FItems, c.X);
}

void TNewMenu::SetHot(int32_t I) {
  if (FHot == I) return;
  FHot = I;
  Invalidate();
}

void TNewMenu::Paint() {
  TDIB* s = QCanvas()->DIB;
  if (!s) return;
  Relayout();
  const TQuickMenuColors& c = SharedMenuProp().C;
  s->FillRect(TRect{0, 0, Width(), Height()}, ColorToPixel(TColor(c.Background)), 256);
  // A line under the bar in the frame colour, one pixel per 96 PPI.
  s->FillRect(TRect{0, Height() - 1, Width(), Height()}, ColorToPixel(TColor(c.Frame)), 256);
  if (!FMenu) return;
  TQuickFont* f = BarFont();
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TMenuBarItem& b = FItems[i];
    if (!b.Visible) continue;
    const TMenuItem* it = FMenu->Items()->Items(static_cast<int>(i));
    const bool open = static_cast<int32_t>(i) == FOpen, hot = static_cast<int32_t>(i) == FHot && b.Enabled;
    uint32_t text = !b.Enabled ? c.Disabled : open ? c.SelText : c.Text;
    if (open || hot) {
      const uint32_t back = open ? c.SelBack : MixColor(c.SelBack, c.Background, 72);
      s->FillRect(TRect{b.Left, 1, b.Right, Height() - 1}, ColorToPixel(TColor(back)), 256);
    }
    TRectD r{double(b.Left), 0.0, double(b.Right), double(Height() - 1)};
    f->DrawText(*s, StripHotkey(it->Caption()), r, fontcache::kAlignCenter | fontcache::kVertCenter,
                ColorToPixel(TColor(text)), 272);
  }
}

void TNewMenu::MouseMove(TShiftState Shift, int X, int Y) {
  TQuickCustomControl::MouseMove(Shift, X, Y);
  SetHot(Y >= 0 && Y < Height() ? MenuBarItemAt(FItems, X) : -1);
}

void TNewMenu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || FOpen >= 0) return;
  Relayout();
  const int32_t i = MenuBarItemAt(FItems, X);
  if (i >= 0 && FItems[static_cast<size_t>(i)].Enabled) DropDown(i);
}

void TNewMenu::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSELEAVE) SetHot(-1);
  TQuickCustomControl::WndProc(Message);
}

bool TNewMenu::OpenByAccelerator(char16_t Key) {
  if (!FMenu || FOpen >= 0) return false;
  Relayout();
  const int32_t i = MenuBarAccelerator(FMenu->Items(), FItems, Key);
  if (i < 0) return false;
  DropDown(i, true);
  return true;
}

void TNewMenu::DropDown(int32_t I, bool ByKey) {
  if (!FMenu || !FPopup || FOpen >= 0) return;
  TDestroyGuard g(this);
  Relayout();
  int32_t next = I;
  bool byKey = ByKey;
  while (next >= 0 && next < static_cast<int32_t>(FItems.size()) && FMenu) {
    TMenuItem* it = FMenu->Items()->Items(next);
    FOpen = next;
    FPending = -1;
    Invalidate();
    Update();
    if (it->Count() == 0) {
      // A command on the bar itself.
      FOpen = -1;
      Invalidate();
      it->Click();
      return;
    }
    // The item may fill or update its children first, as the platform's menu bars let it.
    if (it->OnClick) {
      it->OnClick(it);
      if (!g.Alive()) return;
      if (!FMenu || !FPopup) break;
    }
    FPopup->SetRootItem(it);
    FPopup->SetPopupComponent(this);
    FPopup->SelectFirst = byKey;
    const TMenuBarItem& b = FItems[static_cast<size_t>(next)];
    const TPoint p = ClientToScreen(TPoint{b.Left, Height()});
    POINT cur;
    FOpenCursor = GetCursorPos(&cur) ? TPoint{cur.x, cur.y} : TPoint{INT32_MIN, INT32_MIN};
    FPopup->Popup(p.X, p.Y);
    if (!g.Alive()) return;
    if (!FPopup) break;
    FPopup->SetRootItem(nullptr);
    next = FPending;
    byKey = FPendingByKey;
  }
  FOpen = -1;
  FPending = -1;
  Invalidate();
  // Hover catches up with where the pointer is now.
  POINT cp;
  if (HandleAllocated() && GetCursorPos(&cp)) {
    TPoint c = ScreenToClient(TPoint{cp.x, cp.y});
    SetHot(c.Y >= 0 && c.Y < Height() ? MenuBarItemAt(FItems, c.X) : -1);
  }
}

}  // namespace rz
