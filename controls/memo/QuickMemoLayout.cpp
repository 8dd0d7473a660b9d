#include "controls/memo/QuickMemoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rz {

namespace {

constexpr char16_t kCR = u'\r';
constexpr double kNoLimit = 536870911.0;  // 0x1FFFFFFF: no width or height limit

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

int32_t RoundI(double V) {
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

// Layout character I of Text (its length is the final CR).
char16_t LayoutAt(const std::u16string& Text, size_t I, bool Password) {
  return I < Text.size() ? QuickMemoLayoutChar(Text[I], Password) : kCR;
}

void MapInto(const std::u16string& Text, bool Password, size_t From, size_t To, std::u16string& Out) {
  const size_t n = Text.size();
  const size_t base = Out.size();
  const size_t end = std::min(To, n);
  Out.resize(base + (To - From));
  char16_t* o = Out.data() + base;
  for (size_t i = From; i < end; ++i) *o++ = QuickMemoLayoutChar(Text[i], Password);
  if (To > n) *o = kCR;
}

}  // namespace

uint32_t QuickMemoLayoutFlags(TQuickMemoOptions O, int Alignment, TQuickMemoAccessMode EditMode) {
  uint32_t f = qml::SubPixel;
  if (Alignment == 1) f |= qml::AlignRight;
  if (Alignment == 2) f |= qml::AlignCenter;
  const bool single = O.Contains(qmSingleLine);
  const bool word = O.Contains(qmWordBreak), chr = O.Contains(qmCharBreak);
  if (single) {
    f |= qml::SingleLine;
  } else {
    if (word) f |= qml::WordBreak;
    else if (chr) f |= qml::CharBreak;
    if ((word || chr) && O.Contains(qmFillWidth) && EditMode != qmFull) f |= qml::FillWidth;
  }
  if (EditMode == qmFull) f |= qml::Editing;
  return f;
}

char16_t QuickMemoLayoutChar(char16_t C, bool Password) {
  if (Password && C > 0x20) return TQuickMemoModel::PasswordChar;
  if (C == u'\n' || C == 0x2028 || C == 0x2029) return u' ';
  if (C == 0) return 1;
  return C;
}

int QuickMemoCodeClass(char16_t C) {
  if (C >= 0xE400 && C <= 0xE4FF) return 1;
  if (C >= 0xE500 && C <= 0xE5FF) return 2;
  return 0;
}

// --- one layout

void TQuickMemoLayout::LayoutAll(IQuickMemoTextLayout& L, const std::u16string& Text, bool Password,
                                 const TQuickMemoRect& Rect, uint32_t Flags, double StopBelow, size_t Budget) {
  const size_t n = Text.size() + 1;
  const bool single = (Flags & qml::VertMask) != 0;
  const bool wrap = !single && (Flags & (qml::WordBreak | qml::CharBreak)) != 0;
  const bool bounded = Rect.Right - Rect.Left < 1e6;
  const bool aligned = (Flags & (qml::AlignRight | qml::AlignCenter)) != 0;
  const bool lineWise = !single && ((wrap && bounded) || !aligned);
  FRect = Rect;
  FFlags = Flags;
  FPassword = Password;
  FStopped = false;
  FPending = false;
  ++FullLayouts;
  if (!lineWise || n <= FChunk) {
    std::u16string t;
    t.reserve(n);
    MapInto(Text, Password, 0, n, t);
    FCodes = 0;
    for (char16_t c : t) FCodes += QuickMemoCodeClass(c) != 0;
    std::vector<float> pos((n + 1) * 3, 0.0f);
    TQuickMemoRect r = Rect;
    L.Layout(t.data(), n, r, Flags, pos.data());
    FBounds = r;
    Store(pos, n);
  } else {
    // Long texts go in pieces that end at a line start: the library takes a bounded length,
    // and a piece's lines are those of the whole text (each line depends only on the text
    // from its start and the formatting codes in force there, which lead the piece).
    FLR.clear();
    FLR.reserve(2 * n);
    FLines.clear();
    FCodes = 0;
    FPiece = {};
    FPiece.Top = Rect.Top;
    FPiece.Length = Text.size();
    FPending = true;
    Pieces(L, Text, StopBelow, Budget);
    return;
  }
  FIndependent = lineWise && FCodes == 0 && CheckPitch();
}

bool TQuickMemoLayout::Continue(IQuickMemoTextLayout& L, const std::u16string& Text, size_t Budget) {
  if (!FPending) return true;
  if (Text.size() != FPiece.Length) {  // the text changed under a pending layout: start afresh
    LayoutAll(L, Text, FPassword, FRect, FFlags, 1e300, Budget);
    return !FPending;
  }
  Pieces(L, Text, 1e300, Budget);
  return !FPending;
}

void TQuickMemoLayout::Pieces(IQuickMemoTextLayout& L, const std::u16string& Text, double StopBelow, size_t Budget) {
  const size_t n = Text.size() + 1;
  std::u16string sub;
  std::vector<float> pos;
  size_t s = FPiece.Start, chunk = FChunk, done = 0;
  double top = FPiece.Top;
  char16_t c1 = FPiece.Code1, c2 = FPiece.Code2;  // codes in force at s
  while (s < n) {
    const size_t e = std::min(n, s + chunk);
    const bool last = e == n;
    sub.clear();
    if (c1) sub += c1;
    if (c2) sub += c2;
    const size_t p = sub.size();
    MapInto(Text, FPassword, s, e, sub);
    pos.assign((sub.size() + 1) * 3, 0.0f);
    TQuickMemoRect r = FRect;
    r.Top = top;
    L.Layout(sub.data(), sub.size(), r, FFlags, pos.data());
    // The piece's lines; the last one is cut unless the piece ends the text.
    size_t keepEnd = e, lines = 0;
    float lastTop = 0;
    for (size_t i = s; i < e; ++i) {
      const float t = pos[3 * (p + i - s) + 2];
      if (lines == 0 || t != lastTop) {
        ++lines;
        lastTop = t;
        keepEnd = i;  // start of the newest line
      }
    }
    if (last) keepEnd = e;
    if (!last && lines < 2) {
      chunk *= 4;  // not one whole line yet
      continue;
    }
    FLR.resize(2 * keepEnd);
    for (size_t i = s; i < keepEnd; ++i) {
      const float* q = &pos[3 * (p + i - s)];
      FLR[2 * i] = q[0];
      FLR[2 * i + 1] = q[1];
      if (FLines.empty() || FLines.back().Top != q[2]) FLines.push_back({static_cast<int32_t>(i), q[2]});
      const char16_t c = sub[p + i - s];
      const int k = QuickMemoCodeClass(c);
      FCodes += k != 0;
      if (k == 1) c1 = c;
      if (k == 2) c2 = c;
    }
    if (s == 0) FBounds = r;
    FBounds.Left = std::min(FBounds.Left, r.Left);
    FBounds.Right = std::max(FBounds.Right, r.Right);
    FBounds.Bottom = r.Bottom;
    done += keepEnd - s;
    if (last) {
      const float* q = &pos[3 * sub.size()];
      FExtra = {q[0], q[1], q[2]};
      FPending = false;
      FIndependent = FCodes == 0 && CheckPitch();
      return;
    }
    top = pos[3 * (p + keepEnd - s) + 2];
    s = keepEnd;
    chunk = FChunk;
    FPiece.Start = s;
    FPiece.Top = top;
    FPiece.Code1 = c1;
    FPiece.Code2 = c2;
    // Until the rest is laid out, the end stands at the left of the next line, and the lines
    // so far are painted and hit line by line.
    FExtra = {static_cast<float>(FRect.Left), static_cast<float>(FRect.Left), static_cast<float>(top)};
    FIndependent = FCodes == 0;
    if (top > StopBelow) {
      FStopped = true;
      FPending = false;
      FIndependent = false;
      return;
    }
    if (done >= Budget) return;
  }
}

void TQuickMemoLayout::Store(const std::vector<float>& Pos, size_t N) {
  FLR.resize(2 * N);
  FLines.clear();
  for (size_t i = 0; i < N; ++i) {
    FLR[2 * i] = Pos[3 * i];
    FLR[2 * i + 1] = Pos[3 * i + 1];
    const float top = Pos[3 * i + 2];
    if (FLines.empty() || FLines.back().Top != top) FLines.push_back({static_cast<int32_t>(i), top});
  }
  FExtra = {Pos[3 * N], Pos[3 * N + 1], Pos[3 * N + 2]};
}

// Lines of a multi-line layout lie one pitch apart from the first, and the text ends one pitch
// below the empty line after the final CR; the shifted lines of an edit are placed by the same
// rule, so it must hold exactly (whole pixels, as the library lays lines out).
bool TQuickMemoLayout::CheckPitch() {
  if (FLines.empty()) return false;
  FTop0 = FLines[0].Top;
  const double span = double{FExtra.Top} - FTop0;
  const double pitch = span / static_cast<double>(FLines.size() + 1);
  if (!(pitch >= 1) || pitch != std::floor(pitch) || FTop0 != std::floor(FTop0) || std::fabs(span) > 1e7) return false;
  FPitch = pitch;
  for (size_t k = 0; k < FLines.size(); ++k)
    if (FLines[k].Top != static_cast<float>(FTop0 + static_cast<double>(k) * FPitch)) return false;
  return true;
}

// --- incremental update

bool TQuickMemoLayout::Update(IQuickMemoTextLayout& L, const std::u16string& Text, size_t At, size_t Removed,
                              size_t Inserted) {
  const bool wrap = (FFlags & (qml::WordBreak | qml::CharBreak)) != 0;
  if (FPending || !FIndependent || !wrap || FLR.empty()) return false;
  const size_t oldN = FLR.size() / 2 - 1;  // old text length
  const size_t n = Text.size();
  if (At > oldN || Removed > oldN - At || n != oldN - Removed + Inserted) return false;
  for (size_t i = At; i < At + Inserted; ++i)
    if (QuickMemoCodeClass(LayoutAt(Text, i, FPassword))) return false;
  if (Removed == 0 && Inserted == 0) return true;
  // A large paste is laid out whole, in pieces the library takes.
  if (Inserted > FChunk) return false;
  const int64_t delta = static_cast<int64_t>(Inserted) - static_cast<int64_t>(Removed);

  // Start two lines above the line of the character before the edit (its width may change
  // with kerning, and the first word of a line decides whether the line above it ends there),
  // but never above a paragraph start: a hard break cuts all dependence.
  size_t S = LineOf(At > 0 ? At - 1 : 0);
  for (int k = 0; k < 2 && S > 0 && Text[static_cast<size_t>(FLines[S].Start) - 1] != kCR; ++k) --S;
  const size_t s = static_cast<size_t>(FLines[S].Start);
  const size_t newEnd = At + Inserted;

  std::u16string sub;
  std::vector<float> pos;
  std::vector<TLine> lines;  // sub-layout lines, absolute starts
  size_t window = 512;
  size_t keep = 0;           // sub lines that go in
  size_t jNew = 0, oldR = 0; // first new character and first old line after them
  while (true) {
    size_t e = std::min(n + 1, newEnd + window);
    // End at a paragraph's end when one is near: the sub-layout is then exact to its end.
    const size_t lim = std::min(e, n);
    size_t cr = n + 1;
    for (size_t i = newEnd; i < lim; ++i)
      if (Text[i] == kCR) { cr = i; break; }
    if (cr <= n) e = cr + 1;
    const bool complete = e == n + 1 || cr <= n;
    const size_t len = e - s;
    sub.clear();
    MapInto(Text, FPassword, s, e, sub);
    pos.assign((len + 1) * 3, 0.0f);
    TQuickMemoRect r = FRect;
    r.Top = FLines[S].Top;
    L.Layout(sub.data(), len, r, FFlags, pos.data());
    ++LineLayouts;
    lines.clear();
    for (size_t i = 0; i < len; ++i) {
      const float top = pos[3 * i + 2];
      if (lines.empty() || lines.back().Top != top) lines.push_back({static_cast<int32_t>(s + i), top});
    }
    const size_t valid = complete ? lines.size() : (lines.empty() ? 0 : lines.size() - 1);
    // The first line at or after the edit's end that starts where an old line started: from
    // there on the text and the state are the old ones, so are the lines.
    bool found = false;
    for (size_t k = 0; k < valid + (complete ? 1 : 0) && !found; ++k) {
      const size_t j = k < lines.size() ? static_cast<size_t>(lines[k].Start) : e;
      if (j < newEnd) continue;
      const int64_t oj = static_cast<int64_t>(j) - delta;
      if (j == n + 1) {
        keep = k;
        jNew = j;
        oldR = FLines.size();
        found = true;
        break;
      }
      auto it = std::lower_bound(FLines.begin(), FLines.end(), oj,
                                 [](const TLine& a, int64_t v) { return a.Start < v; });
      if (it != FLines.end() && it->Start == oj) {
        keep = k;
        jNew = j;
        oldR = static_cast<size_t>(it - FLines.begin());
        found = true;
      }
    }
    if (found) break;
    if (complete) return false;  // cannot happen with a consistent layout
    window *= 4;
  }

  // Sub lines must sit where the pitch rule puts them.
  for (size_t k = 0; k < keep; ++k)
    if (lines[k].Top != static_cast<float>(FTop0 + static_cast<double>(S + k) * FPitch)) return false;

  // Characters [s, jOld) of the old layout become [s, jNew) of the new one.
  const size_t jOld = static_cast<size_t>(static_cast<int64_t>(jNew) - delta);
  const size_t oldCount = 2 * (jOld - s), newCount = 2 * (jNew - s);
  const size_t tail = FLR.size() - 2 * jOld;
  if (newCount > oldCount) FLR.resize(FLR.size() + (newCount - oldCount));
  if (newCount != oldCount && tail)
    std::memmove(FLR.data() + 2 * s + newCount, FLR.data() + 2 * jOld, tail * sizeof(float));
  if (newCount < oldCount) FLR.resize(FLR.size() - (oldCount - newCount));
  for (size_t i = 0; i < jNew - s; ++i) {
    FLR[2 * (s + i)] = pos[3 * i];
    FLR[2 * (s + i) + 1] = pos[3 * i + 1];
  }
  // Lines [S, oldR) become the kept sub lines; the later ones move by delta characters and,
  // when the number of lines changed, to their new row.
  const size_t oldLines = oldR - S;
  FLines.erase(FLines.begin() + static_cast<ptrdiff_t>(S), FLines.begin() + static_cast<ptrdiff_t>(oldR));
  FLines.insert(FLines.begin() + static_cast<ptrdiff_t>(S), lines.begin(), lines.begin() + static_cast<ptrdiff_t>(keep));
  const bool moved = keep != oldLines;
  for (size_t k = S + keep; k < FLines.size(); ++k) {
    FLines[k].Start = static_cast<int32_t>(FLines[k].Start + delta);
    if (moved) FLines[k].Top = static_cast<float>(FTop0 + static_cast<double>(k) * FPitch);
  }
  const double bottom = FTop0 + static_cast<double>(FLines.size()) * FPitch + FPitch;
  FExtra.Top = static_cast<float>(bottom);
  FBounds.Bottom = bottom;
  return true;
}

// --- the memo's pass

int32_t TQuickMemoLayout::Height(const TQuickMemoLayoutParams& P) const {
  int32_t h = RoundI(FExtra.Top);
  if (!P.Editable) h = std::min(h, RoundI(FBounds.Bottom));
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{h} + P.Margin.Y, INT32_MIN, INT32_MAX));
}

