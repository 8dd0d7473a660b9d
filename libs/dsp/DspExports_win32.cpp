// Exports of dsp_ippv2_x64.dll.
#include "libs/dsp/AggRenderer.h"

extern "C" __declspec(dllexport) rz::agg::TAggInstance* AggCreateInstance() {
  return rz::agg::CreateRenderer();  // catches everything itself
}
