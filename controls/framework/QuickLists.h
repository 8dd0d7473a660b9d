// Lists of the toolkit and the paint lists of paint roots.
//
// TCustomQuickList is a growable pointer array; TQuickList holds plain pointers, TBufList owns a
// fixed-size buffer per entry and keeps the buffers for reuse when entries go. TQuickPaintList
// is the paint list of one windowed quick control: from the top down, what of the control and
// its quick descendants can still be seen, one item per control, built by BuildPaintList over
// the portable region type. The lists are portable; paint roots, the paint message and the
// invalidation helpers that use them with windows are in QuickLists_win32.cpp (declared in
// QuickControls.h). User-interface thread only; nothing is guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "controls/framework/QuickPaintFlags.h"
#include "controls/framework/QuickRegion.h"
#include "platform/Geometry.h"

namespace rz {

class TControl;

class TCustomQuickList {
 public:
  explicit TCustomQuickList(bool KeepOrder) : FKeepOrder(KeepOrder) {}
  virtual ~TCustomQuickList();
  TCustomQuickList(const TCustomQuickList&) = delete;
  TCustomQuickList& operator=(const TCustomQuickList&) = delete;

  void** Items() const { return FItems; }
  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  bool KeepOrder() const { return FKeepOrder; }
  void* Get(int32_t I) const { return FItems[I]; }

  virtual void SetCapacity(int32_t N) = 0;
  virtual void SetCount(int32_t N) = 0;
  // Removes entry I (moving the later ones down with KeepOrder, else the last takes its place).
  virtual void Delete(int32_t I);
  int32_t IndexOf(const void* P) const;
  virtual void Clear();

 protected:
  // 16 more entries while the capacity is 64 or less, else a quarter more.
  void Grow();
  void** FItems = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  bool FKeepOrder;
};

class TQuickList : public TCustomQuickList {
 public:
  explicit TQuickList(bool KeepOrder = true) : TCustomQuickList(KeepOrder) {}
  ~TQuickList() override;
  void SetCapacity(int32_t N) override;
  void SetCount(int32_t N) override;
  int32_t Add(void* P);
  void Insert(int32_t I, void* P);
  void Remove(const void* P);
};

class TBufList : public TCustomQuickList {
 public:
  TBufList(int32_t ItemSize, bool KeepOrder) : TCustomQuickList(KeepOrder), FItemSize(ItemSize) {}
  ~TBufList() override;
  int32_t ItemSize() const { return FItemSize; }
  void SetCapacity(int32_t N) override;
  void SetCount(int32_t N) override;
  void Delete(int32_t I) override;
  // The buffer at Count, which then grows by one; a reused buffer is not cleared.
  void* Add();
  // A buffer at place I (the spare one from the end).
  void* Insert(int32_t I);
  // Buffers made so far (for the steady-state counts of the tests).
  static int64_t BuffersMade();

 private:
  void* NewBuffer();
  int32_t FItemSize;
};

// One item of a paint list. Its buffer is sizeof(TQuickPaintItem): the record's real size.
struct TQuickPaintItem {
  TControl* Control;
  TPoint Offset;         // the control's origin in the list owner's coordinates
  TRect Bounds;          // bounding box of the visible part, owner coordinates
  TQuickRegion* Rgn;     // the visible part when it is not a plain rectangle; owned
  int32_t Mode;          // pmChild, pmWinChild, pmOwner, pmOwnerOverlay
};

class TQuickPaintList : public TBufList {
 public:
  TQuickPaintList() : TBufList(static_cast<int32_t>(sizeof(TQuickPaintItem)), true) {}
  ~TQuickPaintList() override;
  TQuickPaintItem& Item(int32_t I) const { return *static_cast<TQuickPaintItem*>(FItems[I]); }
  // Deletes every item's region and the clip first.
  void Clear() override;
  void Delete(int32_t I) override;
  // Nothing when Rect is empty or misses VisRgn; else appends the visible part and, for
  // windowless children and the owner, cuts the control's opaque part out of VisRgn.
  void AddItem(TControl* Control, TPoint Offset, const TRect& Rect, TQuickRegion& VisRgn, int32_t Mode,
               const TRect& OpacityRect);
  int32_t IndexOfControl(const TControl* Control) const;

  int16_t Valid = 0;      // 1 valid, 0 to be rebuilt
  int16_t LockCount = 0;  // locked: not used for invalidation and not rebuilt
  std::unique_ptr<TQuickRegion> ClipRgn;  // the root's paint clip, or none
};

// What building a paint list asks of a control. The toolkit answers for real controls; the
// tests and the fuzz target answer for trees of their own.
class TPaintTreeAccess {
 public:
  virtual ~TPaintTreeAccess() = default;
  virtual bool Destroying(TControl* C) = 0;
  virtual bool Visible(TControl* C) = 0;
  // Left, top, width and height in the parent.
  virtual TRect BoundsOf(TControl* C) = 0;
  // Children in z-order, bottom-most first.
  virtual int32_t ChildCount(TControl* C) = 0;
  virtual TControl* Child(TControl* C, int32_t I) = 0;
  virtual bool Windowed(TControl* C) = 0;
  virtual bool HasWindow(TControl* C) = 0;
  // The control's paint list (made on request) when it has a quick canvas, else null.
  virtual TQuickPaintList* PaintListOf(TControl* C) = 0;
  // The options of its quick canvas; 0 without one.
  virtual int32_t PaintFlagsOf(TControl* C) = 0;
  virtual int32_t PaintAlphaOf(TControl* C) = 0;
  virtual TRect OutsideOf(TControl* C) = 0;
  virtual TRect OpacityOf(TControl* C) = 0;
  // GetRgn_BaseClip: the root's paint clip, in its own coordinates.
  virtual void BaseClipOf(TControl* C, TQuickRegion& Rgn) = 0;
};

// Rebuilds Control's list. VisRgn: the part of the owner not covered yet by anything opaque, in
// its coordinates; ClipRgn: the root's paint clip or null (a root then makes its own); Rect
// bounds the work. Used through RebuildPaintList on windows.
void BuildPaintList(TPaintTreeAccess& Access, TControl* Control, TQuickRegion* ClipRgn, TQuickRegion& VisRgn,
                    const TRect& Rect);

enum class TVisibleAnswer { Nothing, Rect, Region };
// The part of Rect (owner coordinates) that Control's first item in List can show: nothing to
// repaint, the clipped Rect, or a region (in Region).
TVisibleAnswer GetVisibleRegion(const TQuickPaintList& List, const TControl* Control, TRect& Rect, TQuickRegion& Region);

}  // namespace rz
