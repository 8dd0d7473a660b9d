// TBaseGlassForm: a child vector form whose picture is scaled, alpha included, by its glass
// opacity; the base of the popup menu's window. User-interface thread only.
#pragma once

#include "controls/forms/WPControl.h"

namespace rz {

class TBaseGlassForm : public TChildVectorForm {
  RZ_DECLARE_CLASS(TBaseGlassForm)
 public:
  explicit TBaseGlassForm(TComponent* AOwner);
  ~TBaseGlassForm() override;

  uint8_t GlassAlpha() const { return FGlassAlpha; }
  float GlassFactor() const { return FGlassFactor; }
  // Opacity 0..255 of the whole picture; repaints.
  void SetGlassAlpha(uint8_t Value);

 protected:
  void Paint() override;
  bool IsGlassForm() const override { return true; }

 private:
  uint8_t FGlassAlpha = 255;
  float FGlassFactor = 1.0f;
};

// Sets a glass form's opacity (nothing for other forms).
void SetGlassAlpha(TCustomForm* Form, uint8_t Value);

}  // namespace rz
