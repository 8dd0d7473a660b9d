// The selector's shared menu: filled from the host of the instance it was opened on, and the
// chosen entry sent with that instance's tag.
#include <gtest/gtest.h>

#include <functional>

#include "FakeHost.h"
#include "classlib/Create.h"
#include "plugin/SynthRes.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

// An editor form that is a component, so the selector it owns leads back to it.
class TFormComponent : public TComponent, public TPlainNotebookEditor {
 public:
  TFormComponent() : TComponent(nullptr) {
    // The form is passed as owner, so the selector is freed along with it and needs no delete
    // here.
    Selector = new TComponent(this);
    Selector->SetTag(0);
  }
  TComponent* Selector;
};

std::unique_ptr<INotebookEditor> MakeForm(TTestPlug&) { return std::make_unique<TFormComponent>(); }

// The presenter is set as a plain function and cannot carry state, so the test's script sits in a
// global. It runs while the menu is open and plays the part of the user.
std::function<void(TQuickPopupMenu&)> gScript;
void Present(TQuickPopupMenu& M) {
  if (gScript) gScript(M);
}

struct SynthResTest : ::testing::Test {
  test::TFakeHost Host;
  std::unique_ptr<TSynthResModule> Res;
  void SetUp() override {
    PlugLibraryStartup(nullptr);
    // The factory has to be in place before Make is called: SelectorOf needs the editor to be a
    // TFormComponent and uses the result of its cast without a check.
    SetNotebookEditorFactory(&MakeForm);
    SetQuickMenuPresenter(&Present);
    Res.reset(Create<TSynthResModule>(nullptr));
  }
  void TearDown() override {
    Res.reset();
    SetQuickMenuPresenter(nullptr);
    // Scripts capture locals of the test by reference, so none may stay behind once the test has
    // ended.
    gScript = nullptr;
    // Destroying an instance takes it out of Instances, so the loop walks a copy of the list.
    for (TNativeTarvelPlug* p : std::vector(PlugHelper().Instances)) p->Object()->Table->DestroyPlugin(p->Object());
    SetNotebookEditorFactory(nullptr);
    PlugLibraryShutdown();
  }
  TTestPlug* Make(TPlugPtr Tag) { return new TTestPlug(Tag, &Host.Host); }
  static TComponent* SelectorOf(TTestPlug* P) { return dynamic_cast<TFormComponent*>(P->Editor())->Selector; }
};

TEST_F(SynthResTest, SecondInstanceAsksAndDispatchesWithItsOwnTag) {
  // The first instance is there to be picked by mistake: code that took the first or some global
  // instance would send tag 7.
  Make(7);
  TTestPlug* b = Make(8);
  Host.Menu = {{"Automation active", pmeChecked}, {"Reset automation", 0}, {"Off", pmeDisabled}};
  // Drops the calls made while the instances were created, so that front() is the first one caused
  // by the menu.
  Host.Calls.clear();
  int opened = 0;
  gScript = [&](TQuickPopupMenu& M) {
    ++opened;
    ASSERT_EQ(M.Items()->Count(), 3);
    EXPECT_TRUE(M.Items()->Items(0)->Checked());
    EXPECT_FALSE(M.Items()->Items(2)->Enabled());
    // The first 0x28 lands on entry 0 and the second on entry 1, which 0x0D then chooses.
    M.Model().Key(0x28);
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
  };
  Res->WheelMenu->SetPopupComponent(SelectorOf(b));
  Res->WheelMenu->Popup(50, 50);
  EXPECT_EQ(opened, 1);
  ASSERT_FALSE(Host.Calls.empty());
  for (const test::TCall& c : Host.Calls) EXPECT_EQ(c.Tag, 8) << "only the second instance's host tag is used";
  EXPECT_EQ(Host.Calls.front(), (test::TCall{8, hcMenuEntry, 0, 0}));
  EXPECT_EQ(Host.Calls.back(), (test::TCall{8, 0, 0, 1})) << "parameter 0, entry 1";
}

// Each half lacks one thing. First the component is known but the host offers no entries; then
// there is an entry, but the component belongs to no form.
TEST_F(SynthResTest, HostWithoutEntriesOrUnknownComponentOpensNothing) {
  TTestPlug* a = Make(7);
  int opened = 0;
  gScript = [&](TQuickPopupMenu&) { ++opened; };
  Res->WheelMenu->SetPopupComponent(SelectorOf(a));
  Res->WheelMenu->Popup(50, 50);
  Host.Menu = {{"Entry", 0}};
  TComponent stray(nullptr);
  Res->WheelMenu->SetPopupComponent(&stray);
  Res->WheelMenu->Popup(50, 50);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(Res->WheelMenu->Items()->Count(), 0);
}

TEST_F(SynthResTest, InstanceGoneBeforeTheClickSendsNothing) {
  TTestPlug* a = Make(7);
  Host.Menu = {{"Entry", 0}};
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    // The entry is already chosen when its instance goes away, and the menu acts on the choice
    // only after the script returns. It must find out by then that the instance no longer exists.
    a->Object()->Table->DestroyPlugin(a->Object());
    // Clearing comes after the destruction, so that anything recorded from here on was sent for an
    // instance that is gone.
    Host.Calls.clear();
  };
  Res->WheelMenu->SetPopupComponent(SelectorOf(a));
  Res->WheelMenu->Popup(50, 50);
  EXPECT_TRUE(Host.Calls.empty());
}

TEST_F(SynthResTest, ModuleSetsTheSharedScheme) {
  // The test only reads: the colours must be in place once SetUp has created the module. The
  // background is the value that the notebook answers to pcBackColor.
  EXPECT_EQ(SharedMenuProp().C.Background, 0xD5D1CCu);
  EXPECT_EQ(SharedMenuProp().C.SelBack, 0x75716Cu);
}

}  // namespace
}  // namespace rz
