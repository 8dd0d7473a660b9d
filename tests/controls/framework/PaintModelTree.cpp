/*
 * Checks the paint-list builder against a second, much simpler way of painting the same tree.
 * TreeFromBytes makes the tree, and BuildAndCheck hands it to the builder through TModelAccess,
 * which passes nodes off as controls by casting pointers. The built lists are kept on the nodes,
 * so Flatten and PaintList can run only after the build. Both painters share DrawOwn and
 * Translucent, so a differing pixel points to order, clipping, alpha or a missing item rather than
 * to the drawing itself.
 */
#include "PaintModelTree.h"

#include <algorithm>
#include <sstream>

using rz::TQuickPaintItem;
using rz::TQuickPaintList;
using rz::TQuickRegion;
using rz::TRect;

namespace rzt {

namespace {

bool IsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
TRect Inter(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  return IsEmpty(r) ? TRect{} : r;
}
TRect Moved(TRect R, int32_t DX, int32_t DY) { return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }
bool InRect(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// Rounds down where C++ division would round towards zero: -1 gives -1 and -257 gives -2.
int Floor256(int V) { return V >= 0 ? V / 256 : -((-V + 255) / 256); }

// Moves each of the four bytes of D towards S by A/256, so 256 gives exactly S and 0 leaves D.
// From 32 to 255 at 128 the step is 111, giving 143; from 255 to 32 it is -112, giving 143 as
// well.
uint32_t Mix(uint32_t D, uint32_t S, int A) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    int d = int((D >> sh) & 0xFF), s = int((S >> sh) & 0xFF);
    int v = std::clamp(d + Floor256((s - d) * A), 0, 255);
    out |= uint32_t(v) << sh;
  }
  return out;
}

struct TGrid {
  int W = 0, H = 0;
  std::vector<uint32_t> P;
  uint32_t& At(int X, int Y) { return P[size_t(Y * W + X)]; }
};

// A control's own picture: its colour over the opaque part, half of it over the rest of its
// outside rectangle. Clip and the node's rectangles are in its own coordinates; (OX, OY) is its
// origin in the grid.
void DrawOwn(const TModelNode& N, TGrid& G, int OX, int OY, const TRect& Clip) {
  TRect area = Inter(N.outside, Clip);
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) {
      int gx = x + OX, gy = y + OY;
      // Children may hang over the root's edge (TreeFromBytes starts them as far out as -4), and
      // the grid covers just the root.
      if (gx < 0 || gy < 0 || gx >= G.W || gy >= G.H) continue;
      uint32_t& d = G.At(gx, gy);
      d = InRect(N.opaque, x, y) ? N.color : Mix(d, N.color, 128);
    }
}

bool IsQuickChild(const TModelNode& N) { return N.quick && !(N.flags & rz::qcPaintRoot); }

// Paints into a copy and blends it back at Alpha over Clip (own coordinates of the node).
template <class F>
void Translucent(TGrid& G, int OX, int OY, const TRect& Clip, int Alpha, F Paint) {
  // The copy starts from the current pixels, so half-covered parts mix with the real background,
  // and pixels that Paint leaves alone blend with themselves and stay unchanged.
  TGrid copy = G;
  Paint(copy);
  for (int y = Clip.Top; y < Clip.Bottom; ++y)
    for (int x = Clip.Left; x < Clip.Right; ++x) {
      int gx = x + OX, gy = y + OY;
      if (gx < 0 || gy < 0 || gx >= G.W || gy >= G.H) continue;
      G.At(gx, gy) = Mix(G.At(gx, gy), copy.At(gx, gy), Alpha);
    }
}

