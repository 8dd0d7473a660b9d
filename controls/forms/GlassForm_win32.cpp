/*
 * Fills the form with its frame colour, lets OnPaint draw over it, then fades the finished picture
 * by the stored opacity.
 */
#include "controls/forms/GlassForm.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TBaseGlassForm, TChildVectorForm) {}

TBaseGlassForm::TBaseGlassForm(TComponent* AOwner) : TChildVectorForm(AOwner) {}

TBaseGlassForm::~TBaseGlassForm() { RunDestruction(); }

void TBaseGlassForm::SetGlassAlpha(uint8_t Value) {
  FGlassAlpha = Value;
  // Value 51 gives about 0.2.
  FGlassFactor = static_cast<float>(Value) * (1.0f / 255.0f);
  Invalidate();
}

void TBaseGlassForm::Paint() {
  TDIB* s = Surface();
  if (!s) return;
  TColor c;
  int32_t opacity;
  GetFrameColors(c, opacity);
  TRect r = ClientRect();
  s->FillRect(r, ColorToPixel(c), 256);
  if (OnPaint) OnPaint(this);
  // Comes last because it scales only pixels already drawn.
  s->ScaleRect(r, FGlassFactor);
}

void SetGlassAlpha(TCustomForm* Form, uint8_t Value) {
  // A null Form also yields null here and is ignored.
  if (auto* g = dynamic_cast<TBaseGlassForm*>(Form)) g->SetGlassAlpha(Value);
}

}  // namespace rz
