#include "controls/framework/TouchTools.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {
constexpr uint32_t kLow5 = 0x1F;
bool PureInRange(uint32_t F) { return (F & 0xF) == teInRange; }
}  // namespace

TTouchEngine::TTouchEngine(ITouchTarget* Target) : TComponent(nullptr), FTarget(Target) {}

TTouchEngine::~TTouchEngine() {
  RunDestruction();
  FQueue.clear();
}

const TTouchPoint& TTouchEngine::GetTouchPoint(int32_t I) const {
  static const TTouchPoint none;
  const int32_t k = FGroupStart + I;
  if (I < 0 || I >= FTouchCount || k < 0 || k >= int32_t(FContacts.size())) return none;
  return FContacts[size_t(k)];
}

int32_t TTouchEngine::Find(uint32_t Id) const {
  for (size_t i = 0; i < FContacts.size(); ++i)
    if (FContacts[i].Id == Id) return int32_t(i);
  return -1;
}

bool TTouchEngine::Referenced(TComponent* C) const {
  return std::any_of(FContacts.begin(), FContacts.end(), [C](const TTouchPoint& p) { return p.Control == C; });
}

void TTouchEngine::Hold(TComponent* C) {
  if (C && C != this) C->FreeNotification(this);
}

// A control is let go only when nothing refers to it any more; a contact that still names it
// must learn of its end.
void TTouchEngine::Unhold(TComponent* C) {
  if (C && C != FWindowControl && !Referenced(C)) C->RemoveFreeNotification(this);
}

void TTouchEngine::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FWindowControl) FWindowControl = nullptr;
  for (auto& p : FContacts)
    if (p.Control == AComponent) p.Control = nullptr;
  for (auto& q : FQueue)
    if (q.Window == AComponent) q.Window = nullptr;
}

void TTouchEngine::ProcessInputs(TComponent* WindowControl, const TTouchInput* Inputs, int32_t Count) {
  std::vector<TTouchInput> in(Inputs, Inputs + std::max(0, Count));
  if (FBusy) {
    // A handler's modal loop delivered more input: it waits for the running dispatch.
    Hold(WindowControl);
    FQueue.push_back({WindowControl, std::move(in)});
    return;
  }
  FBusy = true;
  TDestroyGuard guard(this);
  try {
    Process(WindowControl, in);
    while (!guard.Destroyed() && !FQueue.empty()) {
      TQueued q = std::move(FQueue.front());
      FQueue.pop_front();
      Process(q.Window, q.Inputs);
    }
  } catch (...) {
    if (!guard.Destroyed()) FBusy = false;
    throw;
  }
  if (!guard.Destroyed()) FBusy = false;
}

void TTouchEngine::Process(TComponent* WindowControl, const std::vector<TTouchInput>& Inputs) {
  if (WindowControl != FWindowControl) {
    TComponent* old = FWindowControl;
    FWindowControl = WindowControl;
    Hold(WindowControl);
    Unhold(old);
  }
  for (const TTouchInput& raw : Inputs) {
    // Hundredths of a physical pixel: the whole pixel is converted, the fraction kept.
    const double fx = raw.X * 0.01, fy = raw.Y * 0.01;
    TPoint p{RoundEven(fx), RoundEven(fy)};
    const float fracX = float(fx - p.X), fracY = float(fy - p.Y);
    if (FTarget && FWindowControl) p = FTarget->PhysicalToLogical(FWindowControl, p);

    int32_t k = Find(raw.Id);
    if (k >= 0 && !(FContacts[size_t(k)].Flags & tpDispatched)) {
      // The same finger again before its last state was seen: show that one first.
      Dispatch();
      k = Find(raw.Id);
    }
    const uint32_t f = raw.Flags & tpPlatformFlags;
    bool created = false;
    if (k < 0) {
      if (!(f & teDown) && !PureInRange(f)) continue;  // an unknown finger moving or lifting
      TComponent* c = FTarget ? FTarget->TouchControlAt(p) : nullptr;
      int32_t last = -1;
      for (size_t i = 0; i < FContacts.size(); ++i)
        if (c && FContacts[i].Control == c) last = int32_t(i);
      const bool isNew = (f & teDown) && c && last < 0;
      Hold(c);
      TTouchPoint t;
      t.Control = c;
      t.Id = raw.Id;
      t.Tag = -1;
      t.Flags = isNew ? tpFirstOnControl : 0;
      const size_t at = last < 0 ? 0 : size_t(last) + 1;
      FContacts.insert(FContacts.begin() + std::ptrdiff_t(at), t);
      k = int32_t(at);
      created = true;
    }
    TTouchPoint& t = FContacts[size_t(k)];
    float x = float(p.X), y = float(p.Y);
    if (t.Control && FTarget) {
      const TPoint c = FTarget->ScreenToClient(t.Control, p);
      x = float(c.X), y = float(c.Y);
    }
    x += fracX, y += fracY;
    const bool area = (raw.Mask & teContactArea) != 0;
    const float w = area ? float(raw.CxContact * 0.01) : -1.0f;
    const float h = area ? float(raw.CyContact * 0.01) : -1.0f;
    const bool same = !created && (t.Flags & kLow5) == (f & kLow5) && t.X == x && t.Y == y && t.Width == w &&
                      t.Height == h;
    t.Time = raw.Time;
    t.X = x, t.Y = y, t.Width = w, t.Height = h;
    // The first-on-control bit lasts for the contact's life; a new state is not yet dispatched.
    t.Flags = f | (t.Flags & tpFirstOnControl) | (same ? tpUnchanged : 0);
  }
  Dispatch();
}

void TTouchEngine::Dispatch() {
  TDestroyGuard guard(this);
  for (size_t i = 0; i < FContacts.size();) {
    TComponent* c = FContacts[i].Control;
    size_t j = i + 1;
    if (c)
      while (j < FContacts.size() && FContacts[j].Control == c) ++j;
    bool changed = false;
    for (size_t k = i; k < j; ++k) changed |= !(FContacts[k].Flags & tpUnchanged);
    if (c && changed && FTarget) {
      FGroupStart = int32_t(i), FTouchCount = int32_t(j - i);
      FTarget->DoTouch(c);
      if (guard.Destroyed()) return;
      // A handler may have freed controls (their contacts lost their control), never the list.
    }
    i = j;
  }
  FGroupStart = 0, FTouchCount = 0;
  for (size_t n = FContacts.size(); n-- > 0;) {
    TTouchPoint& t = FContacts[n];
    if (!t.Control) {
      FContacts.erase(FContacts.begin() + std::ptrdiff_t(n));
      continue;
    }
    if (!(t.Flags & teUp) && !PureInRange(t.Flags)) {
      if (t.Flags & teDown) t.Flags = (t.Flags & ~teDown) | teMove;
      // Seen as it is now: until new input changes it, it is not dispatched again.
      t.Flags |= tpDispatched | tpUnchanged;
      continue;
    }
    TComponent* c = t.Control;
    FContacts.erase(FContacts.begin() + std::ptrdiff_t(n));
    Unhold(c);
  }
}

// --- the process's engine

TTouchControlHooks& TouchControlHooks() {
  static TTouchControlHooks h;
  return h;
}

namespace {
TTouchEngine* gEngine = nullptr;
}

TTouchEngine* TouchEngine() {
  if (!gEngine) gEngine = new TTouchEngine(&PlatformTouchTarget());
  return gEngine;
}

void FinalizeTouchTools() { FreeAndNil(gEngine); }

}  // namespace rz