// The plain painter: everything visible, back to front, clipped as the builder clips.
void PaintNaive(const TModelNode& N, TGrid& G, int OX, int OY, const TRect& Rect) {
  // Children are cut to the node's own size, not to its outside rectangle: the node's glow may
  // leave its bounds, its children may not.
  TRect r = Inter(TRect{0, 0, N.Width(), N.Height()}, Rect);
  if (!(N.flags & rz::qcNoPaint)) DrawOwn(N, G, OX, OY, Inter(N.outside, Rect));
  // Controls without a window are painted first and windows in a second pass, so windows lie above
  // them whatever their order in kids.
  for (const auto& k : N.kids) {
    const TModelNode& c = *k;
    if (c.windowed || !c.visible || (c.flags & rz::qcNoPaint)) continue;
    // The child's rectangle goes to parent coordinates, is cut and goes back. With bounds (10, 5,
    // 30, 25), a glow of 2 and a parent of 24 x 40, (8, 3, 32, 27) is cut to (8, 3, 24, 27) and
    // returns as (-2, -2, 14, 22).
    TRect clip = Moved(Inter(Moved(c.outside, c.bounds.Left, c.bounds.Top), r), -c.bounds.Left, -c.bounds.Top);
    int ox = OX + c.bounds.Left, oy = OY + c.bounds.Top;
    if (c.alpha >= 256) DrawOwn(c, G, ox, oy, clip);
    else if (c.alpha > 0) Translucent(G, ox, oy, clip, c.alpha, [&](TGrid& T) { DrawOwn(c, T, ox, oy, clip); });
  }
  for (const auto& k : N.kids) {
    const TModelNode& c = *k;
    if (!c.windowed || !c.visible || !c.hasWindow || !IsQuickChild(c)) continue;
    TRect rc = Moved(Inter(Moved(c.outside, c.bounds.Left, c.bounds.Top), r), -c.bounds.Left, -c.bounds.Top);
    int ox = OX + c.bounds.Left, oy = OY + c.bounds.Top;
    // A window's alpha applies to its subtree as a whole: its contents are painted into one copy,
    // which is then blended a single time.
    if (c.alpha >= 256) PaintNaive(c, G, ox, oy, rc);
    else if (c.alpha > 0) Translucent(G, ox, oy, rc, c.alpha, [&](TGrid& T) { PaintNaive(c, T, ox, oy, rc); });
  }
  // An overlay node draws its picture above its children, also when qcNoPaint has suppressed the
  // one below them.
  if (N.flags & rz::qcOverlay) DrawOwn(N, G, OX, OY, Inter(N.outside, Rect));
}

// The paint list painter, as the paint message runs it with a surface.
void PaintList(const TModelNode& N, TGrid& G, int OX, int OY, const TRect& R);

// Bit 1 of Mode paints the control's own list instead of its picture; bit 2 paints it straight,
// without applying its alpha.
void PaintItem(const TModelNode& C, int Mode, TGrid& G, int OX, int OY, const TRect& Clip) {
  auto paint = [&](TGrid& T) {
    if (Mode & 1) PaintList(C, T, OX, OY, Clip);
    else DrawOwn(C, T, OX, OY, Clip);
  };
  if (C.alpha >= 256 || (Mode & 2)) {
    paint(G);
    return;
  }
  if (C.alpha <= 0) return;
  Translucent(G, OX, OY, Clip, C.alpha, paint);
}

void PaintList(const TModelNode& N, TGrid& G, int OX, int OY, const TRect& R) {
  const TQuickPaintList& l = *N.list;
  for (int32_t i = l.Count() - 1; i >= 0; --i) {
    const TQuickPaintItem& it = l.Item(i);
    // Clips to the item's bounding box, not to its region, so an item may paint pixels outside its
    // region. Painting from the end of the list lets the items above cover them.
    TRect box = Inter(it.Bounds, R);
    if (IsEmpty(box)) continue;
    TRect clip = Moved(box, -it.Offset.X, -it.Offset.Y);
    PaintItem(*AsNode(it.Control), it.Mode, G, OX + it.Offset.X, OY + it.Offset.Y, clip);
  }
}

struct TFlatItem {
  const TModelNode* Node;
  int Mode;
  TQuickRegion Rgn;  // grid coordinates
  TRect Opaque;      // grid coordinates
  std::vector<const TModelNode*> Groups;  // translucent windows it sits in
};

bool ShownUpTo(const TModelNode* N, const TModelNode* Top) {
  for (const TModelNode* p = N; p; p = p->parent) {
    if (!p->visible) return false;
    if (p == Top) return true;
  }
  return true;
}

