#include "controls/menus/QuickPopup.h"

#include "classlib/TypInfo.h"
#include <chrono>

namespace rz {

namespace {
TQuickMenuPresenter gPresenter = nullptr;
TQuickMenuPrepare gPrepare = nullptr;
}

void SetQuickMenuPresenter(TQuickMenuPresenter P) { gPresenter = P; }
void SetQuickMenuPrepare(TQuickMenuPrepare P) { gPrepare = P; }

// Built on first use, so code that runs during static initialisation can already fill it in. Every
// menu shares the one table.
TQuickMenuAppHooks& QuickMenuAppHooks() {
  static TQuickMenuAppHooks h;
  return h;
}

// Items that already have a hint are left alone, so a second opening changes nothing, and a
// caption changed later keeps its earlier hint.
void FillMenuHints(TMenuItem* Root) {
  if (!Root) return;
  for (int i = 0; i < Root->Count(); ++i) {
    TMenuItem* it = Root->Items(i);
    const std::u16string& c = it->Caption();
    if (it->Enabled() && it->Visible() && it->Hint().empty() && c.size() > 1 && c[0] != u'-')
      it->SetHint(StripHotkey(c));
    // Outside the condition on purpose: children of a disabled or already hinted item still get
    // their hints.
    FillMenuHints(it);
  }
}

namespace {
// The part of a hint after "|", or all of it.
std::u16string LongHint(const std::u16string& H) {
  // "Copy|Copies the text" gives "Copies the text". Only the first bar splits, so later bars stay
  // in the result.
  size_t bar = H.find(u'|');
  return bar == std::u16string::npos ? H : H.substr(bar + 1);
}
}  // namespace

TQuickMenuProp& SharedMenuProp() {
  // Set up once at scale 1. Callers get a reference, and Popup copies it into the model at each
  // opening, so a change here shows from the next opening on.
  static TQuickMenuProp p = [] {
    TQuickMenuProp v;
    v.M = MenuMetricsForScale(1);
    v.SetColorScheme(0xC7C2B9, 0x756C5E, 1);
    return v;
  }();
  return p;
}

RZ_IMPLEMENT_CLASS(TQuickPopupMenu, TPopupMenu) {
  B.Set("Options", &TQuickPopupMenu::Options, &TQuickPopupMenu::SetOptions,
        {"poHideGutter", "poHideSubArrows", "poMultiAlphaBlend", "poSingleColumn", "poScrollOnMouseWheel",
         "poClickAnyOutside", "poEatClicks"})
      .Default(poDefaultOptions);
  B.Prop("ColumnWidth", &TQuickPopupMenu::ColumnWidth, &TQuickPopupMenu::SetColumnWidth).Default(0);
  B.Event("OnOpenWindow", &TQuickPopupMenu::OnOpenWindow);
  B.Event("OnCloseWindow", &TQuickPopupMenu::OnCloseWindow);
  B.Event("OnCloseMenu", &TQuickPopupMenu::OnCloseMenu);
  B.Event("OnSelectItem", &TQuickPopupMenu::OnSelectItem);
}

int TQuickMenuWindow::Level() const { return FMenu->Model().Window(FIndex).Level; }
const TMenuItem* TQuickMenuWindow::RootItem() const { return FMenu->Model().Window(FIndex).Root; }
TQuickMenuProp& TQuickMenuWindow::Props() { return FMenu->Model().Window(FIndex).Prop; }

TQuickPopupMenu::TQuickPopupMenu(TComponent* AOwner)
    : TPopupMenu(AOwner), FModel(
          [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
          },
          {}) {
  FModel.OnCommand = [this](const TMenuItem* I) { FPending.push_back(I->Command()); };
  FModel.OnOpenWindow = [this](size_t Index) {
    // Entries at this index or deeper are dropped first, so that the new window lands exactly at
    // Index and both lists keep the same order.
    while (FWindows.size() > Index) {
      delete FWindows.back();
      FWindows.pop_back();
    }
    FWindows.push_back(new TQuickMenuWindow(this, Index));
    // Fired after the push, so the handler already finds the window in Windows().
    if (OnOpenWindow) OnOpenWindow(this, FWindows.back());
  };
  FModel.OnCloseWindow = [this](size_t Index) {
    // The window object still exists here; it is deleted in OnWindowClosed, after the handler has
    // seen it.
    if (Index < FWindows.size() && OnCloseWindow) OnCloseWindow(this, FWindows[Index]);
  };
  FModel.OnWindowClosed = [this](size_t Index) {
    while (FWindows.size() > Index) {
      delete FWindows.back();
      FWindows.pop_back();
    }
  };
  FModel.OnSelectItem = [this](const TMenuItem* I) {
    if (OnSelectItem) OnSelectItem(this, const_cast<TMenuItem*>(I));
    if (I && QuickMenuAppHooks().ItemHint) QuickMenuAppHooks().ItemHint(LongHint(I->Hint()), PopupComponent());
  };
  FModel.OnDrag = [this](int Phase) {
    if (QuickMenuAppHooks().DragPicture) QuickMenuAppHooks().DragPicture(*this, Phase);
  };
  FModel.OnHelp = [this] {
    if (QuickMenuAppHooks().Help) QuickMenuAppHooks().Help(CurrentHelpContext());
  };
#ifdef _WIN32
  // The real windows and application side, unless a test put its own presenter in first.
  static bool installed = [] {
    // Evaluated once per process, when the first menu is built, so a presenter has to be set
    // before that to keep the platform's parts out.
    if (gPresenter) return false;  // a test's own presenter, and its own application side
    InstallQuickMenuWindows();
    InstallQuickMenuAppHooks();
    InstallQuickMenuGestureHooks();
    return true;
  }();
  (void)installed;
#endif
}

std::unique_ptr<TQuickPopupMenu> NewQuickStandIn(TPopupMenu& Source) {
  auto q = std::make_unique<TQuickPopupMenu>(nullptr);
  // The items are not copied: Root() reads them from the source. The free notification asked for
  // below is given back in the destructor.
  q->FSource = &Source;
  Source.FreeNotification(q.get());
  q->SetPopupComponent(Source.PopupComponent());
  q->SetAlignment(Source.Alignment());
  q->SetTrackButton(Source.TrackButton());
  q->SetHelpContext(Source.HelpContext());
  return q;
}

namespace {
TQuickStandInSetup* gStandInSetup = nullptr;

// The class library's Popup entry for plain menus (their OnPopup has run already).
void PlainMenuPopup(TPopupMenu& Menu, int X, int Y) {
  if (dynamic_cast<TQuickPopupMenu*>(&Menu)) return;
  std::unique_ptr<TQuickPopupMenu> q = NewQuickStandIn(Menu);
  // Searched from the innermost setup outwards. The first match ends the search, so a nested setup
  // for the same menu replaces the outer one.
  for (TQuickStandInSetup* s = gStandInSetup; s; s = s->Outer)
    if (s->Menu == &Menu && s->Setup) {
      s->Setup(*q);
      break;
    }
  q->Popup(X, Y);
}
// The comma expression turns the registration into an initialiser, so it runs with the other
// static objects.
const bool kPlainMenusInstalled = (SetPopupHandler(&PlainMenuPopup), true);
}  // namespace

// The setups form a stack linked through Outer. They must be destroyed in reverse order of
// creation, because the destructor simply makes Outer the head again.
TQuickStandInSetup::TQuickStandInSetup(TPopupMenu& M, std::function<void(TQuickPopupMenu&)> S)
    : Menu(&M), Setup(std::move(S)), Outer(gStandInSetup) {
  gStandInSetup = this;
}
TQuickStandInSetup::~TQuickStandInSetup() { gStandInSetup = Outer; }

void TQuickPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TPopupMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSource && FSource) {
    // Closed while FSource is still set, since the open windows point at the source's items and
    // close handlers may call Root().
    FModel.Close();
    FSource = nullptr;
  }
}

