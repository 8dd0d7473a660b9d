// Replays a fuzz target's corpus and a fixed series of random inputs when the build has no
// libFuzzer, so every build exercises the targets.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Reads the whole file in binary. A file that cannot be opened gives an empty buffer, so the
// target runs with size 0.
static void RunFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path root(argv[i]);
    // The error_code overloads report a missing path as false, so such an argument is skipped
    // without an exception.
    std::error_code ec;
    if (std::filesystem::is_regular_file(root, ec)) { RunFile(root); ++files; continue; }
    if (!std::filesystem::is_directory(root, ec)) continue;
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
      if (e.is_regular_file()) { RunFile(e.path()); ++files; }
  }
  // The fixed seed gives the same bytes on each run, so a failure here can be repeated.
  std::mt19937 rng(12345);
  std::vector<uint8_t> buf;
  for (int n = 0; n < 2000; ++n) {
    // Lengths run from 0 to 4095, the empty input included.
    buf.resize(rng() % 4096);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("replayed %zu corpus files and 2000 random inputs\n", files);
  return 0;
}
