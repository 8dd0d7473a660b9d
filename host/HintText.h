// The formatting codes of hint and progress texts, as PlugHost's status line shows them.
//   ^b bold from here on, ^a accent colour from here on, ^n back to normal,
//   ^.x a progress bar at step x ('a' = 0 .. 'u' = 20 of 20), ^^ a caret itself;
//   any other ^x is dropped, and so is a ^ at the very end.
#pragma once

#include <string>
#include <vector>

namespace rz {

struct THintSegment {
  std::u16string Text;
  bool Bold = false;
  bool Accent = false;
  bool operator==(const THintSegment&) const = default;
};

struct THintText {
  std::vector<THintSegment> Segments;
  int Progress = -1;  // 0..20 when the text carries a progress step
  std::u16string Plain() const;
};

THintText ParseHintText(const std::u16string& Text);

}  // namespace rz
