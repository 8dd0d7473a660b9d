// The clock's core: tick counts and elapsed time after late deliveries, and subscribers that
// unsubscribe themselves or others, or subscribe new ones, during a tick.
#include <gtest/gtest.h>

#include <vector>

#include "libs/fontcache/AnimClock.h"

namespace rz::fontcache {
namespace {

struct TProbe {
  TAnimClockCore* Clock = nullptr;
  std::vector<int>* Log = nullptr;
  int Id = 0;
  int Calls = 0;
  std::vector<TQFMethod> ToDrop;  // unsubscribed during its next call
  TQFMethod ToAdd{};
  int LastTickCount = 0, LastElapsed = 0;
  static void Tick(void* Self) {
    auto* p = static_cast<TProbe*>(Self);
    ++p->Calls;
    if (p->Log) p->Log->push_back(p->Id);
    p->LastTickCount = p->Clock->TickCount();
    p->LastElapsed = p->Clock->Elapsed();
    for (auto m : p->ToDrop) p->Clock->Unsubscribe(m);
    p->ToDrop.clear();
    if (p->ToAdd.Code) { p->Clock->Subscribe(p->ToAdd); p->ToAdd = {}; }
  }
  TQFMethod Method() { return TQFMethod{&TProbe::Tick, this}; }
};

TEST(AnimClockCore, SubscribeAnswersAddedAlreadyOrRefused) {
  TAnimClockCore c;
  TProbe p;
  EXPECT_EQ(c.Subscribe(p.Method()), 1);
  EXPECT_EQ(c.Subscribe(p.Method()), 2);
  EXPECT_EQ(c.Subscribe(TQFMethod{nullptr, &p}), 0);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_TRUE(c.Unsubscribe(p.Method()));
  EXPECT_FALSE(c.Unsubscribe(p.Method()));
}

TEST(AnimClockCore, LateTickStandsForTheMissedIntervals) {
  TAnimClockCore c;
  c.SetInterval(16);
  TProbe p;
  p.Clock = &c;
  c.Subscribe(p.Method());
  c.Restart(1000);
  struct { int64_t At; int Count, Elapsed; } rows[] = {
      {1016, 1, 16},   // on time
      {1040, 2, 24},   // one and a half intervals round to two
      {1141, 6, 101},  // the thread was blocked for about 100 ms
      {1141, 1, 0},    // two deliveries at once: the second stands for no time, still one step
  };
  for (auto& r : rows) {
    c.Tick(r.At);
    EXPECT_EQ(p.LastTickCount, r.Count) << r.At;
    EXPECT_EQ(p.LastElapsed, r.Elapsed) << r.At;
  }
}

TEST(AnimClockCore, RunningFollowsTheFirstAndLastSubscriber) {
  TAnimClockCore c;
  std::vector<bool> runs;
  c.OnRunning = [&](bool r) { runs.push_back(r); };
  TProbe a, b;
  c.Subscribe(a.Method());
  c.Subscribe(b.Method());
  c.UnsubscribeAll(&a);
  c.Unsubscribe(b.Method());
  EXPECT_EQ(runs, (std::vector<bool>{true, false}));
}

TEST(AnimClockCore, UnsubscribingDuringATickIsSafe) {
  TAnimClockCore c;
  std::vector<int> log;
  TProbe a, b, d, e;
  for (auto* p : {&a, &b, &d, &e}) { p->Clock = &c; p->Log = &log; }
  a.Id = 1; b.Id = 2; d.Id = 3; e.Id = 4;
  for (auto* p : {&a, &b, &d}) c.Subscribe(p->Method());
  a.ToDrop = {a.Method(), d.Method()};  // itself and a later one
  b.ToAdd = e.Method();                 // joins from the next tick
  c.Tick(100);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  log.clear();
  c.Tick(116);
  EXPECT_EQ(log, (std::vector<int>{2, 4}));
  EXPECT_EQ(c.Count(), 2);
}

TEST(AnimClockCore, UnsubscribeAllDuringATickRemovesEveryMethodOfThatObject) {
  TAnimClockCore c;
  TProbe a;
  a.Clock = &c;
  struct TOther {
    TAnimClockCore* C;
    void* Victim;
    static void Tick(void* S) { auto* o = static_cast<TOther*>(S); o->C->UnsubscribeAll(o->Victim); }
  } other{&c, &a};
  c.Subscribe(TQFMethod{&TOther::Tick, &other});
  c.Subscribe(a.Method());
  c.Tick(10);
  EXPECT_EQ(a.Calls, 0);
  EXPECT_EQ(c.Count(), 1);
}

TEST(AnimClockCore, SharedObjectIsCountedAndAnswersThroughItsSlots) {
  IQFAnimClock* a = StaticFontCacheEntries().AcquireSharedAnimTimer();
  IQFAnimClock* b = StaticFontCacheEntries().AcquireSharedAnimTimer();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  TProbe p;
  EXPECT_EQ(a->Subscribe(p.Method()), 1);
  EXPECT_EQ(b->Subscribe(p.Method()), 2);
  a->SetInterval(20);
  EXPECT_EQ(b->Interval(), 20);
  EXPECT_TRUE(a->UnsubscribeAll(&p));
  b->Release();
  a->Release();
}

}  // namespace
}  // namespace rz::fontcache
