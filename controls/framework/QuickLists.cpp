/*
 * Keeps growable pointer arrays, with plain or owned entries, and computes which parts of a
 * control tree can be seen. BuildPaintList walks the tree from the top down and passes one
 * shrinking region along: AddItem records what is left of a control and then cuts its opaque part
 * out, so later items get only what still shows. Items therefore stand topmost first, and a
 * painter must go through them backwards. GetVisibleRegion later reads a finished list to narrow a
 * repaint.
 */
#include "controls/framework/QuickLists.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rz {

namespace {

bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Rectangles that miss each other give the all-zero one, so inverted edges do not reach the
// callers.
TRect Intersect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (IsEmptyRect(r)) return TRect{};
  return r;
}

TRect Moved(TRect R, int32_t DX, int32_t DY) { return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

int64_t gBuffersMade = 0;

}  // namespace

// --- TCustomQuickList

TCustomQuickList::~TCustomQuickList() { delete[] FItems; }

// From empty the capacity runs 16, 32, 48, 64, 80, 100, 125: the step turns into a quarter above
// 64.
void TCustomQuickList::Grow() {
  int32_t delta = FCapacity <= 64 ? 16 : FCapacity / 4;
  SetCapacity(FCapacity + delta);
}

void TCustomQuickList::Delete(int32_t I) {
  // Ignoring a bad index also lets Remove pass on the -1 of IndexOf for a pointer that is not
  // listed.
  if (I < 0 || I >= FCount) return;
  --FCount;
  if (FKeepOrder) {
    std::memmove(FItems + I, FItems + I + 1, sizeof(void*) * static_cast<size_t>(FCount - I));
  } else {
    FItems[I] = FItems[FCount];
  }
  FItems[FCount] = nullptr;
}

int32_t TCustomQuickList::IndexOf(const void* P) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FItems[i] == P) return i;
  return -1;
}

// Gives the array back too, unlike SetCount(0), which keeps the capacity.
void TCustomQuickList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

// --- TQuickList

TQuickList::~TQuickList() = default;

void TQuickList::SetCapacity(int32_t N) {
  N = std::max(N, 0);
  if (N == FCapacity) return;
  void** items = N ? new void*[static_cast<size_t>(N)]() : nullptr;
  // A capacity below the count drops the entries at the end.
  int32_t keep = std::min(N, FCount);
  if (keep) std::memcpy(items, FItems, sizeof(void*) * static_cast<size_t>(keep));
  delete[] FItems;
  FItems = items;
  FCapacity = N;
  FCount = keep;
}

void TQuickList::SetCount(int32_t N) {
  N = std::max(N, 0);
  if (N > FCapacity) SetCapacity(N);
  for (int32_t i = FCount; i < N; ++i) FItems[i] = nullptr;
  FCount = N;
}

int32_t TQuickList::Add(void* P) {
  if (FCount == FCapacity) Grow();
  FItems[FCount] = P;
  return FCount++;
}

void TQuickList::Insert(int32_t I, void* P) {
  I = std::clamp(I, 0, FCount);
  if (FCount == FCapacity) Grow();
  std::memmove(FItems + I + 1, FItems + I, sizeof(void*) * static_cast<size_t>(FCount - I));
  FItems[I] = P;
  ++FCount;
}

void TQuickList::Remove(const void* P) { Delete(IndexOf(P)); }

// --- TBufList

TBufList::~TBufList() {
  // Runs to the capacity, not the count: places past the count may hold parked buffers, and
  // deleting a null place does nothing.
  for (int32_t i = 0; i < FCapacity; ++i) ::operator delete(FItems[i]);
}

void* TBufList::NewBuffer() {
  ++gBuffersMade;
  void* p = ::operator new(static_cast<size_t>(FItemSize));
  std::memset(p, 0, static_cast<size_t>(FItemSize));
  return p;
}

int64_t TBufList::BuffersMade() { return gBuffersMade; }

void TBufList::SetCapacity(int32_t N) {
  N = std::max(N, 0);
  if (N == FCapacity) return;
  // The places about to vanish own their buffers, so these go before the array is replaced.
  for (int32_t i = N; i < FCapacity; ++i) ::operator delete(FItems[i]);
  void** items = N ? new void*[static_cast<size_t>(N)]() : nullptr;
  // Measured by capacity, so that parked buffers past the count move to the new array as well;
  // stopping at FCount would leak them.
  int32_t keep = std::min(N, FCapacity);
  if (keep) std::memcpy(items, FItems, sizeof(void*) * static_cast<size_t>(keep));
  delete[] FItems;
  FItems = items;
  FCapacity = N;
  FCount = std::min(FCount, N);
}

