// The shared animation clock. The portable core keeps the subscribers and computes each
// tick's TickCount and Elapsed from the time between deliveries; the Windows driver
// (AnimClock_win32.cpp) runs a timer-queue timer whose thread only posts one message at a time
// to a hidden window of the subscribing thread, so a blocked user-interface thread gets one
// late tick that stands for all the intervals it missed. Builds without Windows get the core
// without a driver: their ticks come from Tick calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "libs/fontcache/QuickFontCache.h"

namespace rz::fontcache {

class TAnimClockCore {
 public:
  // 0 refused (no code), 1 added, 2 already subscribed.
  int32_t Subscribe(TQFMethod M);
  bool Unsubscribe(TQFMethod M);
  bool UnsubscribeAll(void* Object);
  // One delivery at time NowMs: calls every method subscribed before it began, in order.
  // A delivery that arrives inside a running one (a subscriber pumping messages) is dropped.
  void Tick(int64_t NowMs);
  int32_t TickCount() const { return FTickCount; }
  int32_t Elapsed() const { return FElapsed; }
  int32_t Interval() const { return FInterval; }
  void SetInterval(int32_t Ms) { FInterval = Ms < 1 ? 1 : Ms > 10000 ? 10000 : Ms; }
  int32_t Count() const;
  bool Ticking() const { return FDepth > 0; }
  // Called with true when the first method arrives, false when the last one leaves.
  std::function<void(bool)> OnRunning;
  // The time origin of the first tick after a start.
  void Restart(int64_t NowMs) { FLast = NowMs; }

 private:
  void Compact();
  std::vector<TQFMethod> FSubs;  // removed entries are blanked during a tick
  int32_t FTickCount = 1, FElapsed = 0, FInterval = 16;
  int64_t FLast = -1;
  int FDepth = 0;
  bool FRunning = false;
};

// Delivers ticks to a core on the thread that started it.
class TClockDriver {
 public:
  virtual ~TClockDriver() = default;
  virtual void Start(int32_t IntervalMs) = 0;
  virtual void Stop() = 0;
  virtual int64_t NowMs() = 0;
};
// The platform's driver (Windows: timer queue and hidden window; elsewhere: none, NowMs only).
std::unique_ptr<TClockDriver> MakeClockDriver(TAnimClockCore& Core);

// The process's shared clock, counted by AddRef/Release.
IQFAnimClock* AcquireAnimClock() noexcept;

}  // namespace rz::fontcache
