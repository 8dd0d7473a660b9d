// The touch engine fed contact records: grouping by control, unchanged contacts, lifted and
// hovering fingers, freed controls, nested input from a handler's modal loop.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/framework/TouchTools.h"

namespace rz {
namespace {

// A control: a named rectangle on the screen.
class TPad : public TComponent {
 public:
  TPad(const char* N, TRect R) : TComponent(nullptr), Label(N), Bounds(R) {}
  std::string Label;
  TRect Bounds;
};

struct TSeen {
  std::string Control;
  std::vector<TTouchPoint> Points;
};

// Screen: physical = logical × 2 (a 200 % monitor); controls by rectangle.
class TFakeTarget : public ITouchTarget {
 public:
  std::vector<TPad*> Pads;
  std::vector<TSeen> Seen;
  TTouchEngine* Engine = nullptr;
  std::function<void(TPad*)> OnTouch;
  TComponent* TouchControlAt(TPoint S) override {
    for (TPad* p : Pads)
      if (S.X >= p->Bounds.Left && S.X < p->Bounds.Right && S.Y >= p->Bounds.Top && S.Y < p->Bounds.Bottom) return p;
    return nullptr;
  }
  TPoint PhysicalToLogical(TComponent*, TPoint P) override { return TPoint{P.X / 2, P.Y / 2}; }
  TPoint ScreenToClient(TComponent* C, TPoint S) override {
    auto* p = static_cast<TPad*>(C);
    return TPoint{S.X - p->Bounds.Left, S.Y - p->Bounds.Top};
  }
  void DoTouch(TComponent* C) override {
    auto* p = static_cast<TPad*>(C);
    TSeen s{p->Label, {}};
    for (int32_t i = 0; i < Engine->TouchCount(); ++i) s.Points.push_back(Engine->GetTouchPoint(i));
    Seen.push_back(s);
    if (OnTouch) OnTouch(p);
  }
};

// An input at a logical screen point (sent as physical hundredths).
TTouchInput In(uint32_t Id, uint32_t Flags, double X, double Y, int Cx = 0) {
  TTouchInput t;
  t.Id = Id, t.Flags = Flags;
  t.X = RoundEven(X * 200), t.Y = RoundEven(Y * 200);
  if (Cx) t.Mask = teContactArea, t.CxContact = uint32_t(Cx), t.CyContact = uint32_t(Cx);
  return t;
}
constexpr uint32_t D = teDown | teInRange | tePrimary;
constexpr uint32_t M = teMove | teInRange | tePrimary;
constexpr uint32_t U = teUp | tePrimary;

class TouchEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    A = new TPad("A", TRect{0, 0, 100, 100});
    B = new TPad("B", TRect{200, 0, 300, 100});
    Window = new TPad("W", TRect{0, 0, 1000, 1000});
    T.Pads = {A, B};
    Engine = std::make_unique<TTouchEngine>(&T);
    T.Engine = Engine.get();
  }
  void TearDown() override {
    Engine.reset();
    delete A;
    delete B;
    delete Window;
  }
  void Send(std::vector<TTouchInput> In, TComponent* W = nullptr) {
    Engine->ProcessInputs(W ? W : Window, In.data(), int32_t(In.size()));
  }
  std::string Order() const {
    std::string s;
    for (auto& x : T.Seen) s += x.Control + std::to_string(x.Points.size()) + " ";
    return s;
  }
  TFakeTarget T;
  std::unique_ptr<TTouchEngine> Engine;
  TPad *A, *B, *Window;
};

TEST_F(TouchEngineTest, ContactsGroupedByControlOneCallEach) {
  Send({In(1, D, 10, 10), In(2, D, 220, 10), In(3, D, 50.25, 60.125, 1250)});
  // A control's first contact goes to the front, later ones after its others.
  EXPECT_EQ(Order(), "B1 A2 ");
  const auto& a = T.Seen[1].Points;
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].Id, 1u);
  EXPECT_EQ(a[1].Id, 3u);
  // Client coordinates of the converted whole pixel plus the fraction the platform gave
  // (100.5 and 120.25 physical pixels on this 200 % screen).
  EXPECT_FLOAT_EQ(a[1].X, 50.5f);
  EXPECT_FLOAT_EQ(a[1].Y, 60.25f);
  EXPECT_FLOAT_EQ(a[1].Width, 12.5f);
  EXPECT_FLOAT_EQ(a[0].Width, -1.0f);  // no contact area given
  EXPECT_TRUE(a[0].First() && a[0].Down());
  EXPECT_FALSE(a[1].First());  // A had a contact already
  EXPECT_EQ(a[0].Tag, -1);
  EXPECT_FLOAT_EQ(T.Seen[0].Points[0].X, 20.0f);
}

TEST_F(TouchEngineTest, UnchangedContactsAreNotDispatchedAgain) {
  Send({In(1, D, 10, 10), In(2, D, 220, 10)});
  T.Seen.clear();
  // The finger on A stays put (its down became a move when dispatched); the one on B moves.
  Send({In(1, M, 10, 10), In(2, M, 230, 10)});
  EXPECT_EQ(Order(), "B1 ");
  T.Seen.clear();
  // Only B reports: A's contact, not in this message, is not dispatched either.
  Send({In(2, M, 240, 10)});
  EXPECT_EQ(Order(), "B1 ");
  T.Seen.clear();
  Send({In(2, M, 240, 10)});
  EXPECT_EQ(Order(), "");
}

