// The menu bar under Wine with real input from a second thread (real presses and keys, the
// pointer's moves and clicks posted while a menu's loop runs): a click opens a bar item's
// menu, Left and Right move between bar items (skipping a disabled one, wrapping), the pointer
// moving onto another bar item opens that one, a click on the open item closes it, an item
// chosen runs its click. Then pictures of the bar with a menu open, at 100 and 200 %.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MenuInput.h"
#include "classlib/Forms.h"
#include "controls/framework/QuickControls.h"
#include "controls/menus/NewMenu.h"
#include "graphics/QuickFont.h"
#include "host/Png.h"
#include "platform/Strings.h"

namespace rz {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void UseBuildFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string p = std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
  for (auto& c : p)
    if (c == '/') c = '\\';
  std::vector<std::u16string> folders = FontFolders();
  folders.push_back(Utf8ToUtf16("Z:" + p));
  SetFontFolders(folders);
}

// What the bar's menu did, seen from the test's thread; Shown is set once a window is on the
// screen (a thread timer armed at its opening fires inside the loop).
struct TBarWatch : TObject {
  TSignal Shown, Clicked;
  std::vector<std::string> Opened;  // root captions of the top windows
  std::vector<std::string> Selected;
  std::vector<std::string> Clicks;
  std::vector<TRect> Rects;  // the top window's items (screen)
  std::function<void()> WhileShown;
  static TBarWatch* Current;
  void Open(TObject*, TQuickMenuWindow* W) {
    if (W->Level() != 0) return;
    Opened.push_back(Utf16ToUtf8(StripHotkey(W->RootItem()->Caption())));
    Current = this;
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &TBarWatch::AfterShow);
  }
  void Select(TObject*, TMenuItem* I) {
    if (I) Selected.push_back(Utf16ToUtf8(I->Caption()));
  }
  void Click(TObject* S) {
    Clicks.push_back(Utf16ToUtf8(static_cast<TMenuItem*>(S)->Caption()));
    Clicked.Set();
  }
  static void CALLBACK AfterShow(HWND, UINT, UINT_PTR Id, DWORD) {
    TBarWatch* w = Current;
    TQuickMenuModel* m = ActiveQuickMenu();
    if (!w || !m || m->Windows().empty()) return;
    KillTimer(nullptr, Id);
    w->Rects.clear();
    for (size_t i = 0; i < m->Windows()[0].L.Items.size(); ++i)
      w->Rects.push_back(m->ItemScreenRect(0, static_cast<int32_t>(i)));
    if (w->WhileShown) w->WhileShown();
    w->Shown.Set();
  }
};
TBarWatch* TBarWatch::Current = nullptr;

struct TBarForm {
  TForm* Form = nullptr;
  TNewMenu* Bar = nullptr;
  TMenu* Menu = nullptr;
  TBarWatch W;
  explicit TBarForm(int Ppi = 96) {
    UseBuildFonts();
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(80, 80, 420, 160);
    Menu = new TMenu(Form);
    auto add = [&](TMenuItem* Parent, const char16_t* Caption, bool Enabled = true) {
      auto* i = new TQuickMenuItem(Form);
      i->SetCaption(Caption);
      i->SetEnabled(Enabled);
      i->OnClick = TNotifyEvent(&W, &TBarWatch::Click);
      Parent->Add(i);
      return i;
    };
    TMenuItem* file = add(Menu->Items(), u"&File");
    add(file, u"New");
    add(file, u"Open");
    TMenuItem* edit = add(Menu->Items(), u"&Edit");
    add(edit, u"Cut");
    add(edit, u"Copy");
    add(edit, u"-");
    add(edit, u"Paste");
    TMenuItem* off = add(Menu->Items(), u"Tools", false);
    add(off, u"Never");
    TMenuItem* help = add(Menu->Items(), u"&Help");
    add(help, u"About");
    // Bar items run their click before opening, and the test counts only chosen items.
    for (int i = 0; i < Menu->Items()->Count(); ++i) Menu->Items()->Items(i)->OnClick = nullptr;
    Bar = new TNewMenu(Form);
    Bar->SetParent(Form);
    Bar->SetBounds(0, 0, 420, 24);
    Bar->SetMenu(Menu);
    if (Ppi != 96) Form->ScaleForPPI(Ppi);
    TQuickPopupMenu* p = Bar->PopupMenuOfBar();
    p->OnOpenWindow = TOnOpenWindow(&W, &TBarWatch::Open);
    p->OnSelectItem = TOnSelectItem(&W, &TBarWatch::Select);
    Form->Show();
    Pump();
  }
  ~TBarForm() {
    Free(Form);
    Pump();
  }
  TPoint ItemCentre(int I) {
    const TMenuBarItem& b = Bar->BarItems()[static_cast<size_t>(I)];
    return Bar->ClientToScreen(TPoint{(b.Left + b.Right) / 2, Bar->Height() / 2});
  }
  // Pumps until the script has ended and no menu is open.
  void Run(std::atomic<bool>& Ended) {
    const int64_t until = NowMs() + 20000;
    while (!(Ended && Bar->OpenItem() < 0 && !ActiveQuickMenu()) && NowMs() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
  }
};

void Rescue() {
  for (int i = 0; i < 4; ++i) TInjector::Key(VK_ESCAPE);
}

TEST(NewMenuGui, KeysAndThePointerMoveBetweenBarItems) {
  TBarForm f;
  std::atomic<bool> ended{false};
  bool ok = true;
  const TPoint file = f.ItemCentre(0), edit = f.ItemCentre(1), help = f.ItemCentre(3);
  TInjector inj([&](TInjector&) {
    auto shown = [&] { return ok = ok && TInjector::Wait(f.W.Shown.H); };
    TInjector::RealClick(file.X, file.Y);
    if (!shown()) return Rescue(), void(ended = true);
    for (WORD k : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT}) {
      TInjector::Key(k);
      if (!shown()) return Rescue(), void(ended = true);
    }
    // The pointer onto another bar item opens that one; a click on it then closes it.
    TInjector::MoveTo(edit.X, edit.Y);
    if (!shown()) return Rescue(), void(ended = true);
    TInjector::Click(edit.X, edit.Y);
    ended = true;
  });
  f.Run(ended);
  inj.Join();
  Pump();
  EXPECT_TRUE(ok) << "a menu did not open";
  EXPECT_EQ(f.W.Opened, (std::vector<std::string>{"File", "Edit", "Help", "File", "Help", "Edit"}))
      << "Right skips the disabled item and wraps; the click on the open item only closes it";
  // Opened by keys, each menu starts on its first item.
  EXPECT_EQ(f.W.Selected, (std::vector<std::string>{"Cut", "About", "New", "About"}));
  EXPECT_TRUE(f.W.Clicks.empty());
  EXPECT_EQ(f.Bar->OpenItem(), -1);
  (void)help;
}

