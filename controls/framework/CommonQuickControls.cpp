/*
 * Runs the one relative drag of the process on shared variables and loads the High Visibility
 * setting. BeginRelativeDrag hides the pointer and fixes the wrap area, RelativeDragDelta then
 * turns each new pointer position into DragDelta, and EndRelativeDrag undoes what the start did.
 * DragStart doubles as the running marker, so the other drag variables mean something only between
 * start and end.
 */
#include "controls/framework/CommonQuickControls.h"

#include <algorithm>

namespace rz {

bool HighVisibilityOn = false;

TPoint DragStart{kNoDrag, 0}, DragLast{0, 0}, DragDelta{0, 0};
TShiftState DragShift = 0;
int32_t DragFactor = 1;
TRect DragClip{0, 0, 0, 0};

namespace {
TDragPlatform* gDragPlatform = nullptr;
bool gPointerHidden = false;

bool TouchDrag() { return (DragShift & (ssTouch | ssPen)) != 0; }

TRect Inset(TRect R, int32_t D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }
}  // namespace

TDragPlatform& PlatformDragDefault();  // CommonQuickControls_win32 / CommonQuickControlsPlatform

TDragPlatform& DragPlatform() { return gDragPlatform ? *gDragPlatform : PlatformDragDefault(); }
void SetDragPlatform(TDragPlatform* Platform) { gDragPlatform = Platform; }

void ReadHighVisibility() {
  // A missing setting leaves the flag as it was.
  if (const auto v = DispPlatform().ReadSetting(u"High Visibility"))
    HighVisibilityOn = ParseSettingInt(*v, HighVisibilityOn ? 1 : 0) != 0;
}

bool RelativeDragging() { return DragStart.X != kNoDrag; }

bool BeginRelativeDrag(TComponent* Control, TPoint Point, TShiftState Shift) {
  if (RelativeDragging()) return false;
  TDragPlatform& p = DragPlatform();
  p.LogicalToPhysical(Control, Point);  // unchanged when not offered
  if (!p.ShowPointer(false)) return false;
  gPointerHidden = true;
  DragLast = Point;
  DragShift = Shift;
  DragFactor = (Shift & (ssTouch | ssPen)) ? 3 : 1;
  TRect mon, clip;
  const bool hasMon = p.MonitorBounds(Point, mon);
  const bool hasClip = p.PointerClip(clip);
  if (!hasMon && !hasClip) {
    // Nothing to wrap inside: a hidden pointer must not stay behind.
    p.ShowPointer(true);
    gPointerHidden = false;
    return false;
  }
  TRect r = hasMon ? mon : clip;
  if (hasMon && hasClip) {
    r = TRect{std::max(mon.Left, clip.Left), std::max(mon.Top, clip.Top), std::min(mon.Right, clip.Right),
              std::min(mon.Bottom, clip.Bottom)};
  }
  DragClip = Inset(r, 32);
  // Set last, because this is what makes RelativeDragging true: the failed starts above leave no
  // drag running.
  DragStart = Point;
  return true;
}

void RelativeDragDelta() {
  if (!RelativeDragging()) {
    DragDelta = TPoint{0, 0};
    return;
  }
  TDragPlatform& p = DragPlatform();
  TPoint now;
  if (!p.GetPointer(now)) {
    DragDelta = TPoint{0, 0};
    return;
  }
  // Moving from X 500 to 497 gives 3, or 9 with the touch and pen factor of 3.
  DragDelta = TPoint{(DragLast.X - now.X) * DragFactor, (DragLast.Y - now.Y) * DragFactor};
  DragLast = now;
  if (TouchDrag()) return;
  TPoint w = now;
  // The clip is at least a pixel wide here; a degenerate one leaves the pointer alone.
  if (DragClip.Right > DragClip.Left) {
    // The overshoot is kept: with a clip from 32 to 1888, a pointer at 30 goes to 1888 + 30 - 32 =
    // 1886.
    if (w.X < DragClip.Left) w.X = DragClip.Right + w.X - DragClip.Left;
    else if (w.X > DragClip.Right) w.X = w.X + DragClip.Left - DragClip.Right;
  }
  if (DragClip.Bottom > DragClip.Top) {
    if (w.Y < DragClip.Top) w.Y = DragClip.Bottom + w.Y - DragClip.Top;
    else if (w.Y > DragClip.Bottom) w.Y = w.Y + DragClip.Top - DragClip.Bottom;
  }
  if (w.X != now.X || w.Y != now.Y) {
    // The next delta must start from the wrapped place, or the jump itself would count as motion.
    if (p.SetPointer(w))
      DragLast = w;
    else
      DragDelta = TPoint{0, 0};
  }
}

bool EndRelativeDrag() {
  if (!RelativeDragging()) return false;
  TDragPlatform& p = DragPlatform();
  // Copied first, since the next line overwrites it with the marker.
  const TPoint start = DragStart;
  DragStart = TPoint{kNoDrag, 0};
  if (!TouchDrag()) p.SetPointer(start);
  if (gPointerHidden) p.ShowPointer(true);
  gPointerHidden = false;
  return true;
}

void InitCommonQuickControls() {
  ReadHighVisibility();
  DragStart = TPoint{kNoDrag, 0};
  TRect clip;
  if (DragPlatform().PointerClip(clip)) DragClip = Inset(clip, 32);
}

void FinalizeCommonQuickControls() { EndRelativeDrag(); }

}  // namespace rz