// Puts the items of a child window's own list in place of that window's item, so the result stays
// top first across windows. What one window adds to Groups must not reach its siblings, hence the
// copies.
void Flatten(const TModelNode& Owner, int OX, int OY, std::vector<const TModelNode*> Groups, std::vector<TFlatItem>& Out,
             std::string& Err, const TModelNode& Root) {
  const TQuickPaintList& l = *Owner.list;
  for (int32_t i = 0; i < l.Count(); ++i) {
    const TQuickPaintItem& it = l.Item(i);
    const TModelNode* n = AsNode(it.Control);
    if (!ShownUpTo(n, &Root)) Err += "item of a hidden control; ";
    if (it.Mode == rz::pmChild && (n->flags & rz::qcNoPaint)) Err += "item of a qcNoPaint child; ";
    if (it.Mode == rz::pmWinChild) {
      auto g = Groups;
      if (n->alpha < 256) g.push_back(n);
      Flatten(*n, OX + it.Offset.X, OY + it.Offset.Y, g, Out, Err, Root);
      continue;
    }
    TFlatItem f{n, it.Mode, {}, {}, Groups};
    if (it.Rgn) f.Rgn = *it.Rgn;
    else f.Rgn.SetRect(it.Bounds);
    // Compared before the shift below, while both are still in the list owner's coordinates.
    if (f.Rgn.Bounds() != it.Bounds) Err += "item bounds are not its region's; ";
    f.Rgn.Offset(OX, OY);
    // Items with mode bit 1 or 8, and translucent controls, count as covering nothing.
    f.Opaque = (it.Mode & 9) == 0 && n->alpha >= 256 ? Moved(n->opaque, OX + it.Offset.X, OY + it.Offset.Y) : TRect{};
    Out.push_back(std::move(f));
  }
}

}  // namespace

TModelNode* TModelNode::Add(std::unique_ptr<TModelNode> N) {
  N->parent = this;
  kids.push_back(std::move(N));
  return kids.back().get();
}

// The list is created on the first request and kept on the node. Controls without a window and
// native windows have none.
rz::TQuickPaintList* TModelAccess::PaintListOf(rz::TControl* C) {
  TModelNode* n = AsNode(C);
  if (!n->windowed || !n->quick) return nullptr;
  if (!n->list) n->list = std::make_unique<TQuickPaintList>();
  return n->list.get();
}

rz::TRect TModelAccess::OpacityOf(rz::TControl* C) {
  TModelNode* n = AsNode(C);
  return n->alpha >= 256 ? n->opaque : TRect{};
}

std::unique_ptr<TModelNode> MakeRoot(int32_t W, int32_t H, uint32_t Color) {
  auto r = MakeNode(TRect{0, 0, W, H}, Color, true);
  r->flags = rz::qcPaintRoot | rz::qcBuffered;
  return r;
}

std::unique_ptr<TModelNode> MakeNode(TRect Bounds, uint32_t Color, bool Windowed) {
  auto n = std::make_unique<TModelNode>();
  n->bounds = Bounds;
  n->outside = TRect{0, 0, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top};
  n->opaque = n->outside;
  n->color = Color;
  n->windowed = Windowed;
  return n;
}

std::unique_ptr<TModelNode> TreeFromBytes(const uint8_t* Data, size_t Size) {
  size_t pos = 0;
  // Past the end it reads as 0, so input cut off in the middle of a control still completes it;
  // without its look byte the control is hidden.
  auto next = [&]() -> uint8_t { return pos < Size ? Data[pos++] : 0; };
  auto root = MakeRoot(48, 40, 0xFF202020);
  // The nodes that can get children: the root and the quick child windows. Other controls, native
  // windows and separate roots stay leaves. It is never empty, so the modulo below is defined.
  std::vector<TModelNode*> windows{root.get()};
  int count = 0;
  while (pos < Size && count < 28) {
    uint8_t kind = next();
    TModelNode* parent = windows[next() % windows.size()];
    int pw = std::max(1, parent->Width()), ph = std::max(1, parent->Height());
    // Under the 48 pixel wide root, x runs from -4 to 51 and w from 0 to 29, so controls may be
    // empty or lie wholly outside.
    int x = int(next() % (pw + 8)) - 4, y = int(next() % (ph + 8)) - 4;
    int w = int(next() % (pw / 2 + 6)), h = int(next() % (ph / 2 + 6));
    uint8_t c = next();
    // The factor is odd, so different bytes still give different colours after the cut to 24 bits.
    uint32_t color = 0xFF000000u | (uint32_t(c) * 0x9E3779u & 0xFFFFFF);
    bool windowed = kind & 1;
    auto n = MakeNode(TRect{x, y, x + w, y + h}, color, windowed);
    uint8_t look = next();
    n->visible = (look & 7) != 0;
    if (look & 8) {  // a part of it is opaque, or none
      int ow = w ? int(next() % (w + 1)) : 0, oh = h ? int(next() % (h + 1)) : 0;
      n->opaque = (look & 16) ? TRect{} : TRect{0, 0, ow, oh};
    }
    if (look & 32) n->outside = TRect{-2, -2, w + 2, h + 2};  // a glow beyond its bounds
    uint8_t a = next();
    n->alpha = (a & 3) == 0 ? int32_t(a) : 256;  // a quarter of them translucent (0..252)
    uint8_t f = next();
    if (f & 1) n->flags |= rz::qcNoPaint;
    if (f & 2) n->flags |= rz::qcOverlay;
    if (windowed) {
      // Three bits decide: 7 gives a native window, 6 a separate root, the other values an
      // ordinary quick window.
      if ((f & 0x1C) == 0x1C) n->quick = false;                           // a native window
      else if ((f & 0x1C) == 0x18) n->flags |= rz::qcPaintRoot;           // a root of its own
      if (f & 0x20) n->hasWindow = false;
    }
    TModelNode* added = parent->Add(std::move(n));
    if (windowed && added->quick && !(added->flags & rz::qcPaintRoot)) windows.push_back(added);
    ++count;
  }
  return root;
}

