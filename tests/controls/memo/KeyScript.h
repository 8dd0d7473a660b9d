// Key sequences for memo tests, written the way a person reads them:
//   S-Right C-Left Bksp 'ab c' C-Z
// Modifier prefixes S- (Shift), C- (Ctrl), A- (Alt); key names Left Right Up Down PgUp PgDn
// Home End Bksp Del Tab Enter Space Esc, or a single letter; a quoted run types its characters
// (character messages only).
#pragma once

#include <stdexcept>
#include <string>

#include "controls/memo/FixedPitchView.h"

namespace rz::test {

inline void RunKeys(TQuickMemoModel& M, FixedPitchView& V, const std::u16string& Script) {
  size_t i = 0;
  while (i < Script.size()) {
    if (Script[i] == u' ') {
      ++i;
      continue;
    }
    if (Script[i] == u'\'') {
      size_t j = Script.find(u'\'', i + 1);
      if (j == std::u16string::npos) throw std::invalid_argument("unterminated quote");
      for (size_t k = i + 1; k < j; ++k) M.KeyPress(Script[k]);
      i = j + 1;
      continue;
    }
    size_t j = Script.find(u' ', i);
    if (j == std::u16string::npos) j = Script.size();
    std::string tok;
    for (size_t k = i; k < j; ++k) tok += static_cast<char>(Script[k]);
    i = j;

    TMemoShift shift = 0;
    while (tok.size() > 2 && tok[1] == '-') {
      if (tok[0] == 'S') shift |= kShiftKey;
      else if (tok[0] == 'C') shift |= kCtrlKey;
      else if (tok[0] == 'A') shift |= kAltKey;
      else break;
      tok.erase(0, 2);
    }
    const bool ctrl = shift & kCtrlKey;
    struct Named { const char* Name; uint16_t Key; char16_t Ch; };
    static const Named kNames[] = {
        {"Left", vk::Left, 0},  {"Right", vk::Right, 0}, {"Up", vk::Up, 0},
        {"Down", vk::Down, 0},  {"PgUp", vk::Prior, 0},  {"PgDn", vk::Next, 0},
        {"Home", vk::Home, 0},  {"End", vk::End, 0},     {"Bksp", vk::Back, 8},
        {"Del", vk::Delete, 0}, {"Tab", vk::Tab, 9},     {"Enter", vk::Return, 13},
        {"Space", vk::Space, 32}, {"Esc", vk::Escape, 27},
    };
    uint16_t key = 0;
    char16_t ch = 0;
    for (const auto& n : kNames)
      if (tok == n.Name) {
        key = n.Key;
        ch = n.Ch;
      }
    if (key == vk::Back && ctrl) ch = 127;
    if (!key && tok.size() == 1 && tok[0] >= 'A' && tok[0] <= 'Z') {
      key = vk::Letter(tok[0]);
      ch = ctrl ? static_cast<char16_t>(tok[0] - 64)
                : static_cast<char16_t>((shift & kShiftKey) ? tok[0] : tok[0] + 32);
    }
    if (!key) throw std::invalid_argument("unknown key " + tok);
    PressKey(M, V, key, shift, ch);
  }
}

}  // namespace rz::test
