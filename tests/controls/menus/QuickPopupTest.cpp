// TQuickPopupMenu over the class library's menu: the popup event fills the items, an empty or
// all-invisible menu opens nothing, chosen items run through their command numbers.
#include <gtest/gtest.h>

#include <functional>

#include "controls/menus/QuickPopup.h"

namespace rz {
namespace {

std::function<void(TQuickPopupMenu&)> gScript;
int gPresented = 0;
void Present(TQuickPopupMenu& M) {
  ++gPresented;
  if (gScript) gScript(M);
}

struct QuickPopupTest : ::testing::Test {
  void SetUp() override {
    gPresented = 0;
    gScript = nullptr;
    SetQuickMenuPresenter(&Present);
  }
  void TearDown() override { SetQuickMenuPresenter(nullptr); }
};

struct Clicks {
  std::vector<std::u16string> Names;
  void Click(TObject* S) { Names.push_back(static_cast<TMenuItem*>(S)->Caption()); }
};

TMenuItem* AddItem(TMenu& M, const char16_t* Caption, Clicks& C) {
  auto* i = new TQuickMenuItem(&M);
  i->SetCaption(Caption);
  i->OnClick = TNotifyEvent(&C, &Clicks::Click);
  M.Items()->Add(i);
  return i;
}

TEST_F(QuickPopupTest, EmptyOrInvisibleMenuOpensNothing) {
  TQuickPopupMenu m(nullptr);
  m.Popup(10, 10);
  Clicks c;
  AddItem(m, u"A", c)->SetVisible(false);
  m.Popup(10, 10);
  EXPECT_EQ(gPresented, 0);
  EXPECT_FALSE(m.Model().Running());
}

TEST_F(QuickPopupTest, PopupEventFillsTheItemsAndTheChosenOneRunsAfterTheLoop) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  struct Filler {
    TQuickPopupMenu* M;
    Clicks* C;
    void Fill(TObject*) {
      M->Items()->Clear();
      AddItem(*M, u"One", *C);
      AddItem(*M, u"Two", *C);
    }
  } f{&m, &c};
  m.OnPopup = TNotifyEvent(&f, &Filler::Fill);
  gScript = [&](TQuickPopupMenu& M) {
    EXPECT_EQ(ActiveQuickMenu(), &M.Model());
    M.Model().Key(0x28);
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    EXPECT_TRUE(c.Names.empty()) << "the click runs once the loop lets it";
  };
  m.Popup(100, 100);
  EXPECT_EQ(gPresented, 1);
  EXPECT_EQ(c.Names, std::vector<std::u16string>{u"Two"});
  EXPECT_EQ(ActiveQuickMenu(), nullptr);
  gScript = nullptr;
  m.Popup(100, 100);  // filled afresh: still two items
  EXPECT_EQ(m.Items()->Count(), 2);
}

TEST_F(QuickPopupTest, ItemFreedBeforeItsClickRunsIsSkipped) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  AddItem(m, u"Gone", c);
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x0D);  // nothing selected yet
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    M.Items()->Clear();
  };
  m.Popup(10, 10);
  EXPECT_TRUE(c.Names.empty());
}

TEST_F(QuickPopupTest, NoCloseItemRunsWhileTheMenuStaysOpen) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  auto* keep = static_cast<TQuickMenuItem*>(AddItem(m, u"Keep", c));
  keep->SetFlags(qmfNoClose);
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    M.RunPendingCommands();
    EXPECT_EQ(c.Names.size(), 1u);
    EXPECT_TRUE(M.Model().Running());
    M.Model().Key(0x0D);
  };
  m.Popup(10, 10);
  EXPECT_EQ(c.Names.size(), 2u);
}

}  // namespace
}  // namespace rz