void TQuickMemoLayout::Extents(const TQuickMemoLayoutParams& P) {
  const bool single = (P.Flags & qml::VertMask) != 0;
  const bool wrap = !single && (P.Flags & (qml::WordBreak | qml::CharBreak)) != 0;
  FHMax = wrap ? -1 : static_cast<int32_t>(std::clamp(P.Margin.X + std::ceil(FBounds.Right), 0.0, 2147483647.0));
  FVMax = single ? -1 : Height(P);
}

void TQuickMemoLayout::FullPass(IQuickMemoTextLayout& L, const std::u16string& Text, const TQuickMemoLayoutParams& P,
                                size_t Budget) {
  const TRect& c = P.Client;
  const bool single = (P.Flags & qml::VertMask) != 0;
  const bool wrap = !single && (P.Flags & (qml::WordBreak | qml::CharBreak)) != 0;
  TQuickMemoRect r{static_cast<double>(c.Left) + P.Margin.X, static_cast<double>(c.Top) + P.Margin.Y,
                   static_cast<double>(c.Right) - P.Margin.X, kNoLimit};
  r.Right = std::max(r.Right, r.Left + P.VScrollerSize + 32);
  if (single || !wrap) {
    r.Right = kNoLimit;
    r.Bottom = static_cast<double>(c.Bottom) - P.Margin.Y;
  }
  const uint32_t flags = P.Flags | qml::ReturnBounds;
  // A text already taller than the view in its first pieces needs the bar's room: the wide
  // layout stops there.
  LayoutAll(L, Text, P.Password, r, flags, wrap ? static_cast<double>(c.Height()) : 1e300, wrap ? SIZE_MAX : Budget);
  FNarrowed = false;
  if (wrap && (FStopped || Height(P) > c.Height())) {
    r.Right -= P.VScrollerSize;  // room for the vertical scroll bar
    LayoutAll(L, Text, P.Password, r, flags, 1e300, Budget);
    FNarrowed = true;
  }
  FLayoutRect = TRect{RoundI(r.Left), RoundI(r.Top), RoundI(r.Right), RoundI(r.Bottom)};
}

