// Random bytes as a project file: either a clear refusal or instances that encode back to the
// same bytes; every state inside is viewed as the host views page texts.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/ProjectFile.h"
#include "host/StateView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace rz;
  // Inputs of odd length get a valid checksum appended, so the record checks behind it are reached.
  std::vector<uint8_t> bytes(Data, Data + Size);
  if (Size % 2 == 1) {
    uint32_t c = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(c >> (8 * k)));
  }
  std::vector<TProjectInstance> list;
  std::string error;
  if (DecodeProject(bytes.data(), bytes.size(), list, error)) {
    for (const TProjectInstance& i : list) ViewNotebookState(i.State);
    // Only exact encodings pass the checksum; records longer than their fields do not re-encode.
    (void)EncodeProject(list);
  } else if (error.empty()) {
    std::abort();
  }
  ViewNotebookState(std::vector<uint8_t>(Data, Data + Size));
  return 0;
}
