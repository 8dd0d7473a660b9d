// Random sequences of the model's public operations: after every call the position is inside
// its range, every smoothing and glide comes to rest, and the same sequence gives the same
// result. RZ_SOAK makes the sequences longer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "controls/scrollers/FakeScrollerHost.h"
#include "controls/scrollers/ScrollerModel.h"

namespace rz {
namespace {

using test::FakeScrollerHost;

// RZ_SOAK is used as a value, so the build must define it as a number, 0 for the short run. That
// gives 40 * 600 = 24,000 steps against 2,000,000 in a soak, and each seed is run twice.
constexpr int kSequences = RZ_SOAK ? 400 : 40;
constexpr int kSteps = RZ_SOAK ? 5000 : 600;

// One generator chooses both the operations and their arguments, so adding or removing a single
// draw changes the rest of the sequence for that seed. Argument evaluation order and the standard
// distributions depend on the toolchain, so traces are comparable within one build and not between
// compilers.
class Runner {
 public:
  explicit Runner(uint32_t Seed) : R(Seed), H(Interval(Seed)) {}

  // Answers the trace of the sequence; any broken invariant fails the test.
  std::vector<double> Run() {
    std::vector<double> trace;
    for (int step = 0; step < kSteps; ++step) {
      // Both bounds are inclusive and must match the cases of Apply: a case numbered above 21
      // would never be drawn.
      int op = Pick(0, 21);
      Apply(op);
      Check(op);
      trace.push_back(S.Position());
      trace.push_back(S.SelLength());
      trace.push_back(S.DisplayPosition());
      trace.push_back(H.Changes);
      // A failed ASSERT in Check leaves only Check, so the loop has to look for the failure
      // itself.
      if (::testing::Test::HasFailure()) return trace;
    }
    // An open drag is closed first, so that what Settle waits for is the remaining motion and not
    // a held knob. A negative tick count means the model did not come to rest within the limit.
    if (S.DragMode() >= 0) S.EndDrag();
    S.Release();
    int32_t ticks = H.Settle(S, 200000);
    EXPECT_GE(ticks, 0) << "a glide or smoothing that never ends";
    Check(-1);
    trace.push_back(S.Position());
    return trace;
  }

 private:
  static int32_t Interval(uint32_t Seed) { return 4 + static_cast<int32_t>(Seed % 30); }
  int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(R); }
  // Four draws in ten are special: NaN, plus or minus 1e12, an infinity, or a small multiple of
  // 0.5 from -1.5 to 1.5. The rest lie between -200 and 1200, a quarter of them with a fraction of
  // 0.25.
  double Value() {
    switch (Pick(0, 9)) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return Pick(0, 1) ? 1e12 : -1e12;
      case 2: return Pick(0, 1) ? INFINITY : -INFINITY;
      case 3: return Pick(-3, 3) * 0.5;
      default: return Pick(-200, 1200) + (Pick(0, 3) == 0 ? 0.25 : 0.0);
    }
  }
  int32_t Pixel() { return Pick(-100, 700); }

