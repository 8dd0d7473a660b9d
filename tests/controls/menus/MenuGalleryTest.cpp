// Pictures of open menus for people to look at, in out/gallery/: the memo's context menu, a
// menu with a submenu, check and radio items, labelled separators, disabled items and two
// columns, a menu wider than a small screen with its scroll bar, and a menu caught while it
// opens, at 100 and 200 %. Each window is printed into a memory surface while the loop runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "controls/memo/QuickMemoMenu.h"
#include "controls/menus/QuickPopup.h"
#include "controls/menus/QuickPopupWindow.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "host/Png.h"

namespace rz {
namespace {

std::string gName;
int gShots = 0;
int gStep = 0;
std::function<void()> gBeforeShot;

BOOL CALLBACK Shoot(HWND W, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(W, cls, 64);
  if (std::wstring(cls) != L"RzQuickMenuWindow") return TRUE;
  RECT r;
  GetWindowRect(W, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(W, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  // Rows of a 24-bit DIB are padded to 4 bytes; the writer takes them packed.
  int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> packed(static_cast<size_t>(w) * 3 * h);
  for (int y = 0; y < h; ++y)
    memcpy(&packed[static_cast<size_t>(y) * w * 3], static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * stride,
           static_cast<size_t>(w) * 3);
  std::vector<uint8_t> png = EncodePngFromBottomUpBGR(packed.data(), w, h);
  std::filesystem::path dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / (gName + "_" + std::to_string(gShots++) + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return TRUE;
}

// Keys that open the submenu, then the pictures, then Escape until the menu is gone.
void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD) {
  TQuickMenuModel* m = ActiveQuickMenu();
  if (!m) return;
  ++gStep;
  if (gStep == 1) {
    m->Key(VK_DOWN);
    m->Key(VK_RIGHT);
  } else if (gStep == 2) {
    if (gBeforeShot) gBeforeShot();
    EnumThreadWindows(GetCurrentThreadId(), Shoot, 0);
  } else {
    m->Close();
  }
}

void Show(TQuickPopupMenu& M, const std::string& Name, float Scale) {
  TQuickMenuProp saved = SharedMenuProp();
  SharedMenuProp().M = MenuMetricsForScale(Scale);
  gName = Name;
  gShots = 0;
  gStep = 0;
  UINT_PTR t = SetTimer(nullptr, 0, 20, Step);
  M.Popup(40, 40);
  KillTimer(nullptr, t);
  SharedMenuProp() = saved;
  EXPECT_GE(gShots, 1) << Name;
}

TQuickMenuItem* Add(TMenuItem* Parent, TComponent* Owner, const char16_t* Caption) {
  auto* i = new TQuickMenuItem(Owner);
  i->SetCaption(Caption);
  Parent->Add(i);
  return i;
}

TEST(MenuGallery, MemoAndDemoMenus) {
  for (float s : {1.0f, 2.0f}) {
    std::string pct = s == 1 ? "100" : "200";
    {
      TQuickPopupMenu m(nullptr);
      BuildQuickMemoMenu(m, TNotifyEvent());
      Show(m, "menus_memo_" + pct, s);
    }
    TQuickPopupMenu m(nullptr);
    TMenuItem* r = m.Items();
    TQuickMenuItem* sub = Add(r, &m, u"&Open recent");
    Add(sub, &m, u"notes.txt");
    Add(sub, &m, u"ideas.txt");
    Add(r, &m, u"-Options");
    Add(r, &m, u"Word wrap")->SetChecked(true);
    Add(r, &m, u"Disabled checked")->SetChecked(true);
    r->Items(r->Count() - 1)->SetEnabled(false);
    Add(r, &m, u"-Size");
    for (const char16_t* c : {u"Small", u"Medium", u"Large"}) {
      TQuickMenuItem* i = Add(r, &m, c);
      i->SetRadioItem(true);
      i->SetChecked(c[0] == u'M');
    }
    Add(r, &m, u"Disabled radio")->SetRadioItem(true);
    r->Items(r->Count() - 1)->SetEnabled(false);
    Add(r, &m, u"-");
    TQuickMenuItem* cut = Add(r, &m, u"Cu&t");
    cut->SetShortCut(TextToShortCut(u"Ctrl+X"));
    TQuickMenuItem* col2 = Add(r, &m, u"Second column");
    col2->SetBreak(mbBarBreak);
    Add(r, &m, u"Paste")->SetShortCut(TextToShortCut(u"Ctrl+V"));
    Add(r, &m, u"Unavailable")->SetEnabled(false);
    Show(m, "menus_demo_" + pct, s);
    // A menu wider than a small screen: its scroll bar along the bottom.
    TQuickPopupMenu wide(nullptr);
    for (int i = 0; i < 64; ++i) Add(wide.Items(), &wide, (u"Preset " + std::u16string(1, u'A' + i % 26)).c_str());
    static int scaleOfArea;
    scaleOfArea = static_cast<int>(s);
    SetMenuWorkAreaQuery([](TPoint) { return TRect{0, 0, 420 * scaleOfArea, 330 * scaleOfArea}; });
    Show(wide, "menus_wide_" + pct, s);
    SetMenuWorkAreaQuery(nullptr);
    // A menu opening at the third animation level, 64 ms in on a manual clock: lower items
    // arrive later, sliding in from the left.
    TManualAnimClock clock;
    SetAnimClockOverride(&clock);
    const int32_t fancy = FancyAnimations;
    FancyAnimations = 3;
    TQuickPopupMenu opening(nullptr);
    for (const char16_t* c : {u"New page", u"Duplicate page", u"-", u"Rename", u"Move up", u"Move down", u"-",
                              u"Export", u"Print", u"Delete page"})
      Add(opening.Items(), &opening, c);
    gBeforeShot = [&] { clock.Tick(64); };
    Show(opening, "menus_opening_" + pct, s);
    gBeforeShot = nullptr;
    FancyAnimations = fancy;
    SetAnimClockOverride(nullptr);
  }
}

}  // namespace
}  // namespace rz
