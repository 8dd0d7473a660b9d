// Display metrics: pixel density, scale factor and line widths that every control sizes itself
// from at paint and layout time. A plain object; the shared instances are changed in place.
#pragma once

#include <cstdint>

namespace rz {

// bit 0 set: lines scale with the full factor. Read from the shared settings.
extern int32_t PPIFlags;
// Pointer distance before a window drag starts: TrueScaleI(2) of the metrics SetPPI was called
// on last (a new object's own 96 PPI set-up leaves it alone).
extern int32_t DragThreshold;

// floor as the metrics compute it: round-half-to-even of (v - 0.4999999701976776).
int32_t MetricsFloor(double v);

class TDispMetrics {
 public:
  TDispMetrics() { Compute(96, 96); }
  virtual ~TDispMetrics() = default;

  // Recomputes every field and sets DragThreshold.
  void SetPPI(int32_t PPI, int32_t TruePPI);
  int32_t ScaleI(float X) const;
  float ScaleF(float X) const { return X * Scale; }
  int32_t TrueScaleI(float X) const;

  int32_t PPI = 96;
  float Scale = 1;
  float InvScale = 1;
  int32_t TruePPI = 96;
  float TrueScale = 1;
  int32_t LineWidth = 1;
  int32_t ThinLineWidth = 1;
  float LineWidthF = 1;
  float ThinLineWidthF = 1;
  float LineScale = 1;
  float HalfLineScale = 1;
  int32_t ScaleFloor = 1;

 private:
  void Compute(int32_t APPI, int32_t ATruePPI);
};

// The editor forms' metrics, for drawing below the toolkit that sizes itself from them (legacy
// frames). The display-metrics start-up registers its main object; until then, and after
// SetMainDisplayMetrics(nullptr), a 96 PPI object answers. The registered object must outlive
// its registration.
const TDispMetrics& MainDisplayMetrics();
void SetMainDisplayMetrics(const TDispMetrics* Metrics);

}  // namespace rz
