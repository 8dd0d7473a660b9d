// Random key, character, paste, undo, mode and text sequences against the memo's invariants.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/memo/MemoActions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string fault = rz::test::RunMemoActions(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "memo invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
