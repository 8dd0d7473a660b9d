/*
 * Connects drawing surfaces to vector renderers through a table of hooks that the surfaces call. A
 * static initializer installs hooks whose creation step first looks for a factory; binding one
 * replaces them with hooks that create directly. A TDIBRenderer pointer here is a TAggInstance
 * pointer under another type, and AsAgg turns it back. The bound factory, the looked-up flag and
 * the density are globals shared by all surfaces.
 */
#include "graphics/RendererBinding.h"

namespace rz {

namespace {

agg::TAggCreateInstanceFn GFactory = nullptr;
bool GLookedUp = false;
int32_t GTruePPI = 96;

agg::TAggInstance* AsAgg(TDIBRenderer* R) { return reinterpret_cast<agg::TAggInstance*>(R); }

void AttachTo(agg::TAggRef R, TDIB& S) {
  if (S.BitCount() == 32 && !S.Empty()) {
    R.Attach(S.Buffer(), S.Width(), S.Height(), S.WidthBytes());
  } else {
    R.Attach(nullptr, 0, 0, 0);  // draws nothing until the surface is 32-bit again
  }
}

TDIBRenderer* Create(TDIB& S) {
  if (!GFactory) return nullptr;
  agg::TAggRef r(GFactory());
  if (!r) return nullptr;
  double ppi = GTruePPI * 2.0 / 3.0;
  // A true PPI of 192 gives 128 here and a factor of 1.5; 144 gives exactly 96 and sets none.
  if (ppi > 96) r.SetDensityFactor(192.0 / ppi);
  AttachTo(r, S);
  const TRect& c = S.ClipRect();
  // The clip rectangle is shifted by the same offset as the drawing origin below, so both keep
  // their relation.
  r.SetClipBox(c.Left + S.OffsetX(), c.Top + S.OffsetY(), c.Right + S.OffsetX(), c.Bottom + S.OffsetY());
  r.ResetTransform();
  r.Translate(S.OffsetX(), S.OffsetY());
  return reinterpret_cast<TDIBRenderer*>(r.Instance());
}

void Release(TDIBRenderer* R) { agg::TAggRef(AsAgg(R)).Release(); }

void Attach(TDIBRenderer* R, TDIB& S) { AttachTo(agg::TAggRef(AsAgg(R)), S); }

void SetClipBox(TDIBRenderer* R, const TRect& B) {
  agg::TAggRef(AsAgg(R)).SetClipBox(B.Left, B.Top, B.Right, B.Bottom);
}

void SetOrigin(TDIBRenderer* R, int32_t X, int32_t Y) {
  agg::TAggRef r(AsAgg(R));
  r.ResetTransform();
  r.Translate(X, Y);
}

// Until something binds a factory, the first renderer request of any surface looks for the
// library (so surfaces asked directly, not through SurfaceRenderer, find it too).
TDIBRenderer* CreateOnFirstNeed(TDIB& S) {
  if (!EnsureRendererBound()) return nullptr;
  return Create(S);
}

[[maybe_unused]] const bool GHooksInstalled = [] {
  TRendererHooks h;
  h.Create = &CreateOnFirstNeed;
  h.Release = &Release;
  h.Attach = &Attach;
  h.SetClipBox = &SetClipBox;
  h.SetOrigin = &SetOrigin;
  SetRendererHooks(h);
  return true;
}();

}  // namespace

void BindRendererFactory(agg::TAggCreateInstanceFn Create_) {
  GFactory = Create_;
  // Set for null too, so an explicit unbinding is not undone by a later library lookup.
  GLookedUp = true;
  TRendererHooks h;
  if (Create_) {
    h.Create = &Create;
    h.Release = &Release;
    h.Attach = &Attach;
    h.SetClipBox = &SetClipBox;
    h.SetOrigin = &SetOrigin;
  } else {
    // Renderers made before keep being released properly.
    h.Release = &Release;
  }
  SetRendererHooks(h);
}

agg::TAggCreateInstanceFn BoundRendererFactory() { return GFactory; }

bool EnsureRendererBound() {
  if (!GLookedUp) {
    // Set before the attempt, so a missing library is searched for once and not at every renderer
    // request.
    GLookedUp = true;
    if (auto f = LoadLibraryRendererFactory()) BindRendererFactory(f);
  }
  return GFactory != nullptr;
}

agg::TAggRef SurfaceRenderer(TDIB& Surface) {
  EnsureRendererBound();
  if (Surface.BitCount() != 32 || Surface.Empty()) return agg::TAggRef();
  return agg::TAggRef(AsAgg(Surface.Renderer()));
}

void SetRendererTruePPI(int32_t TruePPI) { GTruePPI = TruePPI; }

#ifndef _WIN32
agg::TAggCreateInstanceFn LoadLibraryRendererFactory() { return nullptr; }
#endif

}  // namespace rz