  void Apply(int op) {
    switch (op) {
      case 0: S.SetPosition(Value()); break;
      case 1: S.SetPositionEx(Value(), Pick(0, 1) != 0, Pick(0, 31)); break;
      case 2: S.SetSelRange(Value(), Value(), true, Pick(0, 31)); break;
      case 3: {
        // The end may fall up to 10 below the start, for example 100 and 92, so inverted and empty
        // ranges occur; one time in six it is replaced by a value that may be NaN or infinite.
        double a = Pick(-500, 500), b = a + Pick(-10, 1500);
        if (Pick(0, 5) == 0) b = Value();
        S.SetRangeEx(a, b, Pick(0, 3) ? 0 : Pick(0, 50));
        break;
      }
      case 4: S.SetMoveRange(Value(), Value()); break;
      case 5: {
        static const TNumBarOptions bits[] = {nbInteger, nbCanSelect, nbEndless, nbPages,
                                              nbSnapToPage, nbElastic, nbAutoElastic,
                                              nbShowNumber, nbReversed, nb1To1KnobWidth,
                                              nbSlideKnob, nbSlideKnobOnly, nbSnapKnobWidth};
        TNumBarOptions o = 0;
        // Each flag is set with a chance of one in three, independently, so combinations that no
        // real control would use are tried as well.
        for (TNumBarOptions b : bits)
          if (Pick(0, 2) == 0) o |= b;
        S.SetOptions(o);
        break;
      }
      case 6: S.SetSmoothingTime(Pick(-1, 3) * Pick(0, 400)); break;
      case 7: S.SetInertiaTime(Pick(0, 2) * Pick(0, 900)); break;
      case 8: S.SetLineSize(Pick(-1, 1) * Pick(0, 3) * (Pick(0, 1) ? 1 : 7.5)); break;
      case 9: S.SetPageSize(Pick(-1, 30)); break;
      case 10: S.Key(static_cast<TScrollKey>(Pick(0, 6))); break;
      case 11: S.Wheel(Pick(-2, 2) * Pick(1, 120), Pick(-1, 5), Pick(0, 4) == 0); break;
      case 12: S.ArrowStep(Pick(0, 1) ? 1 : -1); break;
      case 13:
        // A new drag starts only when none is active, and the grab comes before BeginDrag. Moving,
        // ending and releasing have no such guard and also run without a drag.
        if (S.DragMode() < 0) {
          int mode = Pick(1, 5);
          if (Pick(0, 1)) S.GrabKnob(Pick(0, 30), Pick(0, 3) == 0);
          else S.GrabTrack(Pixel(), Pick(0, 3) == 0);
          S.BeginDrag(mode, Pixel(), Pick(-1, 2));
        }
        break;
      case 14:
        // The clock moves before the drag does; a step of 0 gives two moves at the same instant, a
        // case for any speed computed from elapsed time.
        H.Now += static_cast<uint32_t>(Pick(0, 40));
        S.DragTo(Pixel());
        S.SelectTo(Pixel());
        break;
      case 15:
        H.Now += static_cast<uint32_t>(Pick(0, 40));
        S.RelativeDrag(Pick(-30, 30), Pick(-3, 3), Pick(0, 3) == 0, Pick(0, 1) != 0);
        break;
      case 16: S.EndDrag(); break;
      case 17: S.Release(); break;
      case 18:
        for (int i = Pick(1, 20); i > 0; --i) H.Tick(S);
        break;
      case 19:
        S.LayoutParts(Pick(-5, 600), Pick(0, 40), Pick(0, 1) != 0, Pick(0, 1) != 0);
        break;
      case 20: H.Now += static_cast<uint32_t>(Pick(0, 300)); break;
      case 21: S.SetSelLength(Value()); break;
    }
  }

  void Check(int op) {
    double p = S.Position(), l = S.SelLength();
    // Finiteness is tested on its own because a position of plus infinity would pass the lower
    // bound check.
    ASSERT_TRUE(std::isfinite(p)) << "op " << op;
    ASSERT_TRUE(std::isfinite(S.DisplayPosition())) << "op " << op;
    ASSERT_GE(l, 0) << "op " << op;
    ASSERT_GE(p, S.Min()) << "op " << op;
    // The sum may exceed Max by rounding, so the slack grows with the range: about 1e-6 when Max
    // is 1000.
    ASSERT_LE(p + l, S.Max() + 1e-9 * (1 + std::fabs(S.Max()))) << "op " << op;
    ASSERT_LE(S.MoveMin(), S.MoveMax()) << "op " << op;
    ASSERT_GE(S.MoveMin(), S.Min()) << "op " << op;
    ASSERT_LE(S.MoveMax(), S.Max()) << "op " << op;
  }

  std::mt19937 R;
  FakeScrollerHost H;
  // S is built with a reference to H, so H must stay declared before it.
  TScrollerModel S{H};
};

TEST(ScrollerModelProperty, RandomSequencesStayInRangeAndComeToRest) {
  for (uint32_t seed = 1; seed <= static_cast<uint32_t>(kSequences); ++seed) {
    SCOPED_TRACE(seed);
    Runner a(seed), b(seed);
    std::vector<double> ta = a.Run();
    if (HasFailure()) return;
    std::vector<double> tb = b.Run();
    // Equal lengths are required before indexing both; a full short run gives 600 * 4 + 1 = 2401
    // entries.
    ASSERT_EQ(ta.size(), tb.size());
    for (size_t i = 0; i < ta.size(); ++i) {
      // NaN never appears (checked above), so plain comparison is exact.
      ASSERT_EQ(ta[i], tb[i]) << "the same sequence gave another result at " << i;
    }
  }
}

}  // namespace
}  // namespace rz