void TQuickMemoLayout::LayoutText(IQuickMemoTextLayout& L, const std::u16string& Text, const TQuickMemoLayoutParams& P,
                                  const TQuickMemoEditRange* Edit, size_t Budget) {
  FMargin = P.Margin;
  FSingle = (P.Flags & qml::VertMask) != 0;
  const bool same = FHaveParams && P == FParams && !Empty() && !FPending;
  FParams = P;
  FHaveParams = true;
  if (same && Edit && !Edit->Whole) {
    if (!Edit->Any()) return;
    if (Update(L, Text, Edit->At, Edit->Removed, Edit->Inserted)) {
      // The bar's room is kept while the text stays taller than the view; a text that no
      // longer needs it, or that starts to, is laid out afresh.
      const bool tall = Height(P) > P.Client.Height();
      if (tall == FNarrowed) {
        Extents(P);
        return;
      }
    }
  }
  FullPass(L, Text, P, Budget);
  Extents(P);
}

bool TQuickMemoLayout::ContinueText(IQuickMemoTextLayout& L, const std::u16string& Text, size_t Budget) {
  if (!FPending) return true;
  if (Text.size() != FPiece.Length) {
    FullPass(L, Text, FParams, Budget);
  } else {
    Pieces(L, Text, 1e300, Budget);
  }
  Extents(FParams);
  return !FPending;
}

