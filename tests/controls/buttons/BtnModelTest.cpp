// The button's state machine, effects and arithmetic against a host with an injected clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "controls/buttons/MyTransBtnModel.h"

using namespace rz;

namespace {

// A button without a window. Host calls after the button was "destroyed" by its OnClick fail.
struct FakeBtn : IQuickBtnHost {
  // M is declared first, so it is built before the fields below hold their values. Its constructor
  // receives the host but must not ask it anything that reads them.
  TQuickBtnModel M{*this};
  bool Enabled = true, HoverAllowed = true, Visible = true;
  // 2 permits everything the tests animate. 1 still runs the level effects but gives no arrow
  // pulse, and 0 makes the level jump straight to its end value.
  int32_t Fancy = 2;
  bool HVOn = false;
  TBtnHV HV = TBtnHV::OnDown;
  TRect Client{0, 0, 32, 32};
  int Clicks = 0, CaptureReleases = 0, FocusParents = 0, GlyphUpdates = 0, Subscribes = 0;
  bool Subscribed = false, Dead = false;
  // Nonzero only while Tick runs the model, so a run started by a subscription outside a tick sees
  // no time pass.
  int32_t Elapsed = 0;
  std::function<bool()> OnClick;  // false: the handler destroyed the button

  // The fake object itself lives on after its "destruction", so a late call is recorded here as a
  // test failure instead of touching freed memory. ADD_FAILURE does not stop the test, and the
  // host call then carries on.
  void Alive() const {
    if (Dead) ADD_FAILURE() << "host called after the button was destroyed";
  }
  bool BtnEnabled() const override { Alive(); return Enabled; }
  bool BtnHoverAllowed() const override { Alive(); return HoverAllowed; }
  bool BtnCanAnimate(bool HiddenAnim) const override { Alive(); return Visible || HiddenAnim; }
  int32_t BtnFancyAnimations() const override { Alive(); return Fancy; }
  bool BtnHighVisibilityOn() const override { Alive(); return HVOn; }
  TBtnHV BtnHighVisibility() const override { Alive(); return HV; }
  void BtnInvalidate() override { Alive(); }
  // The click is counted before the handler runs, so a handler that destroys the button still
  // leaves Clicks at 1. Returning false tells the model that the button is gone and that the host
  // may not be used again.
  bool BtnClick() override {
    Alive();
    ++Clicks;
    if (OnClick && !OnClick()) {
      Dead = true;
      return false;
    }
    return true;
  }
  // Closes the loop: the model asks its host for a new down state, and the host hands it straight
  // back to SetDownCore.
  void BtnSetDown(bool V) override { Alive(); M.SetDownCore(V); }
  void BtnAnimSubscribe(bool RunNow) override {
    Alive();
    // Subscribed is set before the immediate run, so a subscribe request from inside FXTick cannot
    // start a second run. That run may also unsubscribe, which leaves Subscribed false on return.
    bool Was = Subscribed;
    Subscribed = true;
    ++Subscribes;
    if (RunNow && !Was) M.FXTick();  // outside a tick the clock reports 0 ms
  }
  // There is no Alive check here, so leaving the clock is accepted even after the button is dead.
  void BtnAnimUnsubscribe() override { Subscribed = false; }
  int32_t BtnAnimElapsed() const override { return Elapsed; }
  // The factor by which a value shrinks in this tick: 1 at 0 ms and 0.01 once T milliseconds have
  // passed. A T below 1 gives 0, which also avoids dividing by zero.
  double BtnAnimDecay(int32_t T) const override { return T < 1 ? 0 : std::pow(0.01, double(Elapsed) / T); }
  void BtnReleaseCapture() override { Alive(); ++CaptureReleases; }
  void BtnFocusParent() override { Alive(); ++FocusParents; }
  bool BtnClientContains(int32_t X, int32_t Y) const override { return RectContains(Client, TPoint{X, Y}); }
  void BtnUpdateGlyphFrames() override { ++GlyphUpdates; }

  // One clock tick standing for Ms milliseconds (only while subscribed, as the clock does).
  void Tick(int32_t Ms) {
    if (!Subscribed) return;
    Elapsed = Ms;
    M.FXTick();
    // Without this reset, a subscription between two ticks would count the last tick's time again
    // in its immediate run.
    Elapsed = 0;
  }
  // Ticks of Ms until the tick leaves the clock; answers the ticks run.
  int RunToRest(int32_t Ms, int Limit = 10000) {
    // Limit ends the loop for an effect that never comes to rest, such as a blink on a held
    // button. The answer is then Limit itself, so callers can compare it with a bound.
    int n = 0;
    while (Subscribed && n < Limit) Tick(Ms), ++n;
    return n;
  }

