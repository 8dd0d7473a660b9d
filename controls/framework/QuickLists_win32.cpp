// Paint roots on windows: the list builder's view of real controls, the paint message of
// windowed quick controls, invalidation and scrolling through the root, PaintControlTo.
// Every platform region made here is deleted here, and painting that was begun is ended on
// every way out.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "controls/framework/QuickControls.h"

namespace rz {

namespace {

bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

TRect IntersectR(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  return IsEmptyRect(r) ? TRect{} : r;
}

TRect Moved(TRect R, int32_t DX, int32_t DY) { return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

// Edges are half open: a rectangle ending at 10 and one starting at 10 do not touch.
bool Touch(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// A platform region of a portable one (null for an empty one is never returned: callers delete).
HRGN MakeRgn(const TQuickRegion& R, int32_t DX, int32_t DY) {
  const auto& rects = R.Rects();
  // An empty region becomes a zero-sized platform region, so the caller has a handle to use and
  // delete in this case too.
  if (rects.size() <= 1) {
    TRect b = rects.empty() ? TRect{} : rects[0];
    return CreateRectRgn(b.Left + DX, b.Top + DY, b.Right + DX, b.Bottom + DY);
  }
  // Several rectangles go over in one block, a header followed by the array, which saves combining
  // them one at a time. Bounds and rectangles take the same shift.
  std::vector<uint8_t> buf(sizeof(RGNDATAHEADER) + sizeof(RECT) * rects.size());
  auto* rd = reinterpret_cast<RGNDATA*>(buf.data());
  rd->rdh.dwSize = sizeof(RGNDATAHEADER);
  rd->rdh.iType = RDH_RECTANGLES;
  rd->rdh.nCount = DWORD(rects.size());
  rd->rdh.nRgnSize = DWORD(sizeof(RECT) * rects.size());
  TRect b = R.Bounds();
  rd->rdh.rcBound = RECT{b.Left + DX, b.Top + DY, b.Right + DX, b.Bottom + DY};
  auto* out = reinterpret_cast<RECT*>(rd->Buffer);
  for (size_t i = 0; i < rects.size(); ++i)
    out[i] = RECT{rects[i].Left + DX, rects[i].Top + DY, rects[i].Right + DX, rects[i].Bottom + DY};
  return ExtCreateRegion(nullptr, DWORD(buf.size()), rd);
}

// The rectangles of a platform region.
bool RegionRects(HRGN Rgn, std::vector<TRect>& Out) {
  Out.clear();
  // The first call only asks for the size. On false Out is empty.
  DWORD size = GetRegionData(Rgn, 0, nullptr);
  if (!size) return false;
  std::vector<uint8_t> buf(size);
  if (!GetRegionData(Rgn, size, reinterpret_cast<RGNDATA*>(buf.data()))) return false;
  auto* rd = reinterpret_cast<RGNDATA*>(buf.data());
  auto* rects = reinterpret_cast<RECT*>(rd->Buffer);
  for (DWORD i = 0; i < rd->rdh.nCount; ++i) Out.push_back(TRect{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
  return true;
}

// Lets the list builder ask its questions of real controls. Being a TWinControl is what counts as
// windowed here, whether or not a window handle exists yet.
class TControlAccess final : public TPaintTreeAccess {
 public:
  bool Destroying(TControl* C) override { return C->IsDestroying(); }
  bool Visible(TControl* C) override { return C->Visible(); }
  TRect BoundsOf(TControl* C) override { return C->BoundsRect(); }
  int32_t ChildCount(TControl* C) override {
    auto* w = dynamic_cast<TWinControl*>(C);
    return w ? w->ControlCount() : 0;
  }
  // The cast relies on ChildCount, which reports 0 for a control that is not a TWinControl.
  TControl* Child(TControl* C, int32_t I) override { return static_cast<TWinControl*>(C)->Controls(I); }
  bool Windowed(TControl* C) override { return dynamic_cast<TWinControl*>(C) != nullptr; }
  bool HasWindow(TControl* C) override {
    auto* w = dynamic_cast<TWinControl*>(C);
    return w && w->HandleAllocated();
  }
  TQuickPaintList* PaintListOf(TControl* C) override {
    // Windowless controls have no list of their own; they appear as items in their parent's.
    if (!dynamic_cast<TWinControl*>(C)) return nullptr;
    TQuickControlCanvasEx* c = QuickCanvas(C);
    return c ? c->PaintList() : nullptr;
  }
  int32_t PaintFlagsOf(TControl* C) override { return GetPaintFlags(C); }
  int32_t PaintAlphaOf(TControl* C) override { return C->PaintAlpha(); }
  TRect OutsideOf(TControl* C) override {
    TRect r;
    C->GetRect_Outside(r);
    return r;
  }
  TRect OpacityOf(TControl* C) override {
    TRect r;
    C->GetRect_Opacity(r);
    return r;
  }
  void BaseClipOf(TControl* C, TQuickRegion& Rgn) override {
    HRGN h = C->GetRgn_BaseClip();
    std::vector<TRect> rects;
    // Without a usable region the outside rectangle serves as the clip. The handle from
    // GetRgn_BaseClip belongs to this method, which deletes it in both cases.
    if (h && RegionRects(h, rects)) Rgn.SetRects(rects.data(), rects.size());
    else Rgn.SetRect(OutsideOf(C));
    if (h) DeleteObject(h);
  }
};

// Does not create a list, so looking one up for invalidation leaves controls without one as they
// are.
TQuickPaintList* ListOf(TControl* C) {
  TQuickControlCanvasEx* c = QuickCanvas(C);
  return c ? c->PaintListIfMade() : nullptr;
}

// The root of any control: a windowless one starts from its parent.
TWinControl* RootOf(TControl* C, TPoint& Offset) {
  if (!C) return nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(C)) return FindPaintRoot(w, Offset);
  // Adds the control's own position first, because FindPaintRoot starts at the parent and counts
  // from there.
  Offset.X += C->Left();
  Offset.Y += C->Top();
  return FindPaintRoot(C->Parent(), Offset);
}

bool RootShowing(TWinControl* Root) {
  return Root && Root->HandleAllocated() && IsWindowVisible(Root->HandleValue());
}

// Paints one item into the surface (or the device context alone); Mode 1 composes a windowed
// child's own list into the same surface. Translucent items paint into a copy of what is
// composed already, blended back at their opacity.
void PaintItem(TControl* Control, int32_t Mode, TDIB* Surface, HDC DC) {
  TQuickControlCanvasEx* canvas = QuickCanvas(Control);
  int32_t alpha = Control->PaintAlpha();
  // Bit 0 sends the paint message with the device context in WParam and the surface in LParam, the
  // form PaintQuickWindow reads. Bit 2 marks an overlay pass; Paint may destroy the control, so
  // the mark is taken back only while it lives.
  auto paint = [&](TDIB* S, HDC D) {
    if (Mode & 1) {
      Control->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(D), reinterpret_cast<intptr_t>(S));
    } else if (Mode & 4) {
      if (canvas) canvas->OverlayPass = true;
      TDestroyGuard g(Control);
      Control->Paint();
      if (g.Alive() && canvas) canvas->OverlayPass = false;
    } else {
      Control->Paint();
    }
  };
  // Bit 1 paints regardless of opacity, even at 0. Without a surface there is nothing to blend
  // with, so a translucent item is painted in full.
  if (alpha >= 256 || (Mode & 2) || !Surface) {
    if (alpha > 0 || (Mode & 2)) paint(Surface, DC);
    return;
  }
  if (alpha <= 0) return;
  TRect clip = Surface->ClipRect();
  if (IsEmptyRect(clip)) return;
  int32_t w = clip.Width(), h = clip.Height();
  TDIB* copy = AcquireTempDIB(w, h, false);
  Surface->DrawTo(*copy, 0, 0, clip);
  HDC cdc = static_cast<HDC>(copy->CanvasDC());
  // The copy covers just the clip, so its pixel 0 must stand for clip.Left: with a clip starting
  // at 30, x = 30 lands in column 0. The window origin below does the same for drawing through the
  // device context.
  copy->MoveOrigin(-clip.Left, -clip.Top, 1);
  POINT old{0, 0};
  if (cdc) SetWindowOrgEx(cdc, clip.Left, clip.Top, &old);
  TDIB* oldDIB = canvas ? canvas->DIB : nullptr;
  // Remembers whether the canvas had a handle; one painted without a handle must not get one here.
  bool attached = canvas && canvas->HandleAllocated();
  if (canvas) {
    canvas->DIB = copy;
    copy->SetMetrics(canvas->Metrics);
    if (attached) canvas->SetHandle(cdc);
  }
  TDestroyGuard g(Control);
  paint(copy, cdc);
  // If painting destroyed the control, its canvas may be gone with it and is left alone; the copy
  // is still blended and released.
  if (g.Alive() && canvas) {
    canvas->DIB = oldDIB;
    if (attached) canvas->SetHandle(DC);
  }
  if (cdc) SetWindowOrgEx(cdc, old.x, old.y, nullptr);
  // Undone before blending, so that the source rectangle from 0, 0 means the copy's own pixels.
  copy->MoveOrigin(clip.Left, clip.Top, 1);
  copy->DrawAlphaBlend(*Surface, clip.Left, clip.Top, TRect{0, 0, w, h}, -alpha);
  ReleaseTempDIB(copy);
}

}  // namespace

TPaintTreeAccess& ControlTreeAccess() {
  static TControlAccess access;
  return access;
}

// --- roots and lists

TWinControl* FindPaintRoot(TWinControl* Control, TPoint& Offset) {
  if (!Control) return nullptr;
  // Offset is written only when a root is found. A control at (5, 7) in a panel at (10, 20) inside
  // the root adds (15, 27); the root's own position is not counted.
  TPoint o = Offset;
  for (TWinControl* c = Control; c; c = c->Parent()) {
    if (GetPaintFlags(c) & qcPaintRoot) {
      Offset = o;
      return c;
    }
    o.X += c->Left();
    o.Y += c->Top();
  }
  // With no root among the parents the control stands for itself, and the caller's Offset stays as
  // it was.
  return Control;
}

void SetPaintRoot(TWinControl* Control, bool Value) {
  if (!Control) return;
  int32_t f = GetPaintFlags(Control);
  // Before the quick canvas exists, the flags are taken from the control itself.
  if (auto* w = dynamic_cast<TQuickWinControl*>(Control); w && !QuickCanvas(Control)) f = w->PaintFlags();
  // A root is made buffered as well; giving up the root leaves buffering on.
  int32_t nf = Value ? (f | qcPaintRoot | qcBuffered) : (f & ~qcPaintRoot);
  if (nf == f) return;
  // Done before and after the change, because the flag decides which root is found: first the list
  // that held the control so far, then the one that holds it from now on.
  InvalidatePaintList(Control);
  SetPaintFlags(Control, nf);
  // Makes the list at once, since ListOf finds only lists that exist already.
  if (Value)
    if (TQuickControlCanvasEx* c = QuickCanvas(Control)) c->PaintList();
  InvalidatePaintList(Control);
}

// Marks only the root's list; rebuilding that one also rebuilds the nested lists below it.
void InvalidatePaintList(TControl* Control) {
  TPoint off{0, 0};
  TWinControl* root = RootOf(Control, off);
  if (TQuickPaintList* l = ListOf(root)) l->Valid = 0;
}

// The lock sits on the root found at this moment, so the matching unlock must find the same root.
// Calls nest by counting.
void LockPaintList(TControl* Control) {
  TPoint off{0, 0};
  if (TQuickPaintList* l = ListOf(RootOf(Control, off))) ++l->LockCount;
}

void UnlockPaintList(TControl* Control) {
  TPoint off{0, 0};
  if (TQuickPaintList* l = ListOf(RootOf(Control, off)); l && l->LockCount > 0) --l->LockCount;
}

void RebuildPaintList(TWinControl* Control) {
  if (!Control || !Control->HandleAllocated() || !QuickCanvas(Control)) return;
  TRect o;
  Control->GetRect_Outside(o);
  // Building starts with the whole outside rectangle uncovered; the null clip tells a root to make
  // its own.
  TQuickRegion vis(o);
  BuildPaintList(ControlTreeAccess(), Control, nullptr, vis, o);
}

// A locked list is refused even when valid, and an invalid one is rebuilt here before the caller
// reads it.
bool CanUseList(TWinControl* Root) {
  TQuickPaintList* l = ListOf(Root);
  if (!l || l->LockCount > 0) return false;
  if (!l->Valid) RebuildPaintList(Root);
  return true;
}

// --- invalidation

void InvalidateInRoot(TControl* Control) {
  if (!Control || !Control->Parent()) return;
  // Begins with the control's own position because the search starts at its parent.
  TPoint off{Control->Left(), Control->Top()};
  TWinControl* root = FindPaintRoot(Control->Parent(), off);
  if (!root) return;
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (w && !(GetPaintFlags(root) & qcPaintRoot)) {
    // Nothing composes it: its own window repaints.
    if (w->HandleAllocated()) RedrawWindow(w->HandleValue(), nullptr, nullptr, RDW_INVALIDATE);
    return;
  }
  if (!RootShowing(root)) return;
  TRect o;
  Control->GetRect_Outside(o);
  o = Moved(o, off.X, off.Y);
  RECT r{o.Left, o.Top, o.Right, o.Bottom};
  // Child windows are left out of the request, since the root composes them itself.
  RedrawWindow(root->HandleValue(), &r, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Rect comes in Owner's coordinates, which are also those of Owner's list; off then carries the
// result to the root's window.
void InvalidateControlRect(TWinControl* Owner, TControl* Control, TRect Rect) {
  TPoint off{0, 0};
  TWinControl* root = FindPaintRoot(Owner, off);
  if (!RootShowing(root)) return;
  TQuickPaintList* list = ListOf(Owner);
  // Covered parts are left out only when the list can be trusted to be current; while it is locked
  // or a copy is painted, the full rectangle is invalidated.
  if (!(root->ControlState() & csPaintCopy) && list && CanUseList(root)) {
    TQuickRegion rgn;
    switch (GetVisibleRegion(*list, Control, Rect, rgn)) {
      case TVisibleAnswer::Nothing:
        return;
      case TVisibleAnswer::Region: {
        HRGN h = MakeRgn(rgn, off.X, off.Y);
        RedrawWindow(root->HandleValue(), nullptr, h, RDW_INVALIDATE | RDW_NOCHILDREN);
        DeleteObject(h);
        return;
      }
      case TVisibleAnswer::Rect:
        break;
    }
  }
  Rect = Moved(Rect, off.X, off.Y);
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  RedrawWindow(root->HandleValue(), &r, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

void ClipToVisible(TControl* Control, TRect& Rect) {
  if (!Control || !Control->Parent()) return;
  TQuickPaintList* plist = ListOf(Control->Parent());
  if (!plist) return;
  TPoint off{0, 0};
  TWinControl* root = RootOf(Control, off);
  // A control that is its own root has no item in the parent's list, so its rectangle stays
  // unclipped.
  if (!root || root == Control || !CanUseList(root)) return;
  // The list speaks the parent's coordinates, so the rectangle goes there and comes back. For a
  // region answer the result is its bounding box.
  TRect r = Moved(Rect, Control->Left(), Control->Top());
  TQuickRegion rgn;
  if (GetVisibleRegion(*plist, Control, r, rgn) == TVisibleAnswer::Nothing) {
    Rect = TRect{};
    return;
  }
  Rect = Moved(r, -Control->Left(), -Control->Top());
}

void ScrollControlRect(TWinControl* Control, TRect Rect, int32_t DX, int32_t DY, uint32_t Flags) {
  if (!Control || !Control->HandleAllocated() || (DX == 0 && DY == 0)) return;
  if (!Control->Visible() || !IsWindowVisible(Control->HandleValue())) return;
  TPoint off{0, 0};
  TWinControl* root = FindPaintRoot(Control, off);
  if (!root || !root->HandleAllocated()) return;
  // Bit 2 of Flags skips the clipping to the visible part.
  if (!(Flags & 4)) ClipToVisible(Control, Rect);
  if (IsEmptyRect(Rect)) return;
  HWND wnd = root->HandleValue();
  TRect r2 = Moved(Rect, off.X, off.Y);
  RECT rr{r2.Left, r2.Top, r2.Right, r2.Bottom};
  HRGN pending = nullptr;
  bool scroll = true;
  // Bit 0 carries a pending update area along with the scrolled pixels; bit 1 repaints instead of
  // scrolling and so has no use for it.
  if ((Flags & 1) && !(Flags & 2)) {
    pending = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(wnd, pending, FALSE);
    HRGN rest = CreateRectRgnIndirect(&rr);
    // Nothing left after taking the pending area away means the whole rectangle is already due for
    // painting.
    int kind = CombineRgn(rest, rest, pending, RGN_DIFF);
    DeleteObject(rest);
    if (kind == NULLREGION) {
      scroll = false;  // all of it is to be repainted anyway
    } else {
      // The pending part moves with the pixels: kept at its scrolled place inside R2.
      OffsetRgn(pending, DX, DY);
      HRGN cut = CreateRectRgnIndirect(&rr);
      CombineRgn(pending, pending, cut, RGN_AND);
      DeleteObject(cut);
      // Clears the old place, which the shifted area replaces: scrolled by DY = -10, pending rows
      // 40 to 50 are asked for again as rows 30 to 40.
      ValidateRect(wnd, &rr);
    }
  }
  if (scroll) {
    if (Flags & 2) {
      if (dynamic_cast<TQuickWinControl*>(Control) && QuickCanvas(Control)) InvalidateControlRect(Control, Control, Rect);
      else RedrawWindow(wnd, &rr, nullptr, RDW_INVALIDATE);
    } else if (pending) {
      // The strip laid bare is collected instead of invalidated by the scroll, so that it goes out
      // together with the pending part in one request.
      HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
      ScrollWindowEx(wnd, DX, DY, &rr, &rr, uncovered, nullptr, 0);
      CombineRgn(uncovered, uncovered, pending, RGN_OR);
      RedrawWindow(wnd, nullptr, uncovered, RDW_INVALIDATE | RDW_NOCHILDREN);
      DeleteObject(uncovered);
    } else {
      ScrollWindowEx(wnd, DX, DY, &rr, &rr, nullptr, nullptr, SW_INVALIDATE);
    }
  }
  if (pending) DeleteObject(pending);
}

void PaintControlTo(TControl* Control, TDIB& Surface, int32_t X, int32_t Y) {
  // RootOf adds the control's place in the root to -X, -Y. For a control at (30, 40) and a target
  // of (5, 5) off becomes (25, 35); moving the origin back by that puts the control at 30 - 25 = 5
  // and 40 - 35 = 5.
  TPoint off{-X, -Y};
  TWinControl* root = RootOf(Control, off);
  if (!root) return;
  if (TQuickControlCanvasEx* c = QuickCanvas(root); c && (c->PaintFlags & qcPaintRoot)) {
    TQuickPaintList* l = c->PaintList();
    if (!l->Valid && !l->LockCount) RebuildPaintList(root);
  }
  HDC dc = static_cast<HDC>(Surface.CanvasDC());
  if (!dc) return;
  Surface.MoveOrigin(-off.X, -off.Y, 1);
  POINT old{0, 0};
  // Keeps drawing through the device context in step with drawing into the surface, whose origin
  // has just moved.
  SetWindowOrgEx(dc, -Surface.OffsetX(), -Surface.OffsetY(), &old);
  TDestroyGuard g(root);
  root->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(dc), reinterpret_cast<intptr_t>(&Surface));
  SetWindowOrgEx(dc, old.x, old.y, nullptr);
  Surface.MoveOrigin(off.X, off.Y, 1);
}

// --- the paint message

void PaintQuickWindow(TWinControl* Control, TMessage& Message) {
  // Three callers are told apart: no device context is the system's request, one with a surface is
  // a parent composing this window, and one alone is printing into a foreign context.
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  TDIB* s = reinterpret_cast<TDIB*>(Message.LParam);
  TQuickControlCanvasEx* canvas = QuickCanvas(Control);
  if (!canvas || !Control->HandleAllocated()) {
    // Validating stops the system from sending the same paint message over and over.
    if (!dc && Control->HandleAllocated()) ValidateRect(Control->HandleValue(), nullptr);
    return;
  }
  HWND wnd = Control->HandleValue();
  if (canvas->PaintFlags & qcPaintRoot) canvas->PaintList();
  TQuickPaintList* list = canvas->PaintListIfMade();
  bool buffered = (canvas->PaintFlags & qcBuffered) || list;
  PAINTSTRUCT ps{};
  bool begun = false;
  HRGN update = nullptr;
  TRect r;
  TDestroyGuard g(Control);
  // Every way out ends what was begun and deletes what was made.
  auto finish = [&] {
    if (update) DeleteObject(update);
    update = nullptr;
    if (begun) EndPaint(wnd, &ps);
    begun = false;
  };
  if (!dc) {
    TPoint off{0, 0};
    if (FindPaintRoot(Control, off) != Control) {
      ValidateRect(wnd, nullptr);  // the root paints it
      return;
    }
    if (buffered) {
      update = CreateRectRgn(0, 0, 0, 0);
      // Must be read before BeginPaint, which empties the window's update region.
      if (GetUpdateRgn(wnd, update, FALSE) == ERROR) {
        DeleteObject(update);
        update = nullptr;
      }
    }
    dc = BeginPaint(wnd, &ps);
    begun = true;
    if (!dc) {
      finish();
      return;
    }
    r = TRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  } else if (s) {
    // The caller has already moved the surface's origin, so its clip is in this window's
    // coordinates.
    r = s->ClipRect();
  } else {
    RECT cb;
    if (GetClipBox(dc, &cb) == ERROR) cb = RECT{0, 0, 0, 0};
    r = TRect{cb.left, cb.top, cb.right, cb.bottom};
    if (buffered) {
      update = CreateRectRgn(0, 0, 0, 0);
      // Any answer but 1 means there is no clip region to copy; the clip box takes its place.
      if (GetClipRgn(dc, update) != 1) {
        DeleteObject(update);
        update = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
      } else {
        // The clip region is in device units; the paint rectangle in logical ones.
        POINT o{0, 0};
        GetWindowOrgEx(dc, &o);
        OffsetRgn(update, o.x, o.y);
      }
    }
  }
  if (IsEmptyRect(r) || Control->IsDestroying()) {
    finish();
    return;
  }

  TDIB* surface = s;
  TDIB* scratch = nullptr;
  HDC dc2 = dc;
  if (!s && buffered) {
    if (list) {
      if (!list->Valid && !list->LockCount) RebuildPaintList(Control);
      if (list->ClipRgn) {
        POINT o{0, 0};
        GetWindowOrgEx(dc, &o);
        // Clip regions are selected in device units, hence the shift by the window origin. The
        // clip goes on the target context, so the final copy spares windows that paint themselves.
        HRGN c = MakeRgn(*list->ClipRgn, -o.x, -o.y);
        ExtSelectClipRgn(dc, c, RGN_AND);
        DeleteObject(c);
      }
    }
    scratch = AcquireTempDIB(r.Width(), r.Height(), false);
    dc2 = static_cast<HDC>(scratch->CanvasDC());
    if (update) {
      HRGN u = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(u, update, nullptr, RGN_COPY);
      // The scratch surface holds only r, with its corner at pixel 0, 0; the update region is
      // shifted to match, and the origins below let painting go on in window coordinates.
      OffsetRgn(u, -r.Left, -r.Top);
      SelectClipRgn(dc2, u);
      DeleteObject(u);
    }
    SetWindowOrgEx(dc2, r.Left, r.Top, nullptr);
    scratch->MoveOrigin(-r.Left, -r.Top, 1);
    surface = scratch;
  }
  // Put back at the end, as this call may run inside another paint of the same control.
  TDIB* oldDIB = canvas->DIB;
  canvas->DIB = surface;
  if (surface) surface->SetMetrics(canvas->Metrics);

  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // The clip and origin found here are the base state that each item starts from and returns to.
  bool hadClip = GetClipRgn(dc2, saved) == 1;
  POINT o{0, 0};
  GetWindowOrgEx(dc2, &o);
  auto restoreClip = [&] { SelectClipRgn(dc2, hadClip ? saved : nullptr); };

  // A list that is invalid while locked (the form is being scaled) may name controls that have
  // moved or gone: paint as if there were none.
  bool useList = list && !(Control->ControlState() & csPaintCopy) && (list->Valid || !list->LockCount);
  if (useList) {
    std::vector<TRect> rects;
    // The list runs from the top down, so painting goes from the last item to the first and nearer
    // controls land over farther ones.
    for (int32_t i = list->Count() - 1; i >= 0 && g.Alive(); --i) {
      if (i >= list->Count()) continue;  // a paint changed the list under us
      // A copy of the record, because painting may rebuild the list. Its region pointer is not
      // covered by that and is used only before the paint below.
      TQuickPaintItem item = list->Item(i);
      if (!Touch(item.Bounds, r)) continue;
      // With o = (100, 50) and an item at (120, 60) the origin becomes (-20, -10), so the
      // control's own 0, 0 falls on device point (20, 10).
      SetWindowOrgEx(dc2, o.x - item.Offset.X, o.y - item.Offset.Y, nullptr);
      HRGN ir = item.Rgn ? MakeRgn(*item.Rgn, -o.x, -o.y)
                         : CreateRectRgn(item.Bounds.Left - o.x, item.Bounds.Top - o.y, item.Bounds.Right - o.x,
                                         item.Bounds.Bottom - o.y);
      ExtSelectClipRgn(dc2, ir, RGN_AND);
      DeleteObject(ir);
      RECT cb;
      if (GetClipBox(dc2, &cb) != NULLREGION && cb.right > cb.left && cb.bottom > cb.top) {
        TRect box{cb.left, cb.top, cb.right, cb.bottom};
        TControl* c = item.Control;
        TQuickControlCanvasEx* cc = QuickCanvas(c);
        TRect savedSurfClip{};
        if (surface) {
          // Brings the surface to the control's coordinates, the same ones the clip box was just
          // read in.
          surface->MoveOrigin(item.Offset.X, item.Offset.Y, 1);
          savedSurfClip = surface->ClipRect();
          surface->IntersectClipRect(box, 1);
        }
        TDIB* ccOld = cc ? cc->DIB : nullptr;
        // A control without a quick canvas draws through its ordinary one. Windowed items get
        // their context with the paint message instead.
        TCanvas* plain = cc ? nullptr : c->Canvas();
        if (cc) {
          cc->DIB = surface;
          if (surface) surface->SetMetrics(cc->Metrics);
          cc->Lock();
          if (!(cc->PaintFlags & qcNoCanvasDC)) cc->SetHandle(dc2);
        } else if (plain && !(item.Mode & 1)) {
          plain->Lock();
          plain->SetHandle(dc2);
        }
        TDestroyGuard gc(c);
        bool canPaint = !surface || !IsEmptyRect(surface->ClipRect());
        if (canPaint) {
          // The surface clips to a single rectangle, so a control with this flag is painted once
          // for each rectangle of the clip region, with the surface narrowed to it every time.
          if ((GetPaintFlags(c) & qcClipRects) && !(item.Mode & 1)) {
            HRGN cr = CreateRectRgn(0, 0, 0, 0);
            bool ok = GetClipRgn(dc2, cr) == 1 && RegionRects(cr, rects);
            DeleteObject(cr);
            TRect keep = surface ? surface->ClipRect() : box;
            if (ok) {
              POINT wo{0, 0};
              GetWindowOrgEx(dc2, &wo);
              for (const TRect& dr : rects) {
                // The region is in device units; adding the window origin brings it back to the
                // control's coordinates.
                TRect x = IntersectR(Moved(dr, wo.x, wo.y), keep);
                if (IsEmptyRect(x)) continue;
                if (surface) surface->SetClipRect(x, 1);
                PaintItem(c, 0, surface, dc2);
                if (!gc.Alive()) break;
              }
              if (surface && gc.Alive()) surface->SetClipRect(keep, 1);
            } else {
              PaintItem(c, 0, surface, dc2);
            }
          } else {
            PaintItem(c, item.Mode, surface, dc2);
          }
        }
        // The canvas belongs to the control and is released only while that lives. The surface
        // belongs to this paint, so its clip and origin are put back in either case.
        if (gc.Alive()) {
          if (cc) {
            cc->SetHandle(nullptr);
            cc->Unlock();
            cc->DIB = ccOld;
          } else if (plain && !(item.Mode & 1)) {
            plain->SetHandle(nullptr);
            plain->Unlock();
          }
        }
        if (surface) {
          surface->SetClipRect(savedSurfClip, 1);
          surface->MoveOrigin(-item.Offset.X, -item.Offset.Y, 1);
        }
      }
      // Item clips are combined with AND, so without this the next item would be limited to this
      // one's area.
      restoreClip();
    }
  } else {
    // No list (or painting a copy): the window paints itself, then its windowless children.
    std::vector<TControl*> kids;
    for (int i = 0; i < Control->ControlCount(); ++i) {
      TControl* c = Control->Controls(i);
      if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
      if (Touch(c->BoundsRect(), r)) kids.push_back(c);
    }
    for (TControl* c : kids) {
      // Areas the children fill are kept from the window's own painting, which avoids painting
      // them twice. Without a surface that includes the transparent-style children.
      bool cut = (c->ControlStyle() & csOpaque) || (!surface && (c->ControlStyle() & csQuickTransparent));
      if (cut) ExcludeClipRect(dc2, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    }
    RECT cb;
    if (GetClipBox(dc2, &cb) != NULLREGION && cb.right > cb.left) Control->PaintOwnWindow(dc2, surface);
    // The cut-out areas must be open again before the children are painted into them.
    if (g.Alive()) restoreClip();
    for (TControl* c : kids) {
      if (!g.Alive()) break;
      TDestroyGuard gc(c);
      SetWindowOrgEx(dc2, o.x - c->Left(), o.y - c->Top(), nullptr);
      IntersectClipRect(dc2, 0, 0, c->Width(), c->Height());
      if (GetClipBox(dc2, &cb) != NULLREGION && cb.right > cb.left) {
        if (surface) surface->MoveOrigin(c->Left(), c->Top());
        c->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(dc2), reinterpret_cast<intptr_t>(surface));
        if (surface) surface->MoveOrigin(-c->Left(), -c->Top());
      }
      restoreClip();
      SetWindowOrgEx(dc2, o.x, o.y, nullptr);
    }
  }
  SetWindowOrgEx(dc2, o.x, o.y, nullptr);
  restoreClip();
  DeleteObject(saved);
  if (g.Alive()) canvas->DIB = oldDIB;
  if (scratch) {
    // The scratch context returns to the pool without clip or origin, and the surface's origin
    // goes back so that the copy below reads from pixel 0, 0.
    SelectClipRgn(dc2, nullptr);
    SetWindowOrgEx(dc2, 0, 0, nullptr);
    scratch->MoveOrigin(r.Left, r.Top, 1);
    scratch->DrawToDC(dc, r.Left, r.Top, TRect{0, 0, r.Width(), r.Height()});
    ReleaseTempDIB(scratch);
  }
  // Comes last: EndPaint gives up the device context that the scratch surface has just been copied
  // to.
  finish();
}

}  // namespace rz
