/*
 * Splits a caret-coded string into runs of equal bold and accent state, closing a run at each
 * style code, and picks out the progress step.
 */
#include "host/HintText.h"

namespace rz {

std::u16string THintText::Plain() const {
  std::u16string s;
  for (const auto& seg : Segments) s += seg.Text;
  return s;
}

THintText ParseHintText(const std::u16string& Text) {
  THintText out;
  THintSegment cur;
  auto flush = [&] {
    if (!cur.Text.empty()) out.Segments.push_back(cur);
    cur.Text.clear();
  };
  for (size_t i = 0; i < Text.size(); ++i) {
    char16_t c = Text[i];
    if (c != u'^') {
      cur.Text.push_back(c);
      continue;
    }
    if (i + 1 >= Text.size()) break;
    char16_t code = Text[++i];
    switch (code) {
      case u'^': cur.Text.push_back(u'^'); break;
      case u'b': flush(); cur.Bold = true; break;
      case u'a': flush(); cur.Accent = true; break;
      case u'n': flush(); cur.Bold = cur.Accent = false; break;
      case u'.':
        // ^.k gives step 10, and a later bar code replaces an earlier one. A letter outside a to u
        // is not consumed and stays as text.
        if (i + 1 < Text.size() && Text[i + 1] >= u'a' && Text[i + 1] <= u'u') out.Progress = Text[++i] - u'a';
        break;
      default: break;
    }
  }
  flush();
  return out;
}

}  // namespace rz