  // Pointer script: h hover in, l hover out (mouse enter / leave), P left press, R left release,
  // o move outside, i move inside, p touch press, r touch release.
  void Run(const std::string& Script) {
    // Steps run in order on the same model, so one test may split a gesture over several Run
    // calls. A bad letter fails the test and leaves Run, but not the calling test.
    for (char c : Script) {
      switch (c) {
        case 'h': M.SetOver(true); break;
        case 'l': M.SetOver(false); break;
        case 'P': M.Press(false); break;
        case 'p': M.Press(true); break;
        // Client covers 0 to 32 on both axes, so x = -5 lies outside it and (10, 10) inside.
        case 'o': M.Move(-5, 10); break;
        case 'i': M.Move(10, 10); break;
        case 'R':
          // A release has two halves with the click in the first. When ReleaseClick answers false,
          // as after a click that destroyed the button, the second half must not run.
          if (M.ReleaseClick(true, false)) M.ReleaseFinish(true, false);
          break;
        case 'r':
          if (M.ReleaseClick(true, true)) M.ReleaseFinish(true, true);
          break;
        default: FAIL() << "bad script step " << c;
      }
    }
  }
};

}  // namespace

TEST(BtnModel, NewButtonDefaults) {
  FakeBtn b;
  EXPECT_EQ(b.M.Options, 0x840u);
  EXPECT_TRUE(b.M.StayDown());
  EXPECT_FALSE(b.M.Down);
  // 2 is the value at rest. The tests below expect it again after each finished or aborted press,
  // while a press on an up toggle button gives 0.
  EXPECT_EQ(b.M.PressState, 2);
  EXPECT_EQ(b.M.AccelKey, 255);
  EXPECT_EQ(b.M.FXAttack, 85);
  EXPECT_EQ(b.M.FXRelease, 64);
}

