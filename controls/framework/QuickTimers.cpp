#include "controls/framework/QuickTimers.h"

#include <algorithm>
#include <cmath>

#include "graphics/QuickFont.h"

namespace rz {

IQFAnimClock* AnimClock = nullptr;
int32_t AnimInterval = 16;

namespace {

IQFAnimClock* gOverride = nullptr;
bool gAcquired = false;  // AnimClock came from the library and is released by us
int32_t gTickDepth = 0;
int32_t gQuietDepth = 0;  // ticks at or below this depth are run-at-once calls

}  // namespace

namespace detail {
TAnimTickScope::TAnimTickScope() { ++gTickDepth; }
TAnimTickScope::~TAnimTickScope() { --gTickDepth; }
}  // namespace detail

bool EnsureAnimClock() {
  if (gOverride) {
    AnimClock = gOverride;
    return true;
  }
  if (AnimClock) return true;
  const auto& lib = FontLibraryEntries();
  if (!lib.AcquireSharedAnimTimer) return false;
  // Given back before the library that made it unloads.
  AddFontLibraryUnloadHook(&ReleaseAnimClock);
  IQFAnimClock* c = lib.AcquireSharedAnimTimer();
  if (!c) return false;
  AnimClock = c;
  gAcquired = true;
  c->SetInterval(AnimInterval);
  return true;
}

void ReleaseAnimClock() {
  IQFAnimClock* c = AnimClock;
  AnimClock = nullptr;
  if (c && gAcquired) c->Release();
  gAcquired = false;
}

void SetAnimClockOverride(IQFAnimClock* Clock) {
  if (AnimClock && !gOverride) ReleaseAnimClock();
  gOverride = Clock;
  AnimClock = Clock;
  gAcquired = false;
}

bool AnimSubscribe(TQFMethod M, bool RunNow) {
  if (!M.Code || !EnsureAnimClock()) return false;
  const int32_t s = AnimClock->Subscribe(M);
  if (RunNow && s != 2) {
    // The first step is taken at once, outside any tick: it sees no elapsed time.
    const int32_t quiet = gQuietDepth;
    gQuietDepth = gTickDepth + 1;
    M.Code(M.Data);
    gQuietDepth = quiet;
  }
  return s != 0;
}

bool AnimUnsubscribe(TQFMethod M) { return AnimClock && M.Code ? AnimClock->Unsubscribe(M) : false; }

bool AnimUnsubscribeAllOf(void* Identity) {
  return AnimClock && Identity ? AnimClock->UnsubscribeAll(Identity) : false;
}

int32_t AnimTickCount() { return AnimClock && gTickDepth > gQuietDepth ? AnimClock->TickCount() : 0; }
int32_t AnimElapsed() { return AnimClock && gTickDepth > gQuietDepth ? AnimClock->Elapsed() : 0; }

double AnimDecay(int32_t T) {
  if (T < 1) return 0;
  return std::pow(0.01, double(AnimElapsed()) / double(T));
}

void SetAnimInterval(int32_t Milliseconds) {
  AnimInterval = Milliseconds;
  if (AnimClock) AnimClock->SetInterval(Milliseconds);
}

int32_t ComputeFrameInterval(int32_t ExtraFrames, const TFrameTiming& Timing) {
  const int32_t n = std::max(1, ExtraFrames + 1);
  int64_t c = 0;
  // A zero numerator or denominator is a failed query, not a division.
  if (Timing.Compositor && Timing.RateNumerator != 0 && Timing.RateDenominator != 0) {
    c = int64_t(std::floor(double(n) * 1000.0 * double(Timing.RateDenominator) / double(Timing.RateNumerator)));
    if (c > 0) {
      while (c < 8 * n) c *= 2;
      if (c > 20 * n) c = 0;
    }
    if (c < 0) c = 0;
  }
  if (c == 0 && Timing.DisplayHz >= 50) {
    int32_t d = Timing.DisplayHz;
    while (d >= 120) d /= 2;
    c = -int64_t(std::floor(1000.0 / d * n));
  }
  if (c == 0) c = -int64_t(std::floor(16.666666666666668 * n));
  return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
}

int32_t GetFrameInterval(int32_t ExtraFrames) { return ComputeFrameInterval(ExtraFrames, QueryFrameTiming()); }

// --- the hand-driven clock

int32_t TManualAnimClock::Count() const {
  return int32_t(std::count_if(FSubs.begin(), FSubs.end(), [](const TQFMethod& m) { return m.Code != nullptr; }));
}

bool TManualAnimClock::Subscribed(TQFMethod M) const {
  return M.Code && std::find(FSubs.begin(), FSubs.end(), M) != FSubs.end();
}

int32_t TManualAnimClock::Subscribe(TQFMethod M) noexcept {
  if (!M.Code) return 0;
  if (Subscribed(M)) return 2;
  try {
    FSubs.push_back(M);
  } catch (...) {
    return 0;
  }
  return 1;
}

bool TManualAnimClock::Unsubscribe(TQFMethod M) noexcept {
  if (!M.Code) return false;
  for (auto& s : FSubs)
    if (s == M) {
      s = TQFMethod{};
      Compact();
      return true;
    }
  return false;
}

bool TManualAnimClock::UnsubscribeAll(void* Object) noexcept {
  bool any = false;
  for (auto& s : FSubs)
    if (s.Code && s.Data == Object) s = TQFMethod{}, any = true;
  if (any) Compact();
  return any;
}

void TManualAnimClock::Compact() {
  if (FDepth > 0) return;  // the running tick compacts when it ends
  FSubs.erase(std::remove_if(FSubs.begin(), FSubs.end(), [](const TQFMethod& m) { return !m.Code; }), FSubs.end());
}

void TManualAnimClock::Tick(int32_t ElapsedMs) {
  FElapsed = std::max(0, ElapsedMs);
  FTickCount = std::max(1, (FElapsed + FInterval / 2) / FInterval);
  ++FDepth;
  const size_t n = FSubs.size();  // later subscribers wait for the next tick
  for (size_t i = 0; i < n && i < FSubs.size(); ++i) {
    const TQFMethod m = FSubs[i];
    if (m.Code) m.Code(m.Data);
  }
  --FDepth;
  Compact();
}

}  // namespace rz
