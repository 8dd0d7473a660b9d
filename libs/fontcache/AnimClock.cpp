/*
 * Calls a list of subscribed methods on each tick and works out how much time the tick stands for.
 * The first subscription starts a platform driver through OnRunning, and the list running empty
 * stops it. AcquireAnimClock hands out one reference-counted object that wraps this core. The lock
 * covers only that object's pointer and count: subscriptions and ticks are not synchronised, so
 * they belong on one thread.
 */
#include "libs/fontcache/AnimClock.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace rz::fontcache {

int32_t TAnimClockCore::Count() const {
  return int32_t(std::count_if(FSubs.begin(), FSubs.end(), [](const TQFMethod& m) { return m.Code != nullptr; }));
}

int32_t TAnimClockCore::Subscribe(TQFMethod M) {
  if (!M.Code) return 0;
  for (auto& s : FSubs)
    if (s == M) return 2;
  FSubs.push_back(M);
  // If the last method leaves during a tick, FRunning stays true until Compact runs, so one added
  // in that same tick needs no driver restart.
  if (!FRunning) {
    FRunning = true;
    if (OnRunning) OnRunning(true);
  }
  return 1;
}

bool TAnimClockCore::Unsubscribe(TQFMethod M) {
  if (!M.Code) return false;
  for (auto& s : FSubs)
    if (s == M) {
      // Blanked, not erased, so a running tick keeps its indexes and skips this entry if its turn
      // is still to come.
      s = TQFMethod{};
      Compact();
      return true;
    }
  return false;
}

bool TAnimClockCore::UnsubscribeAll(void* Object) {
  bool any = false;
  for (auto& s : FSubs)
    if (s.Code && s.Data == Object) {
      s = TQFMethod{};
      any = true;
    }
  if (any) Compact();
  return any;
}

void TAnimClockCore::Compact() {
  if (FDepth > 0) return;  // the running tick compacts when it ends
  FSubs.erase(std::remove_if(FSubs.begin(), FSubs.end(), [](const TQFMethod& m) { return !m.Code; }), FSubs.end());
  if (FSubs.empty() && FRunning) {
    FRunning = false;
    if (OnRunning) OnRunning(false);
  }
}

void TAnimClockCore::Tick(int64_t NowMs) {
  // Returns before FLast moves, so a dropped delivery's time counts towards the next one.
  if (FDepth > 0) return;
  int64_t e = FLast < 0 ? FInterval : NowMs - FLast;
  e = std::clamp<int64_t>(e, 0, 60000);
  FLast = NowMs;
  FElapsed = int32_t(e);
  // Rounds to the nearest interval, but at least 1: at 16 ms, 50 ms gives (50 + 8) / 16 = 3, and 5
  // ms gives 0, raised to 1.
  FTickCount = std::max<int32_t>(1, int32_t((e + FInterval / 2) / FInterval));
  ++FDepth;
  // Methods added during the tick wait for the next one; blanked ones are skipped.
  const size_t n = FSubs.size();
  for (size_t i = 0; i < n && i < FSubs.size(); ++i) {
    // A copy, since the method may subscribe others and make the vector reallocate.
    const TQFMethod m = FSubs[i];
    if (!m.Code) continue;
    // An exception passing through here would leave FDepth raised, and later ticks would all be
    // dropped.
    try {
      m.Code(m.Data);
    } catch (...) {
    }
  }
  --FDepth;
  Compact();
}

namespace {

std::mutex gClockLock;  // the shared object's pointer and reference count

class TAnimClockObject final : public IQFAnimClock {
 public:
  TAnimClockObject() {
    FDriver = MakeClockDriver(FCore);
    FCore.OnRunning = [this](bool Run) {
      if (Run) {
        // Without this, the idle time before the start would count as elapsed in the first tick.
        FCore.Restart(FDriver->NowMs());
        FDriver->Start(FCore.Interval());
      } else {
        FDriver->Stop();
      }
    };
  }
  ~TAnimClockObject() {
    FCore.OnRunning = nullptr;
    FDriver->Stop();
  }
  int32_t AddRef() noexcept override {
    std::lock_guard<std::mutex> l(gClockLock);
    return ++FRefs;
  }
  int32_t TickCount() noexcept override { return FCore.TickCount(); }
  int32_t Elapsed() noexcept override { return FCore.Elapsed(); }
  int32_t Interval() noexcept override { return FCore.Interval(); }
  void SetInterval(int32_t Ms) noexcept override {
    try {
      if (Ms == FCore.Interval()) return;
      FCore.SetInterval(Ms);
      if (FCore.Count() > 0) FDriver->Start(FCore.Interval());
    } catch (...) {
    }
  }
  void Release() noexcept override;
  int32_t SubscriberCount() noexcept override { return FCore.Count(); }
  int32_t Reserved7() noexcept override { return 0; }
  int32_t Subscribe(TQFMethod M) noexcept override {
    try {
      return FCore.Subscribe(M);
    } catch (...) {
      return 0;
    }
  }
  bool Unsubscribe(TQFMethod M) noexcept override {
    try {
      return FCore.Unsubscribe(M);
    } catch (...) {
      return false;
    }
  }
  bool UnsubscribeAll(void* Object) noexcept override {
    try {
      return FCore.UnsubscribeAll(Object);
    } catch (...) {
      return false;
    }
  }

  int32_t FRefs = 1;

 private:
  // Declared before FDriver, so it outlives the driver that refers to it.
  TAnimClockCore FCore;
  std::unique_ptr<TClockDriver> FDriver;
};

TAnimClockObject* gClock = nullptr;

void TAnimClockObject::Release() noexcept {
  std::unique_lock<std::mutex> l(gClockLock);
  if (--FRefs > 0) return;
  if (gClock == this) gClock = nullptr;
  // The pointer is already cleared, so AcquireAnimClock cannot hand out the dying object;
  // unlocking first keeps the driver's shutdown from holding up other threads.
  l.unlock();
  delete this;
}

}  // namespace

IQFAnimClock* AcquireAnimClock() noexcept {
  try {
    std::lock_guard<std::mutex> l(gClockLock);
    if (gClock) {
      ++gClock->FRefs;
      return gClock;
    }
    gClock = new TAnimClockObject();
    return gClock;
  } catch (...) {
    return nullptr;
  }
}

#ifndef _WIN32
namespace {
class TNoDriver final : public TClockDriver {
 public:
  void Start(int32_t) override {}
  void Stop() override {}
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};
}  // namespace
std::unique_ptr<TClockDriver> MakeClockDriver(TAnimClockCore&) { return std::make_unique<TNoDriver>(); }
#endif

}  // namespace rz::fontcache
