#include "platform/DispMetrics.h"

#include <algorithm>

#include "platform/Geometry.h"

namespace rz {

int32_t PPIFlags = 0;
int32_t DragThreshold = 2;

// The offset is just below one half, so exact integers stay themselves and everything else
// rounds down, except values within ~3e-8 below an integer, which float noise puts there.
int32_t MetricsFloor(double v) { return RoundEven(v - 0.4999999701976776); }

void TDispMetrics::SetPPI(int32_t APPI, int32_t ATruePPI) {
  Compute(APPI, ATruePPI);
  DragThreshold = TrueScaleI(2);
}

void TDispMetrics::Compute(int32_t APPI, int32_t ATruePPI) {
  APPI = Clamp(APPI, 96, 384);
  float s = static_cast<float>(APPI) / 96.0f;
  // Quarter steps below 2x, half steps above; ties go to even like the platform's round.
  if (s < 2.0f)
    s = static_cast<float>(RoundEven(s * 4.0f)) * 0.25f;
  else
    s = static_cast<float>(RoundEven(s * 2.0f)) * 0.5f;

  Scale = s;
  PPI = RoundEven(s * 96.0f);
  InvScale = 1.0f / s;
  TruePPI = ATruePPI;
  TrueScale = static_cast<float>(ATruePPI) / 96.0f;

  float e;
  if (PPI == 96)
    e = 1.0f;
  else if (PPIFlags & 1)
    e = Scale;
  else
    e = std::max(1.0f, Scale * 0.5f);

  LineWidth = MetricsFloor(e);
  ThinLineWidth = std::max(1, MetricsFloor(e * 0.55f));
  LineWidthF = static_cast<float>(LineWidth);
  ThinLineWidthF = static_cast<float>(ThinLineWidth);
  LineScale = e;
  HalfLineScale = std::max(1.0f, e * 0.5f);
  ScaleFloor = MetricsFloor(Scale);
}

namespace {
const TDispMetrics* GMainMetrics = nullptr;
}

const TDispMetrics& MainDisplayMetrics() {
  static const TDispMetrics Default;
  return GMainMetrics ? *GMainMetrics : Default;
}

void SetMainDisplayMetrics(const TDispMetrics* Metrics) { GMainMetrics = Metrics; }

// Both products of two floats are exact in double, so only the floor rule rounds.
int32_t TDispMetrics::ScaleI(float X) const {
  return MetricsFloor(static_cast<double>(X) * Scale);
}

int32_t TDispMetrics::TrueScaleI(float X) const {
  return MetricsFloor(static_cast<double>(X) * TrueScale);
}

}  // namespace rz