std::string BuildAndCheck(TModelNode& Root) {
  TModelAccess access;
  TQuickRegion vis(Root.outside);
  // Must come first: it creates Root.list, which the checks below dereference untested. Root has
  // to be a quick window, or PaintListOf gives null.
  rz::BuildPaintList(access, AsControl(&Root), nullptr, vis, Root.outside);
  std::string err;

  // 1 and 2: the flattened list, top first.
  std::vector<TFlatItem> flat;
  Flatten(Root, 0, 0, {}, flat, err, Root);
  for (size_t a = 0; a < flat.size(); ++a) {
    if (IsEmpty(flat[a].Opaque)) continue;
    TQuickRegion cover = flat[a].Rgn;
    cover.Intersect(flat[a].Opaque);
    if (cover.Empty()) continue;
    for (size_t b = a + 1; b < flat.size(); ++b) {
      const auto& ga = flat[a].Groups;
      const auto& gb = flat[b].Groups;
      // Opaque items inside a translucent window are blended with it, so they hide a lower item
      // only if that one sits in the same translucent windows. With a in such a window and b
      // directly in the root, b shows through and the pair is skipped; the other way round, a
      // hides b.
      bool within = std::all_of(ga.begin(), ga.end(), [&](const TModelNode* g) {
        return std::find(gb.begin(), gb.end(), g) != gb.end();
      });
      if (!within) continue;
      TQuickRegion x = flat[b].Rgn;
      x.Intersect(cover);
      if (!x.Empty()) {
        std::ostringstream s;
        s << "item " << b << " shows pixels that opaque item " << a << " covers; ";
        err += s.str();
      }
    }
  }

  // 3: the list's pixels against the plain painter's, where the root paints at all.
  TGrid naive{Root.Width(), Root.Height(), std::vector<uint32_t>(size_t(Root.Width() * Root.Height()), 0xFF000000u)};
  TGrid listed = naive;
  PaintNaive(Root, naive, 0, 0, Root.outside);
  PaintList(Root, listed, 0, 0, Root.outside);
  TQuickRegion clip = Root.list->ClipRgn ? *Root.list->ClipRgn : TQuickRegion(Root.outside);
  int bad = 0;
  for (int y = 0; y < Root.Height(); ++y)
    for (int x = 0; x < Root.Width(); ++x)
      if (clip.Contains(x, y) && naive.At(x, y) != listed.At(x, y)) {
        if (bad++ == 0) {
          std::ostringstream s;
          s << std::hex << "pixel (" << std::dec << x << ", " << y << ") " << std::hex << listed.At(x, y)
            << " instead of " << naive.At(x, y) << "; ";
          err += s.str();
        }
      }
  return err;
}

}  // namespace rzt

namespace rzt {

std::string Describe(const TModelNode& N, int Depth) {
  std::ostringstream s;
  s << std::string(size_t(Depth * 2), ' ') << (N.windowed ? (N.quick ? "win" : "native") : "ctl") << " ["
    << N.bounds.Left << "," << N.bounds.Top << "," << N.bounds.Right << "," << N.bounds.Bottom << "] out ["
    << N.outside.Left << "," << N.outside.Top << "," << N.outside.Right << "," << N.outside.Bottom << "] opq ["
    << N.opaque.Left << "," << N.opaque.Top << "," << N.opaque.Right << "," << N.opaque.Bottom << "] a" << N.alpha
    << " f" << std::hex << N.flags << std::dec << (N.visible ? "" : " hidden") << (N.hasWindow ? "" : " nowindow")
    << " c" << std::hex << N.color << std::dec << "\n";
  // Siblings come out bottom-most first, the reverse of the paint list's order.
  for (const auto& k : N.kids) s << Describe(*k, Depth + 1);
  return s.str();
}

}  // namespace rzt