TEST(BtnModel, PointerSequences) {
  struct Case {
    const char* Name;
    TTransBtnOptions Options;
    TTransBtnOptions2 Options2;
    bool DownBefore;
    const char* Script;
    bool DownAfter;
    int Clicks;
  };
  const TTransBtnOptions o = kNewButtonOptions;
  // Take "hPoR" on an up toggle button: P shows it down, o takes that back, and R outside neither
  // clicks nor toggles. In "PlR" the pointer leaves by a hover change and not by a move, so the
  // down state shown by P stays although no click follows. The touch script "pr" clicks without
  // any hover step.
  const Case cases[] = {
      {"toggle: a click puts it down", o, tbStayDown, false, "hPR", true, 1},
      {"toggle: a second click puts it up", o, tbStayDown, false, "hPRPR", false, 2},
      {"toggle: a double click arrives as two presses", o, tbStayDown, true, "hPRPRPR", false, 3},
      {"toggle: drag out cancels", o, tbStayDown, false, "hPoR", false, 0},
      {"toggle: drag out and back in clicks", o, tbStayDown, false, "hPoiR", true, 1},
      {"toggle down: drag out keeps it down", o, tbStayDown, true, "hPoR", true, 0},
      {"push: up after the click", o, 0, false, "hPR", false, 1},
      {"push: release outside, no click", o, 0, false, "hPoR", false, 0},
      {"push with tbOnOver stays down", o | tbOnOver, 0, false, "hPR", true, 1},
      {"direct click toggle: on the press", o | tbDirectClick, tbStayDown, false, "hP", true, 1},
      {"direct click toggle: move and release change nothing", o | tbDirectClick, tbStayDown, false, "hPoiR",
       true, 1},
      {"direct click push: clicks on the press, up on release", o | tbDirectClick, 0, false, "hPR", false, 1},
      {"no release on a down button: nothing", o | tbNoRelease, tbStayDown, true, "hPR", true, 0},
      {"no release on an up button: a normal click", o | tbNoRelease, tbStayDown, false, "hPR", true, 1},
      {"no lost focus: moves ignored", o | tbNoLostFocus, tbStayDown, false, "hPoR", true, 1},
      {"release without hover does not click", o, tbStayDown, false, "PlR", true, 0},
      {"touch press and release", o, tbStayDown, false, "pr", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeBtn b;
    b.M.Options = c.Options;
    b.M.Options2 = c.Options2;
    // Down is written directly, not through SetDownCore, so the starting state brings no effect or
    // click of its own.
    b.M.Down = c.DownBefore;
    b.Run(c.Script);
    EXPECT_EQ(b.M.Down, c.DownAfter);
    EXPECT_EQ(b.Clicks, c.Clicks);
    // Holds for all scripts, also for the direct click "hP", which has no release step: there the
    // press is already over once it has clicked.
    EXPECT_EQ(b.M.PressState, 2);
  }
}

// The down state seen during a press is a preview. It follows the pointer in and out, and no click
// is counted until the release.
TEST(BtnModel, PressShowsTheOppositeStateUntilRelease) {
  FakeBtn b;
  b.Run("hP");
  EXPECT_TRUE(b.M.Down);
  EXPECT_EQ(b.M.PressState, 0);
  b.Run("o");
  EXPECT_FALSE(b.M.Down);
  EXPECT_FALSE(b.M.Over);
  b.Run("i");
  EXPECT_TRUE(b.M.Down);
  EXPECT_TRUE(b.M.Over);
  EXPECT_EQ(b.Clicks, 0);
}

TEST(BtnModel, ReleaseOnButtonItsOwnClickDisabled) {
  FakeBtn b;
  // The handler disables the button in the middle of ReleaseClick but returns true, so the release
  // goes on with a live button whose press has already been ended by EnabledChanged.
  b.OnClick = [&] {
    b.Enabled = false;
    b.M.EnabledChanged();
    return true;
  };
  b.Run("hPR");
  EXPECT_EQ(b.M.PressState, 2);
  // A lower bound, because both the disabling and the rest of the release may let go of the
  // capture.
  EXPECT_GE(b.CaptureReleases, 1);
  EXPECT_FALSE(b.M.Down);  // disabling puts it up at once
  b.OnClick = nullptr;
  b.Enabled = true;
  b.M.EnabledChanged();
  // A mere hover must not toggle it now.
  b.Run("hoioil");
  EXPECT_FALSE(b.M.Down);
  EXPECT_EQ(b.Clicks, 1);
}

TEST(BtnModel, DisablingDuringPressEndsThePress) {
  FakeBtn b;
  b.Run("hP");
  ASSERT_EQ(b.M.PressState, 0);
  b.Enabled = false;
  b.M.EnabledChanged();
  EXPECT_EQ(b.M.PressState, 2);
  EXPECT_EQ(b.CaptureReleases, 1);
  EXPECT_FALSE(b.M.Down);
  b.Enabled = true;
  b.M.EnabledChanged();
  // There is no new P in this script, so the moves and the release must find no press left over
  // from before the disabling.
  b.Run("ioR");
  EXPECT_FALSE(b.M.Down);
  EXPECT_EQ(b.Clicks, 0);
}

TEST(BtnModel, DisabledButtonTakesNoHover) {
  FakeBtn b;
  b.Enabled = false;
  b.Run("h");
  EXPECT_FALSE(b.M.Over);
  b.Enabled = true;
  b.HoverAllowed = false;  // another window holds the capture
  b.Run("h");
  EXPECT_FALSE(b.M.Over);
}

TEST(BtnModel, ButtonDestroyedInItsOwnClick) {
  struct Case {
    const char* Name;
    TTransBtnOptions Options;
    std::function<void(FakeBtn&)> Act;
  };
  // Each row reaches BtnClick by a different path. The Alive checks in the host then show whether
  // that path stops using the host after the false answer.
  const Case cases[] = {
      {"release click", kNewButtonOptions, [](FakeBtn& b) { b.Run("hPR"); }},
      {"direct click", kNewButtonOptions | tbDirectClick, [](FakeBtn& b) { b.Run("hP"); }},
      {"accelerator", kNewButtonOptions,
       [](FakeBtn& b) {
         b.M.AccelKey = 'K';
         // ASSERT_TRUE leaves just this lambda when it fails. The checks on Dead and Clicks after
         // Act still run.
         ASSERT_TRUE(b.M.AcceleratorTaken('K', false, false, false));
         EXPECT_FALSE(b.M.AcceleratorFire());
       }},
      {"SetDownEx notify", kNewButtonOptions, [](FakeBtn& b) { EXPECT_FALSE(b.M.SetDownEx(true, true)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeBtn b;
    b.M.Options = c.Options;
    b.OnClick = [] { return false; };
    c.Act(b);
    EXPECT_TRUE(b.Dead);
    EXPECT_EQ(b.Clicks, 1);
  }
}

TEST(BtnModel, FocusParentOnPress) {
  FakeBtn b;
  b.M.Options |= tbFocusParent;
  b.Run("hPR");
  // The focus goes to the parent once per click: the press hands it over and the release does not
  // repeat it.
  EXPECT_EQ(b.FocusParents, 1);
}

TEST(BtnModel, FXLevelRisesAndFallsLinearly) {
  FakeBtn b;
  b.M.SetFXType(FX_Blend);
  b.Run("hP");  // FX_OnPress: the press starts the rise
  ASSERT_TRUE(b.Subscribed);
  EXPECT_EQ(b.M.FXLevel, 0);  // the immediate run stands for 0 ms
  // FXAttack is 85 per millisecond: 10 ms give 850, 20 ms give 1700 and 120 ms give 10200. After
  // 220 ms the sum would be 18700, so the level is held at its maximum of 12288.
  const int32_t rise[] = {850, 1700, 10200, 12288, 12288};
  const int32_t steps[] = {10, 10, 100, 100, 10};
  for (int i = 0; i < 5; ++i) {
    b.Tick(steps[i]);
    EXPECT_EQ(b.M.FXLevel, rise[i]) << i;
  }
  EXPECT_FALSE(b.Subscribed);  // at full without blink: at rest
  // The toggle's second click releases: full at once, then 64 per millisecond down.
  b.Run("RPR");
  EXPECT_FALSE(b.M.Down);
  EXPECT_EQ(b.M.FXLevel, 12288);
  b.Tick(10);
  EXPECT_EQ(b.M.FXLevel, 12288 - 640);
  b.Tick(100);
  EXPECT_EQ(b.M.FXLevel, 12288 - 640 - 6400);
  // 5248 is left at this point and 1000 ms would take off 64000, so the level has to stop at 0 and
  // not go negative.
  b.Tick(1000);
  EXPECT_EQ(b.M.FXLevel, 0);
  EXPECT_FALSE(b.Subscribed);
}

TEST(BtnModel, FXTakesTheEndStateWhenItMayNotAnimate) {
  struct Case {
    const char* Name;
    int32_t Fancy;
    bool Visible;
    TTransBtnOptions Extra;
    bool Animates;
  };
  const Case cases[] = {
      {"fancy 0", 0, true, 0, false},
      {"hidden", 2, false, 0, false},
      {"hidden with tbHiddenAnim", 2, false, tbHiddenAnim, true},
      {"fancy 1 visible", 1, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeBtn b;
    b.Fancy = c.Fancy;
    b.Visible = c.Visible;
    b.M.Options |= c.Extra;
    // The type is set while the button is up, which leaves the level at 0. Setting it on a down
    // button would fill the level at once and hide the rise.
    b.M.SetFXType(FX_Color);
    b.M.SetDownCore(true);
    EXPECT_EQ(b.Subscribed, c.Animates);
    // An animated button has just had its 0 ms run, so the level still shows the old end. One that
    // may not animate is already at the new end, and RunToRest then does nothing.
    EXPECT_EQ(b.M.FXLevel, c.Animates ? 0 : 12288);
    b.RunToRest(16);
    EXPECT_EQ(b.M.FXLevel, 12288);
    b.M.SetDownCore(false);
    EXPECT_EQ(b.M.FXLevel, c.Animates ? 12288 : 0);
    b.RunToRest(16);
    EXPECT_EQ(b.M.FXLevel, 0);
    EXPECT_FALSE(b.Subscribed);
  }
}

TEST(BtnModel, BlinkRisesFallsAndLeavesTheClock) {
  FakeBtn b;
  b.M.SetFXType(FX_Color);
  b.M.FXWhen = FX_OnDemand;
  b.M.BlinkFX();
  ASSERT_TRUE(b.Subscribed);
  // A request for the other end does not cut the blink short.
  b.M.StartFX(false, false);
  EXPECT_TRUE(b.M.FXTarget);
  int32_t peak = 0;
  int ticks = 0;
  // The tick count guards against a blink that never leaves the clock. At 16 ms a tick the rise
  // takes 10 ticks (1360 each) and the fall 12 (1024 each).
  while (b.Subscribed && ticks < 1000) {
    b.Tick(16);
    peak = std::max(peak, b.M.FXLevel);
    ++ticks;
  }
  // The peak is exactly full although 1360 does not divide 12288, so the level is clamped at the
  // top before it turns.
  EXPECT_EQ(peak, 12288);
  EXPECT_EQ(b.M.FXLevel, 0);
  EXPECT_FALSE(b.M.BlinkPending);
  EXPECT_FALSE(b.Subscribed);
  // Without animation a blink ends at once where it ends.
  b.Fancy = 0;
  b.M.BlinkFX();
  EXPECT_EQ(b.M.FXLevel, 0);
  EXPECT_FALSE(b.M.BlinkPending);
}

TEST(BtnModel, BlinkOnPressOscillatesWhileDown) {
  FakeBtn b;
  b.M.SetFXType(FX_Color);
  b.M.FXBlink = FX_BlinkOnPress;
  // Makes it a push button, so the release below puts it up and takes away the reason to blink.
  b.M.Options2 = 0;
  b.Run("hP");
  int fulls = 0, zeros = 0;
  // 200 ticks are 3200 ms. One rise and fall takes about 22 ticks, so some nine rounds fit and the
  // bounds of 2 leave ample room.
  for (int i = 0; i < 200; ++i) {
    b.Tick(16);
    fulls += b.M.FXLevel == 12288;
    zeros += b.M.FXLevel == 0;
  }
  EXPECT_GE(fulls, 2);
  EXPECT_GE(zeros, 2);
  EXPECT_TRUE(b.Subscribed);
  b.Run("R");  // up: the next end stops it
  // RunToRest would answer its limit of 10000 if the blink went on after the release.
  EXPECT_LT(b.RunToRest(16), 100);
  EXPECT_FALSE(b.Subscribed);
}

TEST(BtnModel, HighVisibility) {
  // HV_OnDown with FX_OnOver: a down button keeps the level at full when the pointer leaves.
  FakeBtn b;
  b.HVOn = true;
  b.HV = TBtnHV::OnDown;
  b.M.SetFXType(FX_Color);
  b.M.FXWhen = FX_OnOver;
  b.Run("hPR");
  b.RunToRest(16);
  ASSERT_TRUE(b.M.Down);
  b.Run("l");
  b.RunToRest(16);
  EXPECT_EQ(b.M.FXLevel, 12288);
  // An up button falls back.
  b.Run("hPRl");
  b.RunToRest(16);
  EXPECT_EQ(b.M.FXLevel, 0);
  // HV_Always: the level goes to full when the mode is set, and stays.
  b.HV = TBtnHV::Always;
  // Changing HV in the host is not noticed by itself. The model has to be told, and it then starts
  // the rise without any pointer event.
  b.M.HighVisibilityChanged(TBtnHV::Always);
  b.RunToRest(16);
  EXPECT_EQ(b.M.FXLevel, 12288);
  b.Run("hl");
  b.RunToRest(16);
  EXPECT_EQ(b.M.FXLevel, 12288);
  // Preference off: the mode does nothing.
  FakeBtn c;
  // HVOn keeps its default of false here, and that alone must make the mode ineffective.
  c.HV = TBtnHV::Always;
  c.M.SetFXType(FX_Color);
  c.M.HighVisibilityChanged(TBtnHV::Always);
  c.RunToRest(16);
  EXPECT_EQ(c.M.FXLevel, 0);
}

TEST(BtnModel, FXTypeChangeOnADownButtonIsFull) {
  FakeBtn b;
  // The button goes down before it has an effect type, so the level must catch up when the type is
  // set, without a tick.
  b.M.SetDownCore(true);
  b.M.SetFXType(FX_HRasterBlend);
  EXPECT_EQ(b.M.FXLevel, 12288);
  EXPECT_EQ(b.GlyphUpdates, 1);
  b.M.SetFXType(FX_HRasterBlend);  // unchanged: nothing
  EXPECT_EQ(b.GlyphUpdates, 1);
}

TEST(BtnModel, SetDownInstantAndDisabling) {
  FakeBtn b;
  b.M.SetFXType(FX_Blend);
  b.M.SetDownInstant(true);
  EXPECT_TRUE(b.M.Down);
  EXPECT_EQ(b.M.FXLevel, 12288);
  EXPECT_FALSE(b.Subscribed);
  // The instant change must leave the chosen effect type as it was.
  EXPECT_EQ(b.M.FXType, FX_Blend);
  b.Enabled = false;
  // Disabling also skips the fall: the level is 0 right away with no tick run.
  b.M.EnabledChanged();
  EXPECT_FALSE(b.M.Down);
  EXPECT_EQ(b.M.FXLevel, 0);
  EXPECT_FALSE(b.Subscribed);
  // Mid-animation it is an ordinary SetDown.
  FakeBtn c;
  c.M.SetFXType(FX_Blend);
  c.M.SetDownCore(true);
  // Brings the level to 850, between its two ends, so the next call meets a running animation and
  // must leave the button on the clock.
  c.Tick(10);
  c.M.SetDownInstant(false);
  EXPECT_FALSE(c.M.Down);
  EXPECT_TRUE(c.Subscribed);
}

TEST(BtnModel, ArrowPulseDecaysOnTheClock) {
  FakeBtn b;
  b.M.Options |= tbDownArrow;
  b.M.SetDownCore(true);
  EXPECT_FLOAT_EQ(b.M.ArrowPulse, 1.0f);
  ASSERT_TRUE(b.Subscribed);
  b.Tick(65);
  // 65 ms give 0.01 to the power 0.1, about 0.63, which means the pulse falls to one hundredth in
  // 650 ms.
  EXPECT_NEAR(b.M.ArrowPulse, std::pow(0.01, 0.1), 1e-6);
  int n = b.RunToRest(16);
  // Exactly 0 is required. Repeated multiplication by a decay factor just approaches 0, so the
  // model has to cut off the small remainder, or the button would stay on the clock.
  EXPECT_EQ(b.M.ArrowPulse, 0.0f);
  EXPECT_FALSE(b.Subscribed);
  EXPECT_LT(n, 200);
  // FancyAnimations below 2, or a button that may not animate: no pulse.
  for (int c = 0; c < 2; ++c) {
    FakeBtn d;
    if (c == 0) d.Fancy = 1;
    else d.Visible = false;
    d.M.Options |= tbDownArrow;
    d.M.SetDownCore(true);
    EXPECT_EQ(d.M.ArrowPulse, 0.0f) << c;
    EXPECT_FALSE(d.Subscribed) << c;
  }
}

TEST(BtnModel, Accelerator) {
  struct Case {
    const char* Name;
    uint8_t AccelKey;
    uint32_t Code;
    bool Repeat, Capture, CaptionMatches, Enabled, Taken;
  };
  // AccelKey 255 switches the accelerator off, even for a matching caption. With another key set,
  // either the key's code or the caption's letter is enough, but a repeat, a held capture, code 0
  // or a disabled button refuses it.
  const Case cases[] = {
      {"AccelKey 255 ignores the caption's letter", 255, 'A', false, false, true, true, false},
      {"AccelKey 255 ignores its own code", 255, 255, false, false, false, true, false},
      {"the key's code", 'K', 'K', false, false, false, true, true},
      {"the caption's letter", 'K', 'A', false, false, true, true, true},
      {"another key", 'K', 'J', false, false, false, true, false},
      {"a repeat", 'K', 'K', true, false, false, true, false},
      {"capture held", 'K', 'K', false, true, false, true, false},
      {"code 0", 'K', 0, false, false, true, true, false},
      {"disabled", 'K', 'K', false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeBtn b;
    b.M.AccelKey = c.AccelKey;
    b.Enabled = c.Enabled;
    // This call just decides whether the key belongs to the button. The click comes from
    // AcceleratorFire, tested below.
    EXPECT_EQ(b.M.AcceleratorTaken(c.Code, c.Repeat, c.Capture, c.CaptionMatches), c.Taken);
  }
  FakeBtn t;  // toggle: flips and clicks
  t.M.AcceleratorFire();
  EXPECT_TRUE(t.M.Down);
  EXPECT_EQ(t.Clicks, 1);
  FakeBtn p;  // push: clicks only
  p.M.Options2 = 0;
  p.M.AcceleratorFire();
  EXPECT_FALSE(p.M.Down);
  EXPECT_EQ(p.Clicks, 1);
}

TEST(BtnModel, PopupKeepsTheEffectUpAndRestores) {
  FakeBtn b;
  b.M.SetFXType(FX_Color);
  b.M.FXWhen = FX_OnOver;
  b.M.FXBlink = FX_BlinkOnOver;
  // The returned value keeps the settings that PopupBegin replaces. Hand the same value first to
  // PopupEndFX, which restores the effect settings, and then to PopupEndDown, which restores the
  // down state.
  auto s = b.M.PopupBegin();
  EXPECT_TRUE(b.M.Down);
  EXPECT_EQ(b.M.FXWhen, FX_OnPress);
  // With the blink left on, the level could swing while the popup is open instead of resting at
  // full.
  EXPECT_EQ(b.M.FXBlink, FX_NoBlink);
  b.RunToRest(16);
  EXPECT_EQ(b.M.FXLevel, 12288);
  EXPECT_TRUE(b.M.PopupEndFX(s));
  EXPECT_EQ(b.M.FXWhen, FX_OnOver);
  EXPECT_EQ(b.M.FXBlink, FX_BlinkOnOver);
  b.M.PopupEndDown(s);
  EXPECT_FALSE(b.M.Down);
  b.RunToRest(16);
  EXPECT_EQ(b.M.FXLevel, 0);
  // tbKeepStateOnPopup: the down state is left alone; no effect step with FX_OnPress.
  FakeBtn k;
  k.M.Options2 |= tbKeepStateOnPopup;
  auto s2 = k.M.PopupBegin();
  EXPECT_FALSE(k.M.Down);
  EXPECT_FALSE(k.M.PopupEndFX(s2));
}

TEST(BtnArithmetic, GlyphFrameOffsets) {
  struct Case {
    TTransBtnOptions Options;
    int32_t Down, Disabled, Over;
  };
  // Frames are stored in the order up, down, disabled, hover, and absent ones leave no gap. With a
  // disabled frame alone its offset is 1, not 2. An offset of 0 falls back to the up frame.
  const Case cases[] = {
      {tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph, 1, 2, 3},
      {tbHasOnOverGlyph, 1, 0, 1},  // the hover frame serves as down frame
      {tbHasDownGlyph, 1, 0, 0},
      {tbHasDisabledGlyph, 0, 1, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TGlyphFrameOffsets f = GlyphFrameOffsets(c.Options);
    EXPECT_EQ(f.Down, c.Down) << c.Options;
    EXPECT_EQ(f.Disabled, c.Disabled) << c.Options;
    EXPECT_EQ(f.Over, c.Over) << c.Options;
  }
  // QVIndex 3, all three frames: up 3, down 4, disabled 5, hover 6.
  TGlyphFrameOffsets all = GlyphFrameOffsets(tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph);
  // The three flags are enabled, down and over. Disabled wins over down, and down wins over hover:
  // with both down and over set the result is 3 + 1 = 4, not 6.
  EXPECT_EQ(StateFrame(3, all, true, false, false), 3);
  EXPECT_EQ(StateFrame(3, all, true, true, true), 4);
  EXPECT_EQ(StateFrame(3, all, false, true, false), 5);
  EXPECT_EQ(StateFrame(3, all, true, false, true), 6);
  TGlyphFrameOffsets over = GlyphFrameOffsets(tbHasOnOverGlyph);
  EXPECT_EQ(StateFrame(3, over, true, true, false), 4);
  EXPECT_EQ(StateFrame(3, over, true, false, true), 4);
  EXPECT_EQ(StateFrame(3, over, false, false, false), 3);  // no disabled frame
  EXPECT_EQ(BlendStateFrame(3, all, false).Frame, 5);
  EXPECT_TRUE(BlendStateFrame(3, all, false).DisabledFrame);
  EXPECT_EQ(BlendStateFrame(3, all, true).Frame, 4);
  // No disabled frame exists here, so even the disabled button blends with the frame at offset 1,
  // the hover frame standing in for down.
  EXPECT_EQ(BlendStateFrame(3, over, false).Frame, 4);
}

TEST(BtnArithmetic, GlyphRectByAlignment) {
  const TRect r{0, 0, 60, 40};
  struct Case {
    TTextAlign Align;
    int32_t Left, Top;
  };
  // The glyph goes to the side opposite the named one. For ttaLeft its left edge is 60 - 16 - 2 =
  // 42, and its top is centred at (40 - 16) / 2 = 12. The corner alignments act like plain top or
  // bottom and centre the glyph across at (60 - 16) / 2 = 22.
  const Case cases[] = {
      {ttaTopLeft, 22, 22},  {ttaTop, 22, 22},       {ttaTopRight, 22, 22},    {ttaRight, 2, 12},
      {ttaBottomRight, 22, 2}, {ttaBottom, 22, 2},   {ttaBottomLeft, 22, 2},   {ttaLeft, 42, 12},
      {ttaCenter, 22, 12},   {ttaBitmapLeft, 42, 12}, {ttaBitmapRight, 2, 12}, {ttaBitmapTop, 22, 12},
      {ttaBitmapBottom, 22, 12},
  };
  for (const Case& c : cases) {
    TRect g = BtnGlyphRect(r, 16, 16, 2, c.Align);
    EXPECT_EQ(g, (TRect{c.Left, c.Top, c.Left + 16, c.Top + 16})) << int(c.Align);
  }
  // Odd remainders truncate toward zero, also when the glyph is larger than the room.
  EXPECT_EQ(BtnGlyphRect(TRect{0, 0, 5, 5}, 8, 8, 2, ttaCenter).Left, -1);
}

TEST(BtnArithmetic, AutoMargins) {
  // The third argument says that there is no caption and the fourth that the button is being
  // designed. Margins need a transparent button with neither border nor pressed look.
  EXPECT_TRUE(AutoMarginsWanted(tbTransparent, FS_Bitmap, true, false));
  EXPECT_TRUE(AutoMarginsWanted(tbTransparent, FS_VectorTransparent, true, false));
  EXPECT_FALSE(AutoMarginsWanted(tbTransparent, FS_Sober, true, false));
  EXPECT_FALSE(AutoMarginsWanted(tbTransparent, FS_Bitmap, false, false));  // a caption
  EXPECT_FALSE(AutoMarginsWanted(tbTransparent | tbBorder, FS_Bitmap, true, false));
  EXPECT_FALSE(AutoMarginsWanted(tbTransparent | tbShowPressed, FS_Bitmap, true, false));
  EXPECT_FALSE(AutoMarginsWanted(0, FS_Bitmap, true, false));
  EXPECT_FALSE(AutoMarginsWanted(tbTransparent, FS_Bitmap, true, true));  // designing

  // 40 × 40 at (100, 50) with a 16 × 16 frame, centred.
  TAutoMargins a = AutoMarginsFor(Bounds(100, 50, 40, 40), 16, 16, 2, ttaCenter);
  ASSERT_TRUE(a.Applied);
  // The centred glyph starts (40 - 16) / 2 = 12 inside the button, so the bounds shrink to 16 × 16
  // at (100 + 12, 50 + 12).
  EXPECT_EQ(a.Bounds, Bounds(112, 62, 16, 16));
  // The former 40 × 40 area seen from the new origin: it starts at -12 and ends at 40 - 12 = 28,
  // so drawing based on it keeps its place on screen.
  EXPECT_EQ(a.ClientRect, (TRect{-12, -12, 28, 28}));
  // Already the glyph's size (tbAutoSize first).
  TAutoMargins s = AutoMarginsFor(Bounds(100, 50, 16, 16), 16, 16, 2, ttaCenter);
  ASSERT_TRUE(s.Applied);
  EXPECT_EQ(s.Bounds, Bounds(100, 50, 16, 16));
  EXPECT_EQ(s.ClientRect, (TRect{0, 0, 16, 16}));
  // A glyph outside the button leaves nothing.
  EXPECT_FALSE(AutoMarginsFor(Bounds(0, 0, 10, 10), 0, 0, 2, ttaCenter).Applied);
}

TEST(BtnArithmetic, BorderWidths) {
  // The widths of the combined flags are not added up: single and double together still count 1.
  EXPECT_EQ(BorderExWidth(bsxSingle | bsxDouble), 1);
  EXPECT_EQ(BorderExWidth(bsxDoubleOutline), 2);
  EXPECT_EQ(BorderExWidth(bsxOpaque), 0);
  // Without tbBorder the width is 0, whatever the other arguments say.
  EXPECT_EQ(BtnBorderWidth(0, FS_GolFlat, bsxDouble, 2), 0);
  EXPECT_EQ(BtnBorderWidth(tbBorder, FS_GolFlat, bsxDouble, 2), 2);
  EXPECT_EQ(BtnBorderWidth(tbBorder, FS_Sober, bsxDouble, 2), 4);
  EXPECT_EQ(BtnBorderWidth(tbBorder, FS_VectorTransparent, bsxSingle, 3), 3);
}

TEST(BtnArithmetic, PopupCornersAndPoint) {
  struct Case {
    TPopupAlign Align;
    TCornerSet Before, After;
    bool Changed;
  };
  const uint8_t R = BC_Rounded_Full;
  // Corners run clockwise from the top left, so Popup_Right squares the second and third. Only
  // rounded corners are changed: arrow, bulge and already square ones stay, and the answer is then
  // false.
  const Case cases[] = {
      {Popup_Right, CornerSet(R), {R, BC_Square, BC_Square, R}, true},
      {Popup_Bottom, CornerSet(R), {R, R, BC_Square, BC_Square}, true},
      {Popup_Top, CornerSet(R), {BC_Square, BC_Square, R, R}, true},
      {Popup_Left, CornerSet(R), CornerSet(R), false},
      {Popup_Normal, CornerSet(R), CornerSet(R), false},
      {Popup_Right, {R, BC_Bulge_H, BC_Arrow_Out_H, R}, {R, BC_Bulge_H, BC_Arrow_Out_H, R}, false},
      {Popup_Bottom, CornerSet(BC_Square), CornerSet(BC_Square), false},
  };
  for (const Case& c : cases) {
    TCornerSet s = c.Before;
    EXPECT_EQ(FlattenPopupCorners(s, c.Align), c.Changed) << int(c.Align);
    EXPECT_EQ(s, c.After) << int(c.Align);
  }
  // 100 × 20 without border.
  EXPECT_EQ(PopupPoint(Popup_Bottom, 100, 20, 0, 0, 0), (TPoint{0, 20}));
  // The last argument picks the place along the edge: 0 the start, 1 the last pixel (100 - 1 = 99)
  // and 2 the middle (100 / 2 = 50).
  EXPECT_EQ(PopupPoint(Popup_Bottom, 100, 20, 0, 0, 1), (TPoint{99, 20}));
  EXPECT_EQ(PopupPoint(Popup_Bottom, 100, 20, 0, 0, 2), (TPoint{50, 20}));
  EXPECT_EQ(PopupPoint(Popup_Top, 100, 20, 2, 1, 0), (TPoint{1, 2}));
  // The border of 2 pulls the point in from the right edge, 100 - 2 = 98, and the offset of 3
  // moves it along that edge.
  EXPECT_EQ(PopupPoint(Popup_Right, 100, 20, 2, 3, 0), (TPoint{98, 3}));
  EXPECT_EQ(PopupPoint(Popup_Left, 100, 20, 2, 3, 0), (TPoint{3, 18}));
}
