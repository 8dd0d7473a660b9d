// Random state streams to the notebook's loader. The first byte picks how short the stream's
// reads are. After any load the instance must be sound: the shown page is the parameter, both
// in 1..100, and a save reloads to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugin/TestPlug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace rz;
  uint32_t chunk = Size ? (Data[0] % 16) + 1 : 1;
  if (Size && Data[0] >= 0xF0) chunk = 0xFFFFFFFFu;
  std::vector<uint8_t> bytes(Data + (Size ? 1 : 0), Data + Size);
  auto* plug = new TTestPlug(1, nullptr);
  TMemoryStateStream in(bytes, chunk);
  plug->SaveLoadState(in, false);
  if (plug->ParamValue() < 1 || plug->ParamValue() > 100 || plug->ShownPage() != plug->ParamValue()) std::abort();
  TMemoryStateStream first;
  plug->SaveLoadState(first, true);
  TMemoryStateStream again(first.Data(), 3);
  plug->SaveLoadState(again, false);
  TMemoryStateStream second;
  plug->SaveLoadState(second, true);
  if (first.Data() != second.Data()) std::abort();
  plug->Object()->Table->DestroyPlugin(plug->Object());
  return 0;
}