void TBufList::SetCount(int32_t N) {
  N = std::max(N, 0);
  if (N > FCapacity) SetCapacity(N);
  // Only places that never had a buffer get a new, zeroed one; a parked buffer comes back with its
  // old content.
  for (int32_t i = FCount; i < N; ++i)
    if (!FItems[i]) FItems[i] = NewBuffer();
  FCount = N;
}

void TBufList::Delete(int32_t I) {
  if (I < 0 || I >= FCount) return;
  // The buffer is kept and parked just past the new count. Deleting B from A B C gives A C with B
  // parked in order-keeping mode, and the next Add hands B out again.
  void* parked = FItems[I];
  --FCount;
  if (FKeepOrder) {
    std::memmove(FItems + I, FItems + I + 1, sizeof(void*) * static_cast<size_t>(FCount - I));
    FItems[FCount] = parked;
  } else {
    FItems[I] = FItems[FCount];
    FItems[FCount] = parked;
  }
}

void* TBufList::Add() {
  if (FCount == FCapacity) Grow();
  if (!FItems[FCount]) FItems[FCount] = NewBuffer();
  return FItems[FCount++];
}

// Takes the buffer at the end and moves it into place I: with A B C and spare S, inserting at 1
// gives A S B C. The content of a reused S is not cleared.
void* TBufList::Insert(int32_t I) {
  I = std::clamp(I, 0, FCount);
  if (FCount == FCapacity) Grow();
  if (!FItems[FCount]) FItems[FCount] = NewBuffer();
  void* spare = FItems[FCount];
  std::memmove(FItems + I + 1, FItems + I, sizeof(void*) * static_cast<size_t>(FCount - I));
  FItems[I] = spare;
  ++FCount;
  return spare;
}

// --- TQuickPaintList

TQuickPaintList::~TQuickPaintList() {
  // Regions hang on live items only: Clear and Delete free them before a buffer is parked, and
  // TBufList frees just the raw buffers.
  for (int32_t i = 0; i < FCount; ++i) {
    delete Item(i).Rgn;
    Item(i).Rgn = nullptr;
  }
}

void TQuickPaintList::Clear() {
  for (int32_t i = 0; i < FCount; ++i) {
    delete Item(i).Rgn;
    Item(i).Rgn = nullptr;
  }
  ClipRgn.reset();
  // The count only: the buffers stay for the next build.
  FCount = 0;
}

void TQuickPaintList::Delete(int32_t I) {
  if (I < 0 || I >= FCount) return;
  // Must come before the buffer is parked, since AddItem overwrites Rgn in a reused buffer without
  // looking at it.
  delete Item(I).Rgn;
  Item(I).Rgn = nullptr;
  TBufList::Delete(I);
}

int32_t TQuickPaintList::IndexOfControl(const TControl* Control) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (Item(i).Control == Control) return i;
  return -1;
}

void TQuickPaintList::AddItem(TControl* Control, TPoint Offset, const TRect& Rect, TQuickRegion& VisRgn, int32_t Mode,
                              const TRect& OpacityRect) {
  if (IsEmptyRect(Rect) || !VisRgn.Touches(Rect)) return;
  // Works on a copy, as VisRgn may lose only the opaque part and not all that lies outside Rect.
  TQuickRegion rgn = VisRgn;
  rgn.Intersect(Rect);
  if (rgn.Empty()) return;
  auto& item = *static_cast<TQuickPaintItem*>(Add());
  item.Control = Control;
  item.Mode = Mode;
  item.Offset = Offset;
  item.Bounds = rgn.Bounds();
  // Without a region, Bounds alone describes the visible part. Bounds is read first because the
  // region is moved away here.
  item.Rgn = (rgn.IsRect() || rgn.EqualsRect(Rect)) ? nullptr : new TQuickRegion(std::move(rgn));
  // Modes with bit 0 or bit 3 cut nothing. OpacityRect is in the control's own coordinates, hence
  // the move by Offset before it is limited to Rect.
  if ((Mode & 9) == 0) {
    TRect o = Intersect(Moved(OpacityRect, Offset.X, Offset.Y), Rect);
    if (!IsEmptyRect(o)) VisRgn.Subtract(o);
  }
}

// --- building

