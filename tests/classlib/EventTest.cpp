#include <gtest/gtest.h>

#include "classlib/Classes.h"
#include "classlib/Events.h"

using namespace rz;

namespace {
struct Base {
  virtual ~Base() = default;
  int hits = 0;
  void Tick(TObject*) { ++hits; }
};
struct Mixin {
  virtual ~Mixin() = default;
  int other = 0;
};
struct Listener : Mixin, Base {
  void Tock(TObject*) { hits += 10; }
  int Twice(int v) { return 2 * v; }
};
}  // namespace

TEST(EventTest, IdentityIsObjectAndMethod) {
  Listener a, b;
  TNotifyEvent aTick(&a, &Listener::Tick), aTick2(&a, &Base::Tick), aTock(&a, &Listener::Tock);
  TNotifyEvent bTick(&b, &Listener::Tick), none;

  EXPECT_EQ(aTick, aTick2);        // same method, reached through the derived class
  EXPECT_NE(aTick, aTock);         // other method of the same object
  EXPECT_NE(aTick, bTick);         // same method of another object
  EXPECT_TRUE(aTick.SameMethod(bTick));
  EXPECT_NE(aTick, none);
  EXPECT_EQ(none, TNotifyEvent());
  EXPECT_FALSE(static_cast<bool>(none));

  // The object reads back the same whatever base the pointer came through (Base is not at
  // offset 0 in Listener).
  Base* asBase = &a;
  EXPECT_EQ(aTick.Object(), static_cast<const void*>(&a));
  EXPECT_TRUE(aTick.IsMethodOf(asBase));
  EXPECT_FALSE(aTick.IsMethodOf(&b));
}

TEST(EventTest, CallsReachTheObject) {
  Listener a;
  TNotifyEvent tick(&a, &Listener::Tick), tock(&a, &Listener::Tock), none;
  tick(nullptr);
  tock(nullptr);
  none(nullptr);  // an empty event does nothing
  EXPECT_EQ(a.hits, 11);
  TMethodEvent<int(int)> twice(&a, &Listener::Twice), empty;
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(empty(5), 0);
}

TEST(EventTest, UnsubscribingAllMethodsOfAnObject) {
  Listener a, b;
  std::vector<TNotifyEvent> subs = {TNotifyEvent(&a, &Listener::Tick), TNotifyEvent(&b, &Listener::Tick),
                                    TNotifyEvent(&a, &Listener::Tock)};
  std::erase_if(subs, [&](const TNotifyEvent& e) { return e.IsMethodOf(&a); });
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0], TNotifyEvent(&b, &Listener::Tick));
}

TEST(EventTest, DestroyGuardSeesTheObjectGo) {
  auto* o = new TObject;
  TDestroyGuard outer(o);
  {
    TDestroyGuard inner(o);
    EXPECT_TRUE(inner.Alive());
  }
  TDestroyGuard last(o);
  o->Free();
  EXPECT_TRUE(outer.Destroyed());
  EXPECT_TRUE(last.Destroyed());
}