TEST(NewMenuGui, AnItemChosenFromTheBarRunsItsClick) {
  TBarForm f;
  std::atomic<bool> ended{false};
  bool ok = true;
  const TPoint edit = f.ItemCentre(1);
  TInjector inj([&](TInjector&) {
    TInjector::RealClick(edit.X, edit.Y);
    if (!(ok = TInjector::Wait(f.W.Shown.H))) return Rescue(), void(ended = true);
    const TRect copy = f.W.Rects[1];
    TInjector::Click((copy.Left + copy.Right) / 2, (copy.Top + copy.Bottom) / 2);
    ok = TInjector::Wait(f.W.Clicked.H);
    if (!ok) Rescue();
    ended = true;
  });
  f.Run(ended);
  inj.Join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.W.Clicks, std::vector<std::string>{"Copy"});
}

TEST(NewMenuGui, AcceleratorOpensItsItem) {
  TBarForm f;
  std::atomic<bool> ended{false};
  TInjector inj([&](TInjector&) {
    if (TInjector::Wait(f.W.Shown.H)) TInjector::Key(VK_ESCAPE);
    ended = true;
  });
  EXPECT_TRUE(f.Bar->OpenByAccelerator(u'h'));
  f.Run(ended);
  inj.Join();
  EXPECT_EQ(f.W.Opened, std::vector<std::string>{"Help"});
  EXPECT_FALSE(f.Bar->OpenByAccelerator(u'x'));
}

// The screen under the bar and its open menu, for people to look at.
void ShootScreen(const TRect& R, const std::string& Name) {
  const int w = R.Width(), h = R.Height();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  BitBlt(dc, 0, 0, w, h, screen, R.Left, R.Top, SRCCOPY);
  GdiFlush();
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> packed(static_cast<size_t>(w) * 3 * h);
  for (int y = 0; y < h; ++y)
    memcpy(&packed[static_cast<size_t>(y) * w * 3], static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * stride,
           static_cast<size_t>(w) * 3);
  std::vector<uint8_t> png = EncodePngFromBottomUpBGR(packed.data(), w, h);
  std::filesystem::path dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / (Name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST(NewMenuGui, Gallery) {
  for (int ppi : {96, 192}) {
    TQuickMenuProp saved = SharedMenuProp();
    SharedMenuProp().M = MenuMetricsForScale(ppi / 96.0f);
    {
      TBarForm f(ppi);
      const std::string name = std::string("menus_newmenu_") + (ppi == 96 ? "100" : "200");
      f.W.WhileShown = [&] {
        // Let the windows paint, then take the bar and the menu below it.
        for (int i = 0; i < 5; ++i) {
          RedrawWindow(nullptr, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
          Pump();
        }
        TRect r = f.Form->BoundsRect();
        TQuickMenuModel* m = ActiveQuickMenu();
        if (m && !m->Windows().empty()) r.Bottom = std::max(r.Bottom, m->Windows()[0].Bounds.Bottom + 4);
        ShootScreen(r, name);
      };
      std::atomic<bool> ended{false};
      const TPoint edit = f.ItemCentre(1);
      TInjector inj([&](TInjector&) {
        TInjector::RealClick(edit.X, edit.Y);
        TInjector::Wait(f.W.Shown.H);
        TInjector::Key(VK_ESCAPE);
        ended = true;
      });
      f.Run(ended);
      inj.Join();
      EXPECT_EQ(f.W.Opened, std::vector<std::string>{"Edit"});
    }
    SharedMenuProp() = saved;
  }
}

}  // namespace
}  // namespace rz
