/*
 * Gives the window tests controls that paint one flat colour and count paints and clicks, and a
 * shown form with a paint root, pumping messages so that queued work is done before a test looks.
 */
#include "QuickGuiSupport.h"

namespace rzt {

// Returns once the queue is empty instead of waiting for more.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void TFillControl::Paint() {
  // Counted before the surface check, so a paint without a surface still counts.
  ++paints;
  rz::TQuickControlCanvasEx* c = QCanvas();
  if (!c->DIB) return;
  c->DIB->FillRect(rz::TRect{0, 0, Width(), Height()}, color, 256);
}

void TFillControl::MouseDown(rz::TMouseButton B, rz::TShiftState S, int X, int Y) {
  ++clicks;
  rz::TQuickGraphicControl::MouseDown(B, S, X, Y);
}

void TFillWindow::Paint() {
  ++paints;
  rz::TQuickControlCanvasEx* c = QCanvas();
  if (!c->DIB) return;
  c->DIB->FillRect(rz::TRect{0, 0, Width(), Height()}, color, 256);
}

TRootFixture::TRootFixture(int Width, int Height) {
  form = new rz::TForm(nullptr);
  form->SetBorderStyle(rz::bsNone);
  form->SetBounds(40, 40, Width, Height);
  root = new TFillWindow(form, Px(0x202020));
  root->SetParent(form);
  root->SetBounds(0, 0, Width, Height);
  rz::SetPaintRoot(root, true);
  form->Show();
  Pump();
}

TRootFixture::~TRootFixture() {
  // The form owns root, so both pointers are dead afterwards.
  rz::Free(form);
  Pump();
}

}  // namespace rzt
