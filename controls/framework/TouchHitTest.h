// The platform's touch hit-testing query (WM_TOUCHHITTESTING): a window answers with the best
// proximity evaluation among the screen rectangles it offers as targets.
//
// The evaluation and packing go through TTouchHitSource (Windows 8 functions looked up at run
// time; Wine has none), so that tests can score rectangles themselves.
//
// User-interface thread only. Windows only.
#pragma once

#include <cstdint>
#include <vector>

#include "classlib/Messages.h"
#include "platform/Geometry.h"

namespace rz {

struct TTouchHitSource {
  // The proximity of a screen rectangle to the query's contact (Input: the message's record);
  // false when it cannot be evaluated. Lower scores are closer.
  bool (*Evaluate)(const TRect& Screen, intptr_t Input, uint16_t& Score, TPoint& Adjusted) = nullptr;
  // The message's answer for the chosen evaluation.
  intptr_t (*Pack)(intptr_t Input, uint16_t Score, TPoint Adjusted) = nullptr;
};
const TTouchHitSource& TouchHitSource();
void SetTouchHitSource(const TTouchHitSource* Source);  // nullptr: the platform's again

// Asks the platform to send Window the query (client mode), where the platform has it.
void RegisterTouchHitTesting(void* Window);

// Answers the query in Message from the closest of the rectangles (screen coordinates); false,
// with Message untouched, when there is none or none could be evaluated.
bool AnswerTouchHitTest(TMessage& Message, const std::vector<TRect>& ScreenRects);

}  // namespace rz
