// Shared input services of the toolkit's bases: the user's "High Visibility" preference and
// relative dragging, a drag that hides the pointer, measures raw motion and lets the pointer
// wrap at the monitor edges so a value can be dragged without limit. Only one relative drag
// runs in the process at a time. The setters of the shared animation and menu settings are in
// QuickDispMetrics.h.
//
// The pointer and monitor calls go through TDragPlatform (Windows: CommonQuickControls_win32),
// so the wrap rules are tested natively. User-interface thread only.
#pragma once

#include <cstdint>

#include "classlib/Classes.h"
#include "classlib/Menus.h"
#include "controls/framework/QuickDispMetrics.h"
#include "platform/Geometry.h"

namespace rz {

// --- High Visibility: read once at start-up from the shared settings key (non-zero is on).
extern bool HighVisibilityOn;
void ReadHighVisibility();

// --- relative dragging

// Unit-wide drag state. DragStart.X is 2147483647 while no drag runs.
extern TPoint DragStart, DragLast, DragDelta;
extern TShiftState DragShift;
extern int32_t DragFactor;  // 1, or 3 for touch and pen
extern TRect DragClip;
inline constexpr int32_t kNoDrag = 2147483647;

// The pointer and monitors. Each call answers false when the platform refuses.
class TDragPlatform {
 public:
  virtual ~TDragPlatform() = default;
  // Logical to physical for the top-level window of Control; false when not offered.
  virtual bool LogicalToPhysical(TComponent* Control, TPoint& P) = 0;
  virtual bool ShowPointer(bool Show) = 0;
  virtual bool GetPointer(TPoint& P) = 0;  // physical when offered
  virtual bool SetPointer(TPoint P) = 0;
  // Bounds of the monitor that holds P; false without one.
  virtual bool MonitorBounds(TPoint P, TRect& R) = 0;
  virtual bool PointerClip(TRect& R) = 0;
};
TDragPlatform& DragPlatform();
// Test seam: replaces the platform (nullptr: the real one). Not owned.
void SetDragPlatform(TDragPlatform* Platform);

// Starts a drag at Point (screen coordinates); false when one runs already or starting failed
// (then no drag runs and the pointer is shown again).
bool BeginRelativeDrag(TComponent* Control, TPoint Point, TShiftState Shift);
// Measures the motion since the last call into DragDelta (positive when the pointer moved left
// or up), wrapping a mouse pointer inside DragClip. A failure gives (0, 0).
void RelativeDragDelta();
// Ends a drag: the mouse pointer goes back to where it started and is shown. Answers whether a
// drag was running.
bool EndRelativeDrag();
bool RelativeDragging();

// The unit's start and end (the end never leaves a hidden pointer behind).
void InitCommonQuickControls();
void FinalizeCommonQuickControls();

}  // namespace rz