// --- positions

size_t TQuickMemoLayout::LineOf(size_t I) const {
  auto it = std::upper_bound(FLines.begin(), FLines.end(), I,
                             [](size_t v, const TLine& a) { return v < static_cast<size_t>(a.Start); });
  return it == FLines.begin() ? 0 : static_cast<size_t>(it - FLines.begin()) - 1;
}

TQuickMemoCharPos TQuickMemoLayout::Entry(size_t I) const {
  const size_t n = FLR.size() / 2;
  if (I >= n) return FExtra;
  return {FLR[2 * I], FLR[2 * I + 1], FLines[LineOf(I)].Top};
}

TQuickMemoCharPos TQuickMemoLayout::GetCharPos(int32_t Index) const {
  TQuickMemoCharPos p;
  const size_t count = Count();
  const size_t i = static_cast<size_t>(std::max(Index, 0));
  if (count == 0) {
    p = {static_cast<float>(FMargin.X), static_cast<float>(FMargin.X), static_cast<float>(FMargin.Y)};
  } else if (FPending && i >= count - 1) {
    p = FExtra;
  } else if (i < count - 1) {
    p = Entry(i);
  } else {
    p = Entry(count - 2);
    p.Left = p.Right;
  }
  if (FSingle) p.Top = static_cast<float>(FMargin.Y);
  return p;
}

