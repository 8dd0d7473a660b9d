// A drawing through the renderer's slot table with measured results, shared by the native test
// and the program that loads the library under Wine.
#pragma once

#include <string>

#include "libs/dsp/AggRenderer.h"

// Empty when every check holds, else a description of the first failure.
std::string RunSlotScenario(rz::agg::TAggCreateInstanceFn Create);
