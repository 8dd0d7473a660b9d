#include <gtest/gtest.h>

#include <vector>

#include "classlib/Classes.h"
#include "classlib/TypInfo.h"

using namespace rz;

namespace {
std::vector<std::string>* gLog = nullptr;

struct Probe : TComponent {
  explicit Probe(TComponent* Owner, std::string Id = "") : TComponent(Owner), id(std::move(Id)) {}
  ~Probe() override {
    RunDestruction();
    if (gLog) gLog->push_back("free " + id);
  }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == ref) ref = nullptr;
  }
  void SetRef(TComponent* C) {
    ref = C;
    if (C) C->FreeNotification(this);
  }
  std::string id;
  TComponent* ref = nullptr;
};
}  // namespace

TEST(ComponentTest, OwnerFreesOwnedLastFirst) {
  std::vector<std::string> log;
  gLog = &log;
  auto* root = new Probe(nullptr, "root");
  new Probe(root, "a");
  auto* b = new Probe(root, "b");
  new Probe(b, "b1");
  new Probe(root, "c");
  EXPECT_EQ(root->ComponentCount(), 3);
  EXPECT_EQ(b->Owner(), root);
  EXPECT_EQ(b->ComponentIndex(), 1);
  root->Free();
  gLog = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"free c", "free b1", "free b", "free a", "free root"}));
}

TEST(ComponentTest, FreedComponentLeavesItsOwner) {
  auto* root = new Probe(nullptr);
  auto* a = new Probe(root);
  delete a;  // a plain delete unlinks as well as Free
  EXPECT_EQ(root->ComponentCount(), 0);
  root->Free();
}

TEST(ComponentTest, FreeNotificationClearsReferences) {
  auto* formA = new Probe(nullptr);
  auto* formB = new Probe(nullptr);
  auto* holder = new Probe(formA);
  auto* target = new Probe(formB);
  holder->SetRef(target);
  target->Free();
  EXPECT_EQ(holder->ref, nullptr);

  // The link is dropped both ways: freeing the holder first leaves nothing dangling behind.
  auto* target2 = new Probe(formB);
  holder->SetRef(target2);
  holder->Free();
  target2->Free();
  formA->Free();
  formB->Free();
}

TEST(ComponentTest, DestroyingStateReachesOwnedComponents) {
  struct Watch : TComponent {
    using TComponent::TComponent;
    bool* sawDestroying = nullptr;
    ~Watch() override {
      RunDestruction();
      if (sawDestroying) *sawDestroying = IsDestroying() && Owner() == nullptr;
    }
  };
  bool saw = false;
  auto* root = new TComponent(nullptr);
  auto* w = new Watch(root);
  w->sawDestroying = &saw;
  root->Free();
  EXPECT_TRUE(saw);
}

TEST(ComponentTest, Names) {
  auto* root = new TComponent(nullptr);
  auto* a = new TComponent(root);
  auto* b = new TComponent(root);
  a->SetName(u"Button1");
  EXPECT_EQ(root->FindComponent(u"button1"), a);  // names compare without case
  EXPECT_THROW(b->SetName(u"BUTTON1"), EComponentError);
  EXPECT_THROW(b->SetName(u"1abc"), EComponentError);
  EXPECT_THROW(b->SetName(u"a b"), EComponentError);
  a->SetName(u"BUTTON1");  // renaming itself with another case is fine
  b->SetName(u"_x2");
  EXPECT_EQ(b->Name(), u"_x2");
  b->SetName(u"");
  EXPECT_EQ(root->FindComponent(u""), nullptr);
  root->Free();
}

TEST(ComponentTest, ClassInformation) {
  TComponent c(nullptr);
  EXPECT_EQ(c.ClassName(), "TComponent");
  EXPECT_TRUE(c.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_EQ(FindClass("tcomponent"), &TComponent::StaticClass());
  ASSERT_NE(TComponent::StaticClass().FindProp("tag"), nullptr);
  EXPECT_EQ(TComponent::StaticClass().FindProp("Nope"), nullptr);
}
