// A paint root of 1920 x 1080 holding 200 overlapping controls (most opaque, one in eight
// translucent, a tenth windowed) repainted in full through its own WM_PAINT, against the anchor:
// the same controls painted naively back to front into one surface (translucent ones through a
// copy, blended as the pipeline blends). Prints median times, the ratio and the share of the one
// screen copy. Fixed seed; no timing asserts.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "controls/framework/QuickControls.h"

using namespace rz;

namespace {

double Now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER q;
    QueryPerformanceFrequency(&q);
    return q;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Every control paints a filled body and a frame: work in proportion to its area.
void PaintBody(TDIB* S, int W, int H, uint32_t Color) {
  if (!S) return;
  S->FillRect(TRect{0, 0, W, H}, Color, 256);
  S->FrameRect(TRect{0, 0, W, H}, 0xFF000000u, 256, 2);
}

class TBox : public TQuickGraphicControl {
 public:
  TBox(TComponent* O, uint32_t C) : TQuickGraphicControl(O), color(C) {}
  void Paint() override { PaintBody(QCanvas()->DIB, Width(), Height(), color); }
  uint32_t color;
};

class TWinBox : public TQuickCustomControl {
 public:
  TWinBox(TComponent* O, uint32_t C) : TQuickCustomControl(O), color(C) {}
  void Paint() override { PaintBody(QCanvas()->DIB, Width(), Height(), color); }
  uint32_t color;
};

// The anchor: a control and (windowed) its children into S at its place, back to front.
void PaintNaive(TControl* C, TDIB& S) {
  auto paintOne = [&](TControl* X) {
    S.MoveOrigin(X->Left(), X->Top());
    TRect saved = S.ClipRect();
    S.IntersectClipRect(TRect{0, 0, X->Width(), X->Height()});
    TQuickControlCanvasEx* qc = QuickCanvas(X);
    if (X->PaintAlpha() >= 256) {
      qc->DIB = &S;
      X->Paint();
      if (auto* w = dynamic_cast<TWinControl*>(X))
        for (int i = 0; i < w->ControlCount(); ++i) PaintNaive(w->Controls(i), S);
    } else {
      TRect clip = S.ClipRect();
      TDIB* copy = AcquireTempDIB(clip.Width(), clip.Height(), false);
      S.DrawTo(*copy, 0, 0, clip);
      copy->MoveOrigin(-clip.Left, -clip.Top);
      qc->DIB = copy;
      X->Paint();
      if (auto* w = dynamic_cast<TWinControl*>(X))
        for (int i = 0; i < w->ControlCount(); ++i) PaintNaive(w->Controls(i), *copy);
      copy->MoveOrigin(clip.Left, clip.Top);
      copy->DrawAlphaBlend(S, clip.Left, clip.Top, TRect{0, 0, clip.Width(), clip.Height()}, -X->PaintAlpha());
      ReleaseTempDIB(copy);
    }
    qc->DIB = nullptr;
    S.SetClipRect(saved);
    S.MoveOrigin(-X->Left(), -X->Top());
  };
  paintOne(C);
}

}  // namespace

int main() {
  const int W = 1920, H = 1080, N = 200, Rounds = 40;
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, W, H);
  auto* root = new TWinBox(form, 0xFF303030);
  root->SetParent(form);
  root->SetBounds(0, 0, W, H);
  SetPaintRoot(root, true);
  std::mt19937 g(20261224);
  std::vector<TControl*> windowless, windowed;
  for (int i = 0; i < N; ++i) {
    int w = 80 + int(g() % 320), h = 40 + int(g() % 210);
    int x = int(g() % (W - w)), y = int(g() % (H - h));
    uint32_t color = 0xFF000000u | (g() & 0xFFFFFF);
    TControl* c;
    if (i % 10 == 9) {
      auto* wb = new TWinBox(form, color);
      wb->SetParent(root);
      c = wb;
      auto* inner = new TBox(form, color ^ 0xFFFFFF);
      inner->SetParent(wb);
      inner->SetBounds(8, 8, w / 2, h / 2);
      windowed.push_back(c);
    } else {
      auto* b = new TBox(form, color);
      b->SetParent(root);
      c = b;
      windowless.push_back(c);
    }
    c->SetBounds(x, y, w, h);
    if (i % 8 == 5) SetPaintAlpha(c, 160);
  }
  form->Show();
  Pump();
  HWND wnd = root->Handle();
  RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();

  // The pipeline: a full invalidation and the root's own paint (one screen copy inside).
  std::vector<double> pipe;
  for (int r = 0; r < Rounds; ++r) {
    InvalidateRect(wnd, nullptr, FALSE);
    double t0 = Now();
    UpdateWindow(wnd);
    pipe.push_back(Now() - t0);
  }
  // The one screen copy alone: a scratch section of the root's size onto its window.
  std::vector<double> copy;
  {
    TDIB* s = AcquireTempDIB(W, H, false);
    HDC dc = GetDC(wnd);
    for (int r = 0; r < Rounds; ++r) {
      double t0 = Now();
      s->DrawToDC(dc, 0, 0, TRect{0, 0, W, H});
      GdiFlush();
      copy.push_back(Now() - t0);
    }
    ReleaseDC(wnd, dc);
    ReleaseTempDIB(s);
  }
  // The anchor: every control painted back to front into one surface, nothing skipped.
  std::vector<double> naive;
  {
    TDIB surface(W, H, 32, false);
    for (int r = 0; r < Rounds; ++r) {
      double t0 = Now();
      TQuickControlCanvasEx* rc = root->QCanvas();
      rc->DIB = &surface;
      root->Paint();
      rc->DIB = nullptr;
      for (TControl* c : windowless) PaintNaive(c, surface);
      for (TControl* c : windowed) PaintNaive(c, surface);
      naive.push_back(Now() - t0);
    }
  }
  RECT painted{};
  InvalidateRect(wnd, nullptr, FALSE);
  GetUpdateRect(wnd, &painted, FALSE);  // what a full repaint covers
  ValidateRect(wnd, nullptr);
  double p = Median(pipe), c = Median(copy), n = Median(naive);
  TQuickPaintList* list = root->QCanvas()->PaintList();
  std::printf("paint root repainting %ldx%ld, %d controls, %d items in the root's list\n", painted.right, painted.bottom, N,
              list->Count());
  std::printf("pipeline (full repaint, one screen copy): %8.3f ms\n", p * 1e3);
  std::printf("  of which the screen copy:               %8.3f ms (%.0f %%)\n", c * 1e3, 100.0 * c / p);
  std::printf("naive back to front into one surface:     %8.3f ms\n", n * 1e3);
  std::printf("ratio pipeline / naive: %.2fx (goal <= 1.0x); without the screen copy: %.2fx\n", p / n, (p - c) / n);
  Free(form);
  return 0;
}