int32_t TQuickMemoLayout::CharAtPoint(double X, double Y, const std::u16string& Text) const {
  const size_t n = Text.size();
  if (Empty() || FLR.size() / 2 != n + 1) return 0;
  if (!(Y < double{FExtra.Top})) return static_cast<int32_t>(n);  // below the text: the end
  // The line at Y; above the first line, the first line.
  size_t k = 0;
  auto it = std::upper_bound(FLines.begin(), FLines.end(), Y,
                             [](double v, const TLine& a) { return v < double{a.Top}; });
  if (it != FLines.begin()) k = static_cast<size_t>(it - FLines.begin()) - 1;
  const size_t first = static_cast<size_t>(FLines[k].Start);
  const size_t e = k + 1 < FLines.size() ? static_cast<size_t>(FLines[k + 1].Start) - 1 : n;
  size_t r = first;
  for (size_t i = e + 1; i-- > first;) {
    if ((double{FLR[2 * i]} + FLR[2 * i + 1]) * 0.5 < X) {
      r = std::min(i + 1, e);
      break;
    }
  }
  r = std::min(r, n);
  if (r > 0 && r < n && IsLow(Text[r]) && IsHigh(Text[r - 1])) r = r == e ? r - 1 : r + 1;
  return static_cast<int32_t>(r);
}