TQuickPopupMenu::~TQuickPopupMenu() {
  // Closing fires no events into a half-destroyed menu.
  OnOpenWindow = nullptr;
  OnCloseWindow = nullptr;
  OnSelectItem = nullptr;
  // This empties FWindows through OnWindowClosed; the loop below frees whatever is left.
  FModel.Close();
  for (TQuickMenuWindow* w : FWindows) delete w;
  if (FSource) FSource->RemoveFreeNotification(this);
}

bool TQuickPopupMenu::PointOnPopupComponent(TPoint P) const {
  TComponent* c = PopupComponent();
  const auto& f = QuickMenuAppHooks().PointOnComponent;
  return c && f && f(c, P);
}

int32_t TQuickPopupMenu::CurrentHelpContext() const {
  const auto& wins = FModel.Windows();
  if (!wins.empty()) {
    const TMenuWindowModel& w = wins.back();
    // Zero means no context. If the selected item has 0 and the item its window opened from has
    // 40, the result is 40.
    for (const TMenuItem* i = w.Selected >= 0 ? w.Item(w.Selected) : w.Root; i; i = i->Parent())
      if (i->HelpContext() != 0) return i->HelpContext();
  }
  return HelpContext();
}

void TQuickPopupMenu::RunPendingCommands() {
  std::vector<uint16_t> run;
  // Taken out of the member first, so a click that opens a menu again fills a fresh queue and a
  // nested call cannot run these commands twice.
  run.swap(FPending);
  TDestroyGuard guard(this);
  for (uint16_t c : run) {
    // The item may have gone (a handler rebuilt the menu): then nothing runs.
    if (TMenuItem* i = FindMenuCommand(c)) i->Click();
  }
  (void)guard;
}

