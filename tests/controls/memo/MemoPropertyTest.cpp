// Random action sequences against the memo's invariants (the same runner is a fuzz target).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "controls/memo/MemoActions.h"

namespace rz::test {
namespace {

TEST(QuickMemoProperty, RandomActionSequencesKeepTheInvariants) {
  std::mt19937 rng(20261222);
  std::vector<uint8_t> bytes;
  for (int run = 0; run < 3000; ++run) {
    bytes.resize(16 + rng() % 1500);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    std::string fault = RunMemoActions(bytes.data(), bytes.size());
    ASSERT_EQ(fault, "") << "run " << run;
  }
}

}  // namespace
}  // namespace rz::test
