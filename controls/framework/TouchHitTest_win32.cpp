/*
 * Answers the touch hit-testing query by scoring each offered rectangle and packing the best
 * evaluation into the message's result. AnswerTouchHitTest does the choosing and reaches the
 * platform only through the current source, so a replaced source changes scoring and packing but
 * not the selection. The platform's functions are looked up once and may be absent, in which case
 * no answer is given.
 */
#include <windows.h>

#include "controls/framework/TouchHitTest.h"

namespace rz {

namespace {

using TEval = BOOL(WINAPI*)(const RECT*, const TOUCH_HIT_TESTING_INPUT*, TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*);
using TPack = LRESULT(WINAPI*)(const TOUCH_HIT_TESTING_INPUT*, const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*);

struct TApi {
  TEval Eval = nullptr;
  TPack Pack = nullptr;
  TApi() {
    HMODULE u = GetModuleHandleW(L"user32.dll");
    if (!u) return;
    Eval = reinterpret_cast<TEval>(reinterpret_cast<void*>(GetProcAddress(u, "EvaluateProximityToRect")));
    Pack = reinterpret_cast<TPack>(
        reinterpret_cast<void*>(GetProcAddress(u, "PackTouchHitTestingProximityEvaluation")));
  }
};
const TApi& Api() {
  static TApi a;
  return a;
}

// Score and Adjusted are written only on success, so a failed evaluation leaves the caller's
// values alone.
bool PlatformEvaluate(const TRect& R, intptr_t Input, uint16_t& Score, TPoint& Adjusted) {
  if (!Api().Eval || !Input) return false;
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
  if (!Api().Eval(&r, reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Input), &e)) return false;
  Score = e.score;
  Adjusted = TPoint{e.adjustedPoint.x, e.adjustedPoint.y};
  return true;
}

// The source interface carries just the score and the adjusted point, so the platform's evaluation
// is rebuilt from them. Zero is returned when it cannot be packed.
intptr_t PlatformPack(intptr_t Input, uint16_t Score, TPoint Adjusted) {
  if (!Api().Pack || !Input) return 0;
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
  e.score = Score;
  e.adjustedPoint = POINT{Adjusted.X, Adjusted.Y};
  return Api().Pack(reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Input), &e);
}

const TTouchHitSource kPlatform{&PlatformEvaluate, &PlatformPack};
const TTouchHitSource* gSource = &kPlatform;

}  // namespace

const TTouchHitSource& TouchHitSource() { return *gSource; }
void SetTouchHitSource(const TTouchHitSource* Source) { gSource = Source ? Source : &kPlatform; }

void RegisterTouchHitTesting(void* Window) {
  using TRegister = BOOL(WINAPI*)(HWND, ULONG);
  // Looked up on the first call and kept for all later windows; where the function is missing,
  // registration does nothing.
  static auto reg = reinterpret_cast<TRegister>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "RegisterTouchHitTestingWindow")));
  if (reg && Window) reg(static_cast<HWND>(Window), 1 /* TOUCH_HIT_TESTING_CLIENT */);
}

bool AnswerTouchHitTest(TMessage& Message, const std::vector<TRect>& ScreenRects) {
  if (!gSource->Evaluate || !gSource->Pack || !Message.LParam) return false;
  bool have = false;
  uint16_t best = 0;
  TPoint bestPoint;
  for (const TRect& r : ScreenRects) {
    uint16_t s = 0;
    TPoint p;
    // The have flag is needed because best starts at 0, which no score could beat. The strict
    // comparison lets the earlier rectangle win a tie: scores 40, 12, 12 choose the second.
    if (gSource->Evaluate(r, Message.LParam, s, p) && (!have || s < best)) {
      best = s;
      bestPoint = p;
      have = true;
    }
  }
  if (!have) return false;
  Message.Result = gSource->Pack(Message.LParam, best, bestPoint);
  return true;
}

}  // namespace rz