void TQuickPopupMenu::Popup(int X, int Y) {
  if (TQuickMenuModel* other = ActiveQuickMenu(); other && other != &FModel) other->Close();
  if (FModel.Running()) return;
  TDestroyGuard alive(this);
  if (!FSource) DoPopup(this);  // a stand-in's source had its OnPopup already
  // The OnPopup handler may have deleted this menu, so no member is touched before this check.
  if (!alive.Alive()) return;
  TMenuItem* root = Root();
  if (QuickMenuAppHooks().ShowMenuHints && QuickMenuAppHooks().ShowMenuHints()) FillMenuHints(root);
  FModel.Shared = SharedMenuProp();
  FModel.LeftButtonOnly = TrackButton() == tbLeftButton;
  FModel.HAlign = Alignment() == paRight ? 1 : Alignment() == paCenter ? 2 : 0;
  // Comes after the settings above, so it can still override them, and before Open, which needs
  // the area and the held buttons.
  if (gPrepare) gPrepare(*this, X, Y);
  // Nothing was shown, so OnCloseMenu does not fire either.
  if (!FModel.Open(root, {X, Y}, RightDownAtPopup, LeftDownAtPopup)) return;
  // Open may already have selected a default or checked item, which then stays selected.
  if (SelectFirst && FModel.Windows()[0].Selected < 0) {
    int32_t first = FirstSelectable(FModel.Windows()[0].L.Items);
    if (first >= 0) FModel.Select(0, first);
  }
  {
    TQuickMenuAppHooks& h = QuickMenuAppHooks();
    if (h.LoopStarts) h.LoopStarts(*this);
    if (gPresenter) gPresenter(*this);
    if (h.LoopEnds) h.LoopEnds(*this);
  }
  // Without a window layer nothing can run the loop: the menu closes at once.
  FModel.Close();
  if (OnCloseMenu) OnCloseMenu(this);
  // Runs last, when the model is closed again, so a click handler can open this menu anew.
  RunPendingCommands();
}

}  // namespace rz