void BuildPaintList(TPaintTreeAccess& A, TControl* Control, TQuickRegion* ClipRgn, TQuickRegion& VisRgn,
                    const TRect& Rect) {
  if (A.Destroying(Control)) return;
  TQuickPaintList* list = A.PaintListOf(Control);
  if (!list) return;
  list->Clear();
  list->Valid = 1;
  int32_t n = A.ChildCount(Control);
  // A hidden control has an empty but valid list, and so have its direct windowed children; nested
  // paint roots keep theirs.
  if (!A.Visible(Control)) {
    for (int32_t i = 0; i < n; ++i) {
      TControl* c = A.Child(Control, i);
      if (!A.Windowed(c)) continue;
      if (TQuickPaintList* l = A.PaintListOf(c); l && !(A.PaintFlagsOf(c) & qcPaintRoot)) {
        l->Clear();
        l->Valid = 1;
      }
    }
    return;
  }
  int32_t flags = A.PaintFlagsOf(Control);
  bool madeClip = false;
  // Only the outermost call for a root gets here without a clip; nested calls share this one and
  // cut their windows out of it.
  if (!ClipRgn && (flags & qcPaintRoot)) {
    list->ClipRgn = std::make_unique<TQuickRegion>();
    A.BaseClipOf(Control, *list->ClipRgn);
    ClipRgn = list->ClipRgn.get();
    madeClip = true;
  }
  TRect own = A.BoundsOf(Control);
  TRect r = Intersect(TRect{0, 0, own.Width(), own.Height()}, Rect);
  TRect outside = A.OutsideOf(Control);
  // The overlay lies above all children, so it is listed first.
  if (flags & qcOverlay)
    list->AddItem(Control, TPoint{0, 0}, Intersect(outside, Rect), VisRgn, pmOwnerOverlay, A.OpacityOf(Control));

  // Windowed children come before the windowless ones because windows lie above them; each loop
  // runs from the topmost child down.
  for (int32_t i = n - 1; i >= 0; --i) {
    TControl* c = A.Child(Control, i);
    if (!A.Windowed(c)) continue;
    TRect b = A.BoundsOf(c);
    TRect cr = Intersect(Moved(A.OutsideOf(c), b.Left, b.Top), r);
    TQuickPaintList* cl = A.PaintListOf(c);
    if (cl && !(A.PaintFlagsOf(c) & qcPaintRoot)) {
      bool painted = A.Visible(c) && A.HasWindow(c);
      if (painted) list->AddItem(c, TPoint{b.Left, b.Top}, cr, VisRgn, pmWinChild, TRect{});
      // A translucent child must not hide what lies behind it: its subtree cuts a copy. So
      // does a child without a window yet: it gets no item, so it paints nothing and may hide
      // nothing (its own list is still built).
      bool opaque = A.PaintAlphaOf(c) >= 256 && painted;
      TQuickRegion copy;
      TQuickRegion& vis = opaque ? VisRgn : (copy = VisRgn);
      // Both regions are shifted into the child's coordinates for the nested call and back after
      // it. For a child at (10, 20) that is -10, -20 and then 10, 20; the copy is thrown away and
      // needs no way back.
      vis.Offset(-b.Left, -b.Top);
      if (ClipRgn) ClipRgn->Offset(-b.Left, -b.Top);
      BuildPaintList(A, c, ClipRgn, vis, Moved(cr, -b.Left, -b.Top));
      if (ClipRgn) ClipRgn->Offset(b.Left, b.Top);
      if (opaque) VisRgn.Offset(b.Left, b.Top);
    } else if (A.Visible(c) && ClipRgn) {
      // A window that paints itself (native, or another root): never painted over.
      TRect x = Intersect(b, cr);
      if (!IsEmptyRect(x)) {
        VisRgn.Subtract(x);
        ClipRgn->Subtract(x);
      }
    }
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    TControl* c = A.Child(Control, i);
    if (A.Windowed(c) || !A.Visible(c) || (A.PaintFlagsOf(c) & qcNoPaint)) continue;
    TRect b = A.BoundsOf(c);
    list->AddItem(c, TPoint{b.Left, b.Top}, Intersect(Moved(A.OutsideOf(c), b.Left, b.Top), r), VisRgn, pmChild,
                  A.OpacityOf(c));
  }
  if (!(flags & qcNoPaint))
    list->AddItem(Control, TPoint{0, 0}, Intersect(outside, Rect), VisRgn, pmOwner, A.OpacityOf(Control));
  // A clip equal to the whole rectangle would cut nothing, so painting is spared the work.
  if (madeClip && list->ClipRgn && list->ClipRgn->EqualsRect(Rect)) list->ClipRgn.reset();
}

TVisibleAnswer GetVisibleRegion(const TQuickPaintList& List, const TControl* Control, TRect& Rect, TQuickRegion& Region) {
  int32_t i = List.IndexOfControl(Control);
  if (i < 0) {
    Rect = TRect{};
    return TVisibleAnswer::Nothing;
  }
  const TQuickPaintItem& item = List.Item(i);
  // With a region answer Rect becomes its bounding box, so a caller that handles rectangles only
  // can still use it.
  if (item.Rgn) {
    Region = *item.Rgn;
    Region.Intersect(Rect);
    Rect = Region.Bounds();
    if (Region.Empty()) return TVisibleAnswer::Nothing;
    return TVisibleAnswer::Region;
  }
  Rect = Intersect(Rect, item.Bounds);
  if (IsEmptyRect(Rect)) return TVisibleAnswer::Nothing;
  return TVisibleAnswer::Rect;
}

}  // namespace rz
