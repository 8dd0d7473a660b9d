// The window frame of the toolkit's forms without any window: hit testing of the frame, the
// tracking limits, sizing in steps, snapping to neighbours and the work area, keeping a window on
// the desktop, the captionized state, scale changes, the client-area drag of vector forms and
// the frame colours. WPControl_win32.cpp feeds it the platform's messages; everything here is
// plain arithmetic on rectangles (window coordinates of the parent or the screen, right and
// bottom exclusive) and is safe for any input: no step divides by zero and no sum overflows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

namespace rz {

using TWPControlOptions = uint16_t;
constexpr TWPControlOptions wpPlainBackground = 1u << 0, wpNoFlickerSizing = 1u << 1,
                            wpWheelOnCapture = 1u << 2, wpSnapChildren = 1u << 3,
                            wpNoBorderAnimOnShow = 1u << 4, wpNoFocusAnim = 1u << 5,
                            wpNoGlass = 1u << 6, wpNoBlur = 1u << 7, wpNoMaximizedBorder = 1u << 8,
                            wpSnapHResize = 1u << 9, wpSnapVResize = 1u << 10,
                            wpMovable = 1u << 11, wpNoMoveFromClient = 1u << 12;

// Non-client hit-test answers, the platform's numbers.
enum THitZone : int32_t {
  htError = -2, htTransparent = -1, htNowhere = 0, htClient = 1, htCaption = 2,
  htLeft = 10, htRight = 11, htTop = 12, htTopLeft = 13, htTopRight = 14,
  htBottom = 15, htBottomLeft = 16, htBottomRight = 17,
};

// Sizing edges as the platform's sizing message numbers them (0 is a move).
enum TSizingEdge : int32_t {
  seMove = 0, seLeft = 1, seRight = 2, seTop = 3, seTopLeft = 4, seTopRight = 5,
  seBottom = 6, seBottomLeft = 7, seBottomRight = 8,
};
inline bool EdgeMovesLeft(int32_t E) { return E == seLeft || E == seTopLeft || E == seBottomLeft; }
inline bool EdgeMovesRight(int32_t E) { return E == seRight || E == seTopRight || E == seBottomRight; }
inline bool EdgeMovesTop(int32_t E) { return E == seTop || E == seTopLeft || E == seTopRight; }
inline bool EdgeMovesBottom(int32_t E) { return E == seBottom || E == seBottomLeft || E == seBottomRight; }
// The sizing edge of a hit-test answer, 0 for anything that is not an edge or corner.
int32_t EdgeOfHitZone(int32_t Hit);

// The far coordinate of the strips around the work area.
constexpr int32_t kFarCoord = 1073741823;

// Frame state of one form: what its fields say, and the rules that use only them.
struct TWPFrameGeometry {
  TRect WindowBorder{};          // the frame while it is active
  TRect NCBorder{};              // the frame in effect (0 while maximized or minimized)
  bool BorderActive = true;
  TRect MinMax{0, 0, 8192, 8192};  // min client W, H in Left, Top; max in Right, Bottom
  TPoint SizingSnap{1, 1};
  TPoint CaptionSize{};          // client size when captionized; also the smallest size
  TPoint RestoreSize{};          // client size to return to from the captionized state
  int32_t SnapBuffer = 8;

  bool FixedWidth() const { return MinMax.Left == MinMax.Right; }
  bool FixedHeight() const { return MinMax.Top == MinMax.Bottom; }
  // NCBorder := WindowBorder while the border is active, else 0 on every side.
  void SelectNCBorder();
  // The MinMax setter: stores R with its maximum capped at MaxCap (ScaleI(8192) of the form's
  // metrics) and moves CaptionSize to the minimum.
  void SetMinMax(const TRect& R, int32_t MaxCap);
  // The window rectangle that keeps the client rectangle in place on the screen when the
  // border becomes NewBorder (the window moves by the left and top changes); stores the border.
  TRect SetWindowBorder(const TRect& NewBorder, const TRect& WindowRect);

  // Hit test of a point (px, py) relative to the window's top-left, window size W x H.
  int32_t HitTest(int32_t px, int32_t py, int32_t W, int32_t H) const;
  // Window sizes the user can size to.
  TPoint MinTrackSize() const;
  TPoint MaxTrackSize() const;
  // Clamps a proposed window size into the tracking range (unless both axes are fixed).
  void ConstrainWindowSize(int32_t& W, int32_t& H) const;
  // Sizing in steps of SizingSnap from the minimum client size for a drag of Edge; steps of 0
  // or 1 only keep the minimum, and an axis that the edge does not drag is left alone.
  void ApplySizingSteps(int32_t Edge, TRect& R) const;

  bool Captionized(int32_t ClientHeight) const {
    return CaptionSize.Y < MinMax.Top && ClientHeight <= CaptionSize.Y;
  }
  // Client size after entering (RestoreSize := Client) or leaving the captionized state.
  TPoint CaptionizedClientSize(bool Enter, TPoint Client);

