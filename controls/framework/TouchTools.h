// Raw multi-finger touch: TTouchEngine tracks every contact of the platform's raw touch
// messages, assigns it to the control under the finger that accepts touch, and lets each
// control with a changed contact handle its contacts in one DoTouch call.
//
// The engine is portable: it is fed contact records (TTouchInput, the platform's layout) and
// reaches controls and coordinates through ITouchTarget. ProcessTouch (Windows) reads a raw
// touch message with the platform's touch functions, looked up at run time; without them every
// raw touch message is ignored.
//
// Contacts hold their control by free notification, so a control freed while a finger is on it
// never gets DoTouch. A DoTouch handler may run a modal loop that delivers the next touch
// message: such nested input waits until the running dispatch has finished.
//
// User-interface thread only. InputDeviceType and SetInputDeviceType are in QuickDispMetrics.h.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Messages.h"
#include "controls/framework/QuickDispMetrics.h"
#include "platform/Geometry.h"

namespace rz {

// The platform's touch event flags.
constexpr uint32_t teMove = 0x1, teDown = 0x2, teUp = 0x4,
                   teInRange = 0x8, tePrimary = 0x10, tePen = 0x40;
constexpr uint32_t teContactArea = 0x4;
// The engine's own flag bits of a contact.
constexpr uint32_t tpFirstOnControl = 1u << 29;  // the control had no contact before this one
constexpr uint32_t tpDispatched = 1u << 30;
constexpr uint32_t tpUnchanged = 1u << 31;       // same as at the last dispatch
constexpr uint32_t tpPlatformFlags = (1u << 29) - 1;

// One input of a raw touch message, in the platform's layout (48 bytes): positions in
// hundredths of a physical screen pixel, contact size in hundredths of a pixel.
struct TTouchInput {
  int32_t X = 0, Y = 0;
  void* Source = nullptr;
  uint32_t Id = 0;
  uint32_t Flags = 0;
  uint32_t Mask = 0;
  uint32_t Time = 0;
  uintptr_t ExtraInfo = 0;
  uint32_t CxContact = 0, CyContact = 0;
};
static_assert(sizeof(TTouchInput) == 48);

// One tracked contact.
struct TTouchPoint {
  TComponent* Control = nullptr;  // none once the control was freed
  uint32_t Id = 0;
  uint32_t Time = 0;
  uint32_t Flags = 0;       // platform flags in bits 0-28, tp* bits above
  float X = 0, Y = 0;       // client coordinates of Control, with sub-pixel precision
  float Width = -1, Height = -1;  // contact size, -1 when the platform gives none
  int32_t Tag = -1;

  bool First() const { return (Flags & tpFirstOnControl) != 0; }
  bool Down() const { return (Flags & teDown) != 0; }
  bool Up() const { return (Flags & teUp) != 0; }
};

// What the engine needs of the controls and the screen.
class ITouchTarget {
 public:
  virtual ~ITouchTarget() = default;
  // The enabled control at a logical screen point that accepts raw touch, or null.
  virtual TComponent* TouchControlAt(TPoint Screen) = 0;
  // A physical screen point as logical screen coordinates for the window of WindowControl.
  virtual TPoint PhysicalToLogical(TComponent* WindowControl, TPoint P) = 0;
  virtual TPoint ScreenToClient(TComponent* Control, TPoint Screen) = 0;
  virtual void DoTouch(TComponent* Control) = 0;
};

class TTouchEngine : public TComponent {
 public:
  explicit TTouchEngine(ITouchTarget* Target);
  ~TTouchEngine() override;

  // One raw touch message's inputs, received by WindowControl.
  void ProcessInputs(TComponent* WindowControl, const TTouchInput* Inputs, int32_t Count);

  // During DoTouch: the contacts of the control being dispatched.
  int32_t TouchCount() const { return FTouchCount; }
  const TTouchPoint& GetTouchPoint(int32_t I) const;

  TComponent* WindowControl() const { return FWindowControl; }
  const std::vector<TTouchPoint>& Contacts() const { return FContacts; }
  ITouchTarget* Target() const { return FTarget; }
  void SetTarget(ITouchTarget* T) { FTarget = T; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Process(TComponent* WindowControl, const std::vector<TTouchInput>& Inputs);
  void Dispatch();
  int32_t Find(uint32_t Id) const;
  bool Referenced(TComponent* C) const;
  void Hold(TComponent* C);
  void Unhold(TComponent* C);

  ITouchTarget* FTarget;
  TComponent* FWindowControl = nullptr;
  std::vector<TTouchPoint> FContacts;
  int32_t FGroupStart = 0, FTouchCount = 0;
  bool FBusy = false;
  struct TQueued {
    TComponent* Window;
    std::vector<TTouchInput> Inputs;
  };
  std::deque<TQueued> FQueue;  // input that arrived during a dispatch
};

// The platform's target (Windows: classlib controls; elsewhere: no controls).
ITouchTarget& PlatformTouchTarget();
// The process's engine over the platform's target (made on first use, freed by
// FinalizeTouchTools).
TTouchEngine* TouchEngine();
void FinalizeTouchTools();

// The raw touch message handler of windowed controls and forms: reads the message's inputs
// and feeds them to the engine, then closes the message's touch handle.
void ProcessTouch(TComponent* Control, TMessage& Message);
// Whether the platform's touch functions exist.
bool TouchFunctionsPresent();

// How the platform's target asks a control whether it takes raw touch and hands it its
// contacts. Unset: the control style's csTouch bit, and TControl::DoTouch.
struct TTouchControlHooks {
  bool (*Accepts)(TComponent* Control) = nullptr;
  void (*DoTouch)(TComponent* Control) = nullptr;
};
TTouchControlHooks& TouchControlHooks();

}  // namespace rz
