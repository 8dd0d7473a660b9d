// Interactive gestures (pan, zoom and the others of the platform's gesture messages): the
// decoded record a control handles, the gesture configuration a control's touch manager asks
// for, and the Windows side that reads the one and applies the other.
//
// Reading goes through TGestureSource so that tests can hand a control gestures that the
// platform (Wine) never delivers: a test source returns prepared records for its own handles.
//
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include "classlib/Messages.h"
#include "classlib/Touch.h"
#include "platform/Geometry.h"

namespace rz {

class TWinControl;

// The platform's gesture ids and flags.
constexpr uint32_t gidBegin = 1, gidEnd = 2, gidZoom = 3, gidPan = 4, gidRotate = 5, gidTwoFingerTap = 6,
                   gidPressAndTap = 7;
constexpr uint32_t gfBegin = 1, gfInertia = 2, gfEnd = 4;

struct TGestureInfo {
  uint32_t Id = 0;
  uint32_t Flags = 0;
  // The platform's screen point; a control's handler gets it in the control's client
  // coordinates. Zoom: the centre between the fingers; pan: the current point.
  TPoint Location;
  // Zoom, pan and two-finger tap: the distance between the two fingers.
  uint32_t Distance = 0;
  // Pan with gfInertia: the inertia vector; press and tap: the second finger's offset.
  TPoint Vector;
  // Rotate: the angle in radians (-2 pi .. 2 pi).
  double Angle = 0;
  uint32_t Sequence = 0;

  bool Begins() const { return (Flags & gfBegin) != 0; }
  bool Ends() const { return (Flags & gfEnd) != 0; }
};

// Decodes the platform's record (its id, flags, location and 64-bit arguments).
TGestureInfo DecodeGesture(uint32_t Id, uint32_t Flags, int32_t X, int32_t Y, uint64_t Arguments,
                           uint32_t Sequence = 0);

// One entry of the platform's gesture configuration: the gesture id, what is wanted and what is
// blocked (the platform's GC_* bits of that gesture).
struct TGestureConfig {
  uint32_t Id, Want, Block;
};
// The configuration a touch manager's settings ask for: each of zoom, pan, rotate, two-finger
// tap and press-and-tap wanted or blocked, pan with the single-finger, gutter and inertia options
// wanted exactly as chosen.
std::array<TGestureConfig, 5> GestureConfigFor(TInteractiveGestures Gestures, TInteractiveGestureOptions Options);
// A touch manager that wants no gesture of its own and passes through to its parent leaves the
// configuration to the parent (no configuration is set for the window).
bool GesturesPassThrough(TInteractiveGestures Gestures, TInteractiveGestureOptions Options);

// Where gesture records come from (Windows: GetGestureInfo and CloseGestureInfoHandle, looked up
// at run time; elsewhere nothing). Read fails without touching Info when there is no record.
struct TGestureSource {
  bool (*Read)(intptr_t Handle, TGestureInfo& Info) = nullptr;
  void (*Close)(intptr_t Handle) = nullptr;
  // Sets a window's gesture configuration (Windows: SetGestureConfig).
  void (*Configure)(void* Window, const TGestureConfig* Configs, uint32_t Count) = nullptr;
};
// The source in use; SetGestureSource(nullptr) puts the platform's back.
const TGestureSource& GestureSource();
void SetGestureSource(const TGestureSource* Source);

// The window side of the gesture-notify message: sets the control's window configuration from
// its touch manager (unless it passes through to its parent).
void ConfigureGestures(TWinControl* Control);
// The open-menu rule of the gesture-notify message (OpenMenuHooks.h): false when every gesture
// has been blocked for Control's window and the message is done; true when the default handling
// follows (a menu that closes on outside clicks is closed by then).
bool GestureNotifyAllowed(TWinControl* Control);
// The configuration that blocks every gesture.
constexpr TGestureConfig kBlockAllGestures{0, 0, 1};
// Reads a gesture message's record with Location in Control's client coordinates.
bool ReadGesture(TWinControl* Control, const TMessage& Message, TGestureInfo& Info);
// A handled gesture message's record is closed by its handler.
void CloseGesture(const TMessage& Message);

}  // namespace rz
