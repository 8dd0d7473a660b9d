// A scroller host for model tests: a fake animation clock with a chosen interval, settings,
// metrics and counters of the events.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/scrollers/ScrollerModel.h"

namespace rz::test {

class FakeScrollerHost : public TScrollerHost {
 public:
  explicit FakeScrollerHost(int32_t Interval = 16) : Interval(Interval) {}

  uint32_t NowMs() override { return Now; }
  int32_t ClockSubscribe(TScrollerTick Which) override {
    ++Subscribes;
    if (!HasClock) return 0;
    bool& s = Which == TScrollerTick::Smooth ? SmoothOn : InertiaOn;
    if (s) return 2;
    s = true;
    return 1;
  }
  void ClockUnsubscribe(TScrollerTick Which) override {
    (Which == TScrollerTick::Smooth ? SmoothOn : InertiaOn) = false;
  }
  int32_t ClockInterval() override { return Interval; }
  int32_t SmoothingFactor() override { return Factor; }
  int32_t FancyAnimations() override { return Fancy; }
  const TDispMetrics& Metrics() override { return M; }
  void Changed() override {
    ++Changes;
    if (OnChanged) OnChanged();
  }
  void Released() override { ++Releases; }
  void SetKnobWidth(int32_t& W) override {
    if (KnobWidthOverride >= 0) W = KnobWidthOverride;
  }
  int32_t NumberTextWidth(int64_t N) override {
    int32_t digits = 1;
    while (N >= 10) N /= 10, ++digits;
    return digits * DigitWidth;
  }

  bool Busy() const { return SmoothOn || InertiaOn; }
  // One clock tick of Interval milliseconds.
  void Tick(TScrollerModel& S) {
    Now += static_cast<uint32_t>(Interval);
    if (SmoothOn) S.SmoothTick(1);
    if (InertiaOn) S.InertiaTick(Interval);
  }
  // Ticks until the model rests; answers the ticks used, or -1 when it did not rest in Limit.
  int32_t Settle(TScrollerModel& S, int32_t Limit = 100000) {
    for (int32_t i = 0; i < Limit; ++i) {
      if (!Busy()) return i;
      Tick(S);
    }
    return Busy() ? -1 : Limit;
  }

  int32_t Interval;
  uint32_t Now = 100000;
  bool HasClock = true;
  bool SmoothOn = false, InertiaOn = false;
  int32_t Factor = 128, Fancy = 2;
  TDispMetrics M;
  int32_t Changes = 0, Releases = 0, Subscribes = 0;
  int32_t KnobWidthOverride = -1;
  int32_t DigitWidth = 7;
  std::function<void()> OnChanged;
};

}  // namespace rz::test
