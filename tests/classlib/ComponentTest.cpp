/*
 * Tests component ownership, free notifications, naming and class information. Probe records its
 * destruction in a log that a test lends through gLog, and drops its reference when told that the
 * target is going. The trees are built on the heap, and freeing a root frees what it still owns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "classlib/Classes.h"
#include "classlib/TypInfo.h"

using namespace rz;

namespace {
// Points to a local of the running test, which must reset it before returning; null turns logging
// off.
std::vector<std::string>* gLog = nullptr;

struct Probe : TComponent {
  explicit Probe(TComponent* Owner, std::string Id = "") : TComponent(Owner), id(std::move(Id)) {}
  ~Probe() override {
    // Called from the most derived destructor, while the Notification override can still be
    // reached. Owned components are freed here too, so their log entries come before this one's.
    RunDestruction();
    if (gLog) gLog->push_back("free " + id);
  }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == ref) ref = nullptr;
  }
  void SetRef(TComponent* C) {
    ref = C;
    // Without this registration the target's removal would not be announced to a holder under
    // another owner.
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
  // Last created goes first: c, then b, which frees its own b1 before logging itself, then a, and
  // the root at the end.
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
  // Holder and target have different owners, so only the link made by SetRef connects them.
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
      // Read after RunDestruction: the component must still report that it is being destroyed, yet
      // already be detached from its owner.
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
  // Clashes with a's name, since case is ignored. The next two names fail for their form: a
  // leading digit and a space.
  EXPECT_THROW(b->SetName(u"BUTTON1"), EComponentError);
  EXPECT_THROW(b->SetName(u"1abc"), EComponentError);
  EXPECT_THROW(b->SetName(u"a b"), EComponentError);
  a->SetName(u"BUTTON1");  // renaming itself with another case is fine
  b->SetName(u"_x2");
  EXPECT_EQ(b->Name(), u"_x2");
  b->SetName(u"");
  // An unnamed component is not found by the empty name, although b has just become one.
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

TEST(ComponentTest, ManyNamesStayFindableThroughRenamesAndRemovals) {
  auto* root = new TComponent(nullptr);
  std::vector<TComponent*> all;
  for (int i = 0; i < 100; ++i) {
    auto* c = new TComponent(root);
    // The first letter cycles through 26 and the second counts the cycles: 2 gives "ItemCa", 28
    // gives "ItemCb" and 99 gives "ItemVd", so the names are distinct even without case.
    c->SetName(u"Item" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
               std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    all.push_back(c);
  }
  EXPECT_EQ(root->FindComponent(u"itemca"), all[2]);
  // The failed rename must leave all[2] as the holder of the name; its own rename below then
  // releases it.
  EXPECT_THROW(all[3]->SetName(u"ITEMCA"), EComponentError);
  all[2]->SetName(u"Renamed");
  EXPECT_EQ(root->FindComponent(u"ItemCa"), nullptr);
  EXPECT_EQ(root->FindComponent(u"renamed"), all[2]);
  all[3]->SetName(u"ItemCa");  // the old name is free again
  EXPECT_EQ(root->FindComponent(u"ItemCa"), all[3]);
  all[3]->Free();
  EXPECT_EQ(root->FindComponent(u"ItemCa"), nullptr);
  auto* other = new TComponent(nullptr);
  other->InsertComponent(all[4]);  // moving to another owner takes the name along
  EXPECT_EQ(root->FindComponent(all[4]->Name()), nullptr);
  EXPECT_EQ(other->FindComponent(all[4]->Name()), all[4]);
  // Frees all[4] as well, which now belongs here; the root frees the remaining ones.
  other->Free();
  root->Free();
}