void TQuickMemoLayout::VisibleRange(double Top, double Bottom, size_t& From, size_t& To, double& RectTop) const {
  const size_t n = FLR.size() / 2;  // layout characters
  From = 0;
  To = n;
  RectTop = FRect.Top;
  if (!FIndependent || FLines.empty()) return;
  auto first = std::upper_bound(FLines.begin(), FLines.end(), Top,
                                [](double v, const TLine& a) { return v < double{a.Top}; });
  size_t f = first == FLines.begin() ? 0 : static_cast<size_t>(first - FLines.begin()) - 1;
  if (f > 0) --f;
  auto last = std::lower_bound(FLines.begin(), FLines.end(), Bottom,
                               [](const TLine& a, double v) { return double{a.Top} < v; });
  // One whole line beyond the view: the slice's last line is laid out as a paragraph end.
  size_t e = static_cast<size_t>(last - FLines.begin()) + 2;
  From = static_cast<size_t>(FLines[f].Start);
  To = e < FLines.size() ? static_cast<size_t>(FLines[e].Start) : n;
  RectTop = FLines[f].Top;
}

// --- painting and zoom arithmetic

std::vector<TQuickMemoRectF> QuickMemoSelectionRects(const TQuickMemoLayout& L, int32_t Lo, int32_t Hi,
                                                     int32_t LineHeight) {
  std::vector<TQuickMemoRectF> out;
  const size_t n = L.Count() >= 2 ? L.Count() - 2 : 0;  // text length
  if (L.Empty() || Lo < 0 || Hi <= Lo) return out;
  const size_t lo = std::min<size_t>(static_cast<size_t>(Lo), n), hi = std::min<size_t>(static_cast<size_t>(Hi), n);
  if (hi <= lo) return out;
  const size_t k0 = L.LineOf(lo), k1 = L.LineOf(hi - 1);
  for (size_t k = k0; k <= k1; ++k) {
    const size_t start = std::max(lo, L.LineStart(k));
    const size_t end = k + 1 < L.LineCount() ? L.LineStart(k + 1) : n + 1;
    const TQuickMemoCharPos first = L.Entry(start);
    TQuickMemoRectF r{first.Left, first.Top, 0, 0};
    if (k < k1) {
      r.Right = L.Entry(end - 1).Right;
      r.Bottom = L.LineTop(k + 1);
    } else {
      r.Right = hi < end ? L.Entry(hi).Left : L.Entry(hi - 1).Right;
      r.Bottom = first.Top + static_cast<float>(LineHeight);
    }
    out.push_back(r);
  }
  return out;
}

int32_t QuickMemoSelOpacity(uint32_t SelColor, bool Editable, bool Focused) {
  const int32_t a = static_cast<int32_t>(SelColor >> 24) + 1;
  if (!Editable) return a * 2 / 3;
  if (!Focused) return a / 3;
  return a;
}

TColor QuickMemoFocusColor(uint32_t SelColor, TColor ColorRGB) {
  const uint32_t sel = SwapRB(SelColor) & 0xFFFFFFu;  // 0xAARRGGBB to 0x00BBGGRR
  return static_cast<TColor>(MixColor(sel, static_cast<uint32_t>(ColorRGB) & 0xFFFFFFu, 160) & 0xFFFFFFu);
}

