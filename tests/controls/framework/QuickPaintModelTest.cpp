// The paint-list builder over model trees, and the lists under it.
#include <gtest/gtest.h>

#include <random>

#include "PaintModelTree.h"

using namespace rz;
using rzt::AsControl;
using rzt::AsNode;
using rzt::MakeNode;
using rzt::MakeRoot;
using rzt::TModelNode;

namespace {

// Trees of model nodes stand in for controls, so paint lists can be built and compared without
// windows. Build runs rzt::BuildAndCheck, expects an empty error text and returns the root's own
// list, so the root must outlive the reference. Items turns a list into pairs of node and mode
// that can be compared with hand-worked ones. Later tests drive TQuickPaintList and TQuickList
// directly, for growth, removal and buffer reuse, and ask GetVisibleRegion what remains of a
// control.
TQuickPaintList& Build(TModelNode& Root) {
  std::string err = rzt::BuildAndCheck(Root);
  EXPECT_EQ(err, "");
  return *Root.list;
}

// Keeps the list's order, which runs from the front to the back, and compares nodes by address,
// not by content.
std::vector<std::pair<TModelNode*, int>> Items(const TQuickPaintList& L) {
  std::vector<std::pair<TModelNode*, int>> v;
  for (int32_t i = 0; i < L.Count(); ++i) v.emplace_back(AsNode(L.Item(i).Control), L.Item(i).Mode);
  return v;
}

TEST(PaintListBuild, OrderIsTopDownAndCoveredChildrenGetNoItem) {
  auto root = MakeRoot(100, 80, 0xFF101010);
  TModelNode* under = root->Add(MakeNode({10, 10, 30, 30}, 0xFFFF0000, false));
  TModelNode* over = root->Add(MakeNode({0, 0, 50, 50}, 0xFF0000FF, false));
  TModelNode* win = root->Add(MakeNode({60, 0, 100, 40}, 0xFF00FF00, true));
  TModelNode* inWin = win->Add(MakeNode({5, 5, 15, 15}, 0xFFFFFF00, false));
  // The overlay flag gives the root a second item, in front of its children, besides the one for
  // its background.
  root->flags |= qcOverlay;
  TQuickPaintList& l = Build(*root);
  std::vector<std::pair<TModelNode*, int>> want{
      {root.get(), pmOwnerOverlay}, {win, pmWinChild}, {over, pmChild}, {root.get(), pmOwner}};
  EXPECT_EQ(Items(l), want);
  (void)under;
  // The windowed child's own list, in its coordinates.
  std::vector<std::pair<TModelNode*, int>> inner{{inWin, pmChild}, {win, pmOwner}};
  EXPECT_EQ(Items(*win->list), inner);
  EXPECT_EQ(win->list->Item(0).Bounds, (TRect{5, 5, 15, 15}));
  // The window's own list starts at its top left corner; this offset of (60, 0) carries it into
  // the root's coordinates.
  EXPECT_EQ(l.Item(1).Offset, (TPoint{60, 0}));
  // The root's own item: everything but what the opaque children cover, as a region.
  const TQuickPaintItem& own = l.Item(3);
  ASSERT_NE(own.Rgn, nullptr);
  // (20, 20) lies under the opaque child that covers 0 to 50. (55, 60) is right of that child and
  // below the window, which ends at y = 40.
  EXPECT_FALSE(own.Rgn->Contains(20, 20));
  EXPECT_TRUE(own.Rgn->Contains(55, 60));
  // The uncovered rest still touches all four edges of the root, so its box is the whole root
  // although the region has gaps.
  EXPECT_EQ(own.Bounds, (TRect{0, 0, 100, 80}));
}

TEST(PaintListBuild, TranslucentWindowDoesNotHideWhatIsBehindIt) {
  auto root = MakeRoot(60, 60, 0xFF101010);
  TModelNode* behind = root->Add(MakeNode({0, 0, 30, 30}, 0xFFFF0000, false));
  TModelNode* glass = root->Add(MakeNode({0, 0, 60, 60}, 0xFF0000FF, true));
  glass->alpha = 128;
  glass->Add(MakeNode({0, 0, 60, 60}, 0xFF00FF00, false));  // opaque, but inside the glass
  TQuickPaintList& l = Build(*root);
  EXPECT_GE(l.IndexOfControl(AsControl(behind)), 0);
  // Opaque glass: now the sibling and the root are hidden.
  glass->alpha = 256;
  TQuickPaintList& l2 = Build(*root);
  EXPECT_LT(l2.IndexOfControl(AsControl(behind)), 0);
  EXPECT_LT(l2.IndexOfControl(AsControl(root.get())), 0);
}

TEST(PaintListBuild, WindowsThatPaintThemselvesAreCutFromTheClip) {
  auto root = MakeRoot(60, 40, 0xFF101010);
  TModelNode* native = root->Add(MakeNode({10, 10, 20, 20}, 0xFF00FFFF, true));
  // Three cases follow: a window that isn't quick, a quick window that is a paint root of its own,
  // and a window like the first but invisible. Only the first two are cut out, so (50, 15) stays
  // in the clip.
  native->quick = false;
  TModelNode* other = root->Add(MakeNode({30, 10, 40, 20}, 0xFF00FFFF, true));
  other->flags = qcPaintRoot | qcBuffered;
  TModelNode* hidden = root->Add(MakeNode({45, 10, 55, 20}, 0xFF00FFFF, true));
  hidden->quick = false;
  hidden->visible = false;
  TQuickPaintList& l = Build(*root);
  ASSERT_TRUE(l.ClipRgn);
  EXPECT_FALSE(l.ClipRgn->Contains(15, 15));
  EXPECT_FALSE(l.ClipRgn->Contains(35, 15));
  EXPECT_TRUE(l.ClipRgn->Contains(50, 15));
  EXPECT_EQ(l.IndexOfControl(AsControl(native)), -1);
  // Nothing cut: the clip is dropped.
  root->kids.clear();
  EXPECT_FALSE(Build(*root).ClipRgn);
}

TEST(PaintListBuild, HiddenWindowClearsItsChildrensLists) {
  auto root = MakeRoot(60, 40, 0xFF101010);
  TModelNode* win = root->Add(MakeNode({0, 0, 30, 30}, 0xFF00FF00, true));
  TModelNode* inner = win->Add(MakeNode({0, 0, 20, 20}, 0xFF0000FF, true));
  inner->Add(MakeNode({0, 0, 5, 5}, 0xFFFF0000, false));
  Build(*root);
  // Checked while visible, so that the count of 0 below shows that the list was really cleared.
  EXPECT_GT(inner->list->Count(), 0);
  win->visible = false;
  Build(*root);
  EXPECT_EQ(win->list->Count(), 0);
  EXPECT_EQ(inner->list->Count(), 0);
  // An empty list is still valid: the clearing reaches down through the hidden window and leaves
  // the inner list up to date.
  EXPECT_EQ(inner->list->Valid, 1);
}

TEST(PaintListBuild, RandomTreesKeepTheInvariants) {
  // A fixed seed makes every run build the same trees, so a failing round can be repeated.
  std::mt19937 g(777);
  for (int round = 0; round < 400; ++round) {
    // From 0 to 299 bytes, so a tree made from no input at all can occur too.
    std::vector<uint8_t> bytes(size_t(g() % 300));
    for (auto& b : bytes) b = uint8_t(g());
    auto root = rzt::TreeFromBytes(bytes.data(), bytes.size());
    ASSERT_EQ(rzt::BuildAndCheck(*root), "") << "round " << round << "\n" << rzt::Describe(*root);
    // A second build over the same list gives the same items (buffers are reused).
    auto before = Items(*root->list);
    ASSERT_EQ(rzt::BuildAndCheck(*root), "");
    ASSERT_EQ(Items(*root->list), before);
  }
}

TEST(PaintList, ItemBuffersHaveTheRecordsSizeAndAreReused) {
  TQuickPaintList l;
  EXPECT_EQ(l.ItemSize(), int32_t(sizeof(TQuickPaintItem)));
  EXPECT_TRUE(l.KeepOrder());
  TQuickRegion vis(TRect{0, 0, 100, 100});
  // The control pointers are made-up, distinct numbers. The list may store and compare them but
  // must not follow them.
  auto fill = [&] {
    for (int i = 0; i < 40; ++i)
      l.AddItem(reinterpret_cast<TControl*>(uintptr_t(8 * (i + 1))), TPoint{i, 0}, TRect{i, 0, i + 1, 50}, vis, pmChild,
                TRect{});
  };
  fill();
  ASSERT_EQ(l.Count(), 40);
  EXPECT_EQ(l.Capacity(), 48);  // grown by 16 at a time up to 64
  int64_t made = TBufList::BuffersMade();
  // Clear keeps the item buffers, so the second fill must not make a single new one.
  l.Clear();
  fill();
  EXPECT_EQ(TBufList::BuffersMade(), made);
  // Removing keeps the order and parks the buffer at the end.
  void* second = l.Items()[1];
  l.Delete(1);
  EXPECT_EQ(l.Count(), 39);
  EXPECT_EQ(l.Items()[39], second);
  // The item that was at index 2, with offset 2, has moved up to index 1.
  EXPECT_EQ(l.Item(1).Offset.X, 2);
  (void)l.Add();
  // Adding again takes the buffer parked by Delete instead of making one.
  EXPECT_EQ(TBufList::BuffersMade(), made);
}

TEST(PaintList, GrowthAndUnorderedRemoval) {
  TQuickList q(false);
  for (intptr_t i = 0; i < 70; ++i) q.Add(reinterpret_cast<void*>(i + 1));
  EXPECT_EQ(q.Capacity(), 80);  // 16 per step to 64, then a quarter: 80
  q.Delete(0);
  EXPECT_EQ(q.Get(0), reinterpret_cast<void*>(70));  // the last one takes its place
  // Only the last entry moved; the others keep their index, so value 5 is still at 4.
  EXPECT_EQ(q.IndexOf(reinterpret_cast<void*>(5)), 4);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  // Unlike the paint list above, this Clear gives up the capacity as well.
  EXPECT_EQ(q.Capacity(), 0);
}

TEST(PaintList, VisibleRegionAnswers) {
  auto root = MakeRoot(60, 40, 0xFF101010);
  TModelNode* a = root->Add(MakeNode({0, 0, 30, 30}, 0xFFFF0000, false));
  TModelNode* b = root->Add(MakeNode({10, 10, 20, 20}, 0xFF00FF00, false));
  TModelNode* c = root->Add(MakeNode({0, 0, 30, 30}, 0xFF0000FF, false));
  c->opaque = TRect{0, 0, 30, 5};  // hides only a strip of what lies below
  TQuickPaintList& l = Build(*root);
  TQuickRegion rgn;
  // r goes in as the area asked about and comes back as the box of the visible part.
  TRect r{0, 0, 60, 40};
  EXPECT_EQ(GetVisibleRegion(l, AsControl(a), r, rgn), TVisibleAnswer::Region);  // a with b's hole
  // The strip of c hides y from 0 to 5, so the top becomes 5. The hole made by b lies inside and
  // doesn't change the box, but it makes the answer a region.
  EXPECT_EQ(r, (TRect{0, 5, 30, 30}));
  r = TRect{12, 0, 14, 40};
  EXPECT_EQ(GetVisibleRegion(l, AsControl(b), r, rgn), TVisibleAnswer::Rect);
  // b covers 10 to 20 both ways. Cut with x from 12 to 14 it leaves one plain rectangle, so no
  // region is needed.
  EXPECT_EQ(r, (TRect{12, 10, 14, 20}));
  r = TRect{40, 0, 50, 10};
  EXPECT_EQ(GetVisibleRegion(l, AsControl(b), r, rgn), TVisibleAnswer::Nothing);
  auto stray = MakeNode({0, 0, 1, 1}, 0, false);
  r = TRect{0, 0, 5, 5};
  EXPECT_EQ(GetVisibleRegion(l, AsControl(stray.get()), r, rgn), TVisibleAnswer::Nothing);
  // A control that isn't in the list has no visible part, and r is emptied so that the area passed
  // in can't be mistaken for a result.
  EXPECT_EQ(r, TRect{});
}

}  // namespace