  // Scale change by M/D: MinMax, WindowBorder, CaptionSize and SnapBuffer are multiplied by M and
  // divided by D; MinMax goes through its setter first, the scaled CaptionSize after it (the
  // setter would otherwise lose it). Answers the new window rectangle (WindowBorder's rule).
  TRect ScaleBy(int32_t M, int32_t D, int32_t MaxCap, const TRect& WindowRect);
};

// What a snap can reach: the other forms and the area (parent client rectangle or work area).
struct TSnapTargets {
  bool Enabled = false;        // the platform's screen snapping on and Alt not held
  std::vector<TRect> Others;   // visible, not maximized forms of the same parent that snap
  TRect Area{};
  bool HasArea = false;
};

// The four strips just outside Area: left of it, above, right of it and below.
void AreaStrips(const TRect& Area, TRect Strips[4]);

// Adjusts a proposed rectangle for a move (Edge 0) or a sizing drag of Edge: tracking limits,
// snapping of the dragged edges only, then the sizing steps.
void SnapBounds(const TWPFrameGeometry& G, int32_t Edge, TRect& Rect, const TSnapTargets& Targets);

// Keeps part of a window where the user can reach it. Child forms: 32 pixels of its width inside
// the parent's client size, the top between -16 and H - 16. Other forms: 32 pixels inside the
// desktop D horizontally, the top between D.Top - 16 and D.Bottom - 16.
void KeepOnScreenChild(int32_t& X, int32_t& Y, int32_t Width, int32_t ParentW, int32_t ParentH);
void KeepOnScreenDesktop(int32_t& X, int32_t& Y, int32_t Width, const TRect& Desktop);

// --- vector forms: moving and sizing from the client area

// Zone of a client point: 1..8 an edge (0x100 added in the bottom-right grip), 0 a move, -2
// nothing. Inner is the client size inside WindowBorder, Grip ScaleI(12).
int32_t FrameZoneAt(int32_t X, int32_t Y, TPoint Inner, bool Resizable, bool HasBorder, bool FixedW,
                    bool FixedH, int32_t Grip, TWPControlOptions Options);

// A drag in progress (DragMode -2 idle, -1 moving, 0 move pending, 1..8 sizing).
struct TFormDrag {
  int32_t DragMode = -2;
  TPoint GrabOffset{};
  int32_t LastEdge = 0;
  bool BorderHot = false;
};

enum TDragStart { dsNone, dsLeaveCaptionized, dsSizing, dsMovePending, dsMoving };

// Starts a drag from a press at screen point P on a form at Bounds (window rectangle).
// Sizing needs a resizable form with a border; a move needs wpMovable in the normal state; a
// touch press moves at once.
TDragStart BeginDrag(TFormDrag& D, int32_t Mode, TPoint P, const TRect& Bounds, bool Resizable,
                     bool HasBorder, bool CanMove, bool Touch, bool Captionized);

// The pointer at P: answers true with the form's new rectangle in Bounds when it is to move or
// change size. Threshold is the drag threshold; Shift makes corner drags square.
using TKeepOnScreenFn = void (*)(void* Context, TRect& R);
bool DragTo(TFormDrag& D, TPoint P, bool Shift, int32_t Threshold, const TWPFrameGeometry& G,
            const TSnapTargets& Targets, TRect& Bounds, TKeepOnScreenFn Keep = nullptr,
            void* KeepContext = nullptr);

// --- vector forms: touch

enum TTapAction { taNone, taToggleMaximized, taClose };
// A two-finger tap: fingers closer than Near toggle the maximized state (when MinMax allows at
// least 8192 in both axes), farther apart they close the form.
TTapAction TwoFingerTapAction(int32_t Distance, int32_t Near, const TRect& MinMax);
// The drag a pan gesture starts at client X of a form Width wide: a top-corner size within
// Reach (min(TrueScaleI(96), Width div 3)) of the left or right edge, else a move.
int32_t PanDragMode(int32_t X, int32_t Width, int32_t Reach);

// --- vector forms: colours and animation

// The two frame colours of a form colour (a resolved TColor): the first as an opaque pixel value,
// the second as a TColor with alpha 255.
void DeriveFrameColors(TColor C, uint32_t& FirstPixel, uint32_t& Second);
// The frame's resting shade of C (a TColor): Shade(C, t), t = (Y x -76) div 2^24.
uint32_t FrameRestColor(uint32_t C);
// The frame colour M at BorderAmount A: the first frame colour (an opaque pixel value) mixed
// into Rest in Rest's layout, so the answer is a TColor with Rest's alpha byte.
uint32_t FrameMixColor(uint32_t FirstPixel, uint32_t Rest, float BorderAmount);
// Background seen by children: Shade(C, -round((FocusAmount - 1) x Step)).
uint32_t FocusBackColor(uint32_t C, float FocusAmount, int32_t Step);
// Opacity answered with the colour: 256 without glass, 250 + round((FocusAmount - 1) x 8) with it.
int32_t FrameOpacity(bool Glass, float FocusAmount);
// One animation step towards Target by factor K, snapping near 0 and 1.
float ApproachAmount(float V, float Target, double K);

}  // namespace rz
