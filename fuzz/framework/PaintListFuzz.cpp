// Bytes describe a tree of controls under a root; the built paint list must hold no hidden
// control, show nothing an opaque item above covers, and paint the pixels of a plain
// back-to-front painter.
#include <cstdio>
#include <cstdlib>

#include "controls/framework/PaintModelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto root = rzt::TreeFromBytes(Data, Size);
  std::string err = rzt::BuildAndCheck(*root);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n%s", err.c_str(), rzt::Describe(*root).c_str());
    std::abort();
  }
  return 0;
}
