/*
 * Reads and writes the notebook's state stream: a version, the current page, numbered page texts,
 * a negative page number as terminator and an editing byte. ViewNotebookState keeps what it had
 * read when the data breaks off, and sets Complete only once the editing byte is reached.
 */
#include "host/StateView.h"

namespace rz {

namespace {
// P never passes the end of B, so the subtraction in I32 cannot wrap. A failed read changes
// neither P nor V.
struct TIn {
  const std::vector<uint8_t>& B;
  size_t P = 0;
  bool I32(int32_t& V) {
    if (B.size() - P < 4) return false;
    V = static_cast<int32_t>(static_cast<uint32_t>(B[P]) | static_cast<uint32_t>(B[P + 1]) << 8 |
                             static_cast<uint32_t>(B[P + 2]) << 16 | static_cast<uint32_t>(B[P + 3]) << 24);
    P += 4;
    return true;
  }
  bool U8(uint8_t& V) {
    if (P >= B.size()) return false;
    V = B[P++];
    return true;
  }
};

void Put32(std::vector<uint8_t>& B, int32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i)));
}
}  // namespace

TStateView ViewNotebookState(const std::vector<uint8_t>& State) {
  TStateView v;
  TIn in{State};
  int32_t version = 0, n = 0;
  if (!in.I32(version) || !in.I32(v.Page)) return v;
  while (in.I32(n) && n >= 0) {
    uint8_t l8 = 0;
    if (!in.U8(l8)) return v;
    int64_t len = l8;
    if (l8 == 255) {
      int32_t l = 0;
      if (!in.I32(l) || l < 0) return v;
      len = l;
    }
    // Lengths count UTF-16 units, two bytes each. Checking before the string is made keeps a false
    // length from causing a huge allocation.
    if (static_cast<uint64_t>(len) * 2 > State.size() - in.P) return v;
    std::u16string t(static_cast<size_t>(len), u'\0');
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<char16_t>(State[in.P + 2 * i] | State[in.P + 2 * i + 1] << 8);
    in.P += static_cast<size_t>(len) * 2;
    if (!t.empty()) v.Pages[n] = std::move(t);
  }
  // When the stream ends without a terminator, n still holds a non-negative value and the view
  // stays incomplete.
  if (n < 0) {
    uint8_t e = 0;
    if (in.U8(e)) {
      v.Editing = e ? 1 : 0;
      v.Complete = true;
    }
  }
  return v;
}

std::vector<uint8_t> MakeNotebookState(const std::map<int32_t, std::u16string>& Pages, int32_t Page, bool Editing) {
  std::vector<uint8_t> b;
  Put32(b, 0);
  Put32(b, Page);
  for (const auto& [n, t] : Pages) {
    if (t.empty()) continue;
    Put32(b, n);
    // 255 marks a 32-bit length that follows, so 254 units is the longest text with a one-byte
    // length.
    if (t.size() < 255) {
      b.push_back(static_cast<uint8_t>(t.size()));
    } else {
      b.push_back(255);
      Put32(b, static_cast<int32_t>(t.size()));
    }
    for (char16_t c : t) {
      b.push_back(static_cast<uint8_t>(c));
      b.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  Put32(b, -1);
  b.push_back(Editing ? 1 : 0);
  return b;
}

// The current page and the editing flag are left out of the sum.
uint64_t PagesChecksum(const TStateView& View) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& [n, t] : View.Pages) {
    h = (h ^ static_cast<uint32_t>(n)) * 1099511628211ull;
    for (char16_t c : t) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

}  // namespace rz