TEST_F(TouchEngineTest, FirstOnControlLastsForTheContactsLife) {
  Send({In(1, D, 10, 10)});
  Send({In(1, M, 20, 10)});
  Send({In(1, U, 20, 10)});
  ASSERT_EQ(T.Seen.size(), 3u);
  for (auto& s : T.Seen) EXPECT_TRUE(s.Points[0].First());
  EXPECT_TRUE(T.Seen[0].Points[0].Down());
  EXPECT_FALSE(T.Seen[1].Points[0].Down());
}

TEST_F(TouchEngineTest, LiftedFingerDispatchedOnceMoreThenRemoved) {
  Send({In(1, D, 10, 10)});
  Send({In(1, U, 10, 10)});
  ASSERT_EQ(T.Seen.size(), 2u);
  EXPECT_TRUE(T.Seen[1].Points[0].Up());
  EXPECT_TRUE(Engine->Contacts().empty());
  Send({In(1, M, 12, 10)});  // a move of a finger no longer tracked is ignored
  EXPECT_EQ(T.Seen.size(), 2u);
}

TEST_F(TouchEngineTest, HoveringPenIsDispatchedAndNeverStays) {
  Send({In(7, teInRange | tePen, 30, 30)});
  EXPECT_EQ(Order(), "A1 ");
  EXPECT_FALSE(T.Seen[0].Points[0].First());  // not a down: not a new touch
  EXPECT_TRUE(Engine->Contacts().empty());
}

TEST_F(TouchEngineTest, FingersOnNothingAreDropped) {
  Send({In(1, D, 500, 500)});
  EXPECT_EQ(Order(), "");
  EXPECT_TRUE(Engine->Contacts().empty());
}

TEST_F(TouchEngineTest, SameFingerTwiceInOneMessageShowsBothStates) {
  Send({In(1, D, 10, 10), In(1, M, 15, 10)});
  ASSERT_EQ(T.Seen.size(), 2u);
  EXPECT_TRUE(T.Seen[0].Points[0].Down());
  EXPECT_FLOAT_EQ(T.Seen[1].Points[0].X, 15.0f);
}

// A control freed while a finger is on it, also after it stopped being the window control,
// never gets DoTouch (the sanitizers see any use of the freed object).
TEST_F(TouchEngineTest, FreedControlGetsNoTouch) {
  Send({In(1, D, 10, 10)}, A);   // A is the window control and holds a contact
  Send({In(2, D, 220, 10)}, B);  // B's window now; A still has its contact
  delete A;
  T.Pads = {B};
  A = nullptr;
  T.Seen.clear();
  Send({In(1, M, 30, 10), In(2, M, 230, 10)}, B);
  EXPECT_EQ(Order(), "B1 ");
  EXPECT_EQ(Engine->Contacts().size(), 1u);
}

TEST_F(TouchEngineTest, HandlerThatFreesAnotherControl) {
  Send({In(1, D, 10, 10), In(2, D, 220, 10)});
  T.Seen.clear();
  T.OnTouch = [&](TPad* P) {
    if (P == B) {
      delete A;
      A = nullptr;
      T.Pads = {B};
    }
  };
  Send({In(1, M, 20, 10), In(2, M, 230, 10)});
  EXPECT_EQ(Order(), "B1 ");
  EXPECT_EQ(Engine->Contacts().size(), 1u);
}

TEST_F(TouchEngineTest, InputFromAHandlersModalLoopWaitsForTheDispatch) {
  bool nested = false;
  T.OnTouch = [&](TPad* P) {
    if (P == A && !nested) {
      nested = true;
      // A menu's loop delivers the next touch message while A handles its contacts.
      TTouchInput next[] = {In(2, D, 220, 10), In(1, M, 40, 10)};
      Engine->ProcessInputs(Window, next, 2);
      EXPECT_EQ(Engine->TouchCount(), 1);  // still A's dispatch
      EXPECT_EQ(Engine->GetTouchPoint(0).Id, 1u);
    }
  };
  Send({In(1, D, 10, 10)});
  EXPECT_EQ(Order(), "A1 B1 A1 ");
  EXPECT_FLOAT_EQ(T.Seen[2].Points[0].X, 40.0f);
}

TEST(TouchPlatform, WithoutTouchFunctionsMessagesAreIgnored) {
#ifndef _WIN32
  EXPECT_FALSE(TouchFunctionsPresent());
#endif
  TMessage m;
  m.Msg = 0x0240;  // WM_TOUCH
  m.WParam = 3;
  m.LParam = 0x1234;  // a handle that the platform does not know
  TComponent c(nullptr);
  ProcessTouch(&c, m);
  EXPECT_TRUE(TouchEngine()->Contacts().empty());
  FinalizeTouchTools();
}

}  // namespace
}  // namespace rz