int32_t QuickMemoCaretAlpha(int64_t Since) {
  constexpr double kPi = 3.14159265358979323846;
  const double t = static_cast<double>(Since - 100);
  const double v = std::cos(t * kPi / 400);
  const double sgn = v > 0 ? 1 : v < 0 ? -1 : 0;
  const double w = 1 - std::fabs(v);
  return 16 * RoundI(16 * (0.5 + 0.5 * sgn * (1 - w * w * w)));
}

int32_t QuickMemoFadeOpacity(int32_t I, int32_t MarginY) {
  return 256 - RoundI((I + 1) * 256.0 / (MarginY + 1));
}

float QuickMemoZoomHeight(float Height, int32_t Step, double Scale) {
  int64_t h = Step > 9999 ? int64_t{Step} - 10000 : int64_t{RoundI(Height)} + Step;
  const int64_t most = static_cast<int64_t>(std::floor(32 * Scale));
  h = std::min(std::max<int64_t>(h, 8), std::max<int64_t>(most, 8));
  return static_cast<float>(std::clamp<int64_t>(h, 1, 1000));
}

int32_t QuickMemoZoomVPos(float CharTop, int32_t PointY, int32_t MovableMax) {
  const int64_t v = int64_t{RoundI(CharTop)} - PointY;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::max(0, MovableMax)));
}

TPoint QuickMemoZoomAnchor(float CaretX, float CaretY, int32_t HPos, int32_t VPos, const TRect& Viewport) {
  if (CaretX == TQuickMemoModel::kNoCaret) return {Viewport.Left, Viewport.Top};
  return {RoundI(std::max(CaretX, 0.0f)) - HPos, RoundI(CaretY) - VPos};
}

float QuickMemoTouchZoomRatio(uint32_t Distance, float FontHeight) {
  const double h = std::isfinite(FontHeight) ? std::max(1.0, static_cast<double>(FontHeight)) : 1.0;
  return static_cast<float>(std::max(1.0, static_cast<double>(Distance)) / h);
}

int32_t QuickMemoTouchZoomStep(uint32_t Distance, float Ratio) {
  if (!(Ratio > 0) || !std::isfinite(Ratio)) return 0;
  const double h = std::min(1000.0, std::fabs(static_cast<double>(Distance) / Ratio));
  return 10000 + std::max(0, RoundEven(h));
}

// --- slices of the drawn text

std::u16string QuickMemoSlice(const std::u16string& Text, bool Password, size_t From, size_t To, bool ScanCodes) {
  std::u16string out;
  To = std::min(To, Text.size() + 1);
  From = std::min(From, To);
  if (ScanCodes && !Password) {
    char16_t c1 = 0, c2 = 0;
    for (size_t i = From; i-- > 0 && !(c1 && c2);) {
      const int k = QuickMemoCodeClass(Text[i]);
      if (k == 1 && !c1) c1 = Text[i];
      if (k == 2 && !c2) c2 = Text[i];
    }
    if (c1) out += c1;
    if (c2) out += c2;
  }
  MapInto(Text, Password, From, To, out);
  return out;
}

bool QuickMemoSliceDrawn(const std::u16string& Drawn, const std::u16string& Text, bool Password, size_t From,
                         size_t To, std::u16string& Out) {
  const size_t n = Text.size() + 1;
  To = std::min(To, n);
  From = std::min(From, To);
  size_t i = 0, j = 0, jFrom = 0;
  char16_t c1 = 0, c2 = 0, p1 = 0, p2 = 0;
  while (i < To) {
    if (i == From) {
      jFrom = j;
      p1 = c1;
      p2 = c2;
    }
    if (j >= Drawn.size()) return false;
    const char16_t d = QuickMemoLayoutChar(Drawn[j], false);
    const int k = QuickMemoCodeClass(d);
    if (d == LayoutAt(Text, i, Password)) {
      ++i;
    } else if (k == 0) {
      return false;  // the handler changed a character, not only the codes
    }
    if (k == 1) c1 = d;
    if (k == 2) c2 = d;
    ++j;
  }
  if (From == To) {
    jFrom = j;
    p1 = c1;
    p2 = c2;
  }
  Out.clear();
  if (p1) Out += p1;
  if (p2) Out += p2;
  for (size_t q = jFrom; q < j; ++q) Out += QuickMemoLayoutChar(Drawn[q], false);
  return true;
}

}  // namespace rz
