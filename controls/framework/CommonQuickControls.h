// The bases one level above the quick controls and shared input services:
// - TCustomSelector, the windowless base of value-choosing controls (a button is a selector of
//   0 or 1), with its HighVisibility mode;
// - TQuickBorderedControl, the windowed base of controls with a bevel border drawn in the
//   window frame (or by the control itself when a paint root composes it);
// - the user's "High Visibility" preference and relative dragging, a drag that hides the pointer, measures raw motion and lets the pointer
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
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "graphics/Bevels.h"
#include "platform/Geometry.h"

namespace rz {

enum THighVisibilityMode : uint8_t { HV_Off, HV_Always, HV_OnDown };

inline constexpr int32_t kNoPendingValue = 2147483647;

class TCustomSelector : public TQuickGraphicControl {
  RZ_DECLARE_CLASS(TCustomSelector)
 public:
  explicit TCustomSelector(TComponent* AOwner);

  TNotifyEvent OnChange;  // fired by ApplyPendingValue
  int32_t MinValue() const { return FMinValue; }
  int32_t MaxValue() const { return FMaxValue; }
  int32_t Value() const { return FValue; }
  int32_t PendingValue() const { return FPendingValue; }
  THighVisibilityMode HighVisibility() const { return FHighVisibility; }
  // 1 / (MaxValue - MinValue), or 0 when the range is empty.
  double InvRange() const { return FInvRange; }

  virtual void SetPendingValue(int32_t V);
  // Stores V as MaxValue (IsMax) or MinValue; answers MaxValue - MinValue.
  virtual int32_t SetRangeBound(bool IsMax, int32_t V);
  virtual void SetHighVisibility(THighVisibilityMode V);
  virtual void SetValue(int32_t V, bool Notify) = 0;
  // SetValue(PendingValue, true) when one is pending, then OnChange. The pending value stays.
  virtual void ApplyPendingValue();
  void SetValueQuiet(int32_t V) { SetValue(V, false); }

 protected:
  int32_t FMinValue = 0, FMaxValue = 0, FValue = 0, FPendingValue = kNoPendingValue;
  THighVisibilityMode FHighVisibility = HV_OnDown;
  double FInvRange = 0;
};

// Border widths of the window frame by style: 0, 1 or 2 pixels.
int32_t BorderWidthOf(TQuickBorderStyle Style);

class TQuickBorderedControl : public TExtraQuickCustomControl {
  RZ_DECLARE_CLASS(TQuickBorderedControl)
 public:
  explicit TQuickBorderedControl(TComponent* AOwner);
  void WndProc(TMessage& Message) override;

  TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
  // Unchanged: nothing. A control not composed by a paint root gets a new window, so its frame
  // changes; a composed one only repaints.
  void SetBorderStyle(TQuickBorderStyle S);
  int32_t BevelDepth() const { return FBevelDepth; }
  // Stores it, makes the bevel colours from the back colour, repaints.
  void SetBevelDepth(int32_t D);
  const TBevelColors& BevelColors() const { return FBevelColors; }
  virtual void GetInnerRect(TRect& R);
  // Whether a paint root above composes this control (then it draws its border itself).
  bool Composed() const;

 protected:
  TQuickBorderStyle FBorderStyle = qbs::bsNone;
  int32_t FBevelDepth = 86;
  TBevelColors FBevelColors;

 private:
  void NCPaint(TMessage& Message);
};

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
