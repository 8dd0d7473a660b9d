// Soak (not timed): many create/destroy cycles and save/load cycles of a full notebook must lose
// no text and leave memory and open descriptors flat. Prints the figures.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "FakeHost.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

long ResidentKiB() {
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0;
  f >> size >> resident;
  // The second number in statm counts pages, so it is scaled by the page size: with 4096-byte
  // pages, 2500 pages are 10000 KiB. If the file cannot be read the result is 0.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The count includes the two dot entries and the descriptor that opendir itself holds, so it is
// only good for comparing one call with another.
int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

uint64_t Checksum(const TTestPlug& P) {
  uint64_t h = 1469598103934665603ull;
  for (int n = 1; n <= kPageCount; ++n) {
    for (char16_t c : P.Page(n)) h = (h ^ c) * 1099511628211ull;
    // Mixing in the page number after each text marks where a page ends, so text that slides into
    // a neighbouring page changes the sum. The unsigned arithmetic may wrap.
    h = (h ^ static_cast<uint64_t>(n)) * 1099511628211ull;
  }
  return h;
}

// The address sanitizer holds freed blocks back for a while, so resident memory grows without a
// leak and the memory limits are left out. The two branches cover the different ways compilers
// announce it.
bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(Soak, CreateDestroyCycles) {
  test::TFakeHost host;
  const int cycles = 10000;
  long mem0 = 0;
  int fd0 = 0;
  for (int i = 0; i < cycles; ++i) {
    auto* p = new TTestPlug(i, &host.Host);
    p->HostCommand(pcSetHostWindow, 0, 0x100 + i);
    ASSERT_EQ(p->Page(1), kWelcomeText);
    p->HostCommand(pcSetHostWindow, 0, 0);
    p->Object()->Table->DestroyPlugin(p->Object());
    // The fake host records its calls; left alone, that list would grow with each cycle and look
    // like a leak.
    host.Calls.clear();
    // The baseline is taken after 100 cycles, once one-time allocations have settled. Over the
    // remaining 9900 cycles the limit of 2048 KiB allows about 212 bytes per cycle.
    if (i == 99) {
      mem0 = ResidentKiB();
      fd0 = OpenDescriptors();
    }
  }
  long mem1 = ResidentKiB();
  int fd1 = OpenDescriptors();
  EXPECT_TRUE(PlugHelper().Instances.empty());
  std::printf("create/destroy: %d cycles, resident %ld KiB -> %ld KiB, descriptors %d -> %d\n", cycles, mem0, mem1,
              fd0, fd1);
  EXPECT_EQ(fd1, fd0);
  if (!Sanitized()) {
    EXPECT_LT(mem1 - mem0, 2048);
  }
}

TEST(Soak, SaveLoadCyclesOfAFullNotebook) {
  test::TFakeHost host;
  auto* p = new TTestPlug(1, &host.Host);
  auto* ed = static_cast<TPlainNotebookEditor*>(p->Editor());
  for (int n = 1; n <= kPageCount; ++n) {
    p->HandleParam(0, n, 0x11);
    std::u16string text(65536, u' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(u'!' + (i * 7 + n) % 90);
    ed->FText = text;
  }
  // Leaving page 100 moves its text from the memo into the model, so the checksum that follows
  // covers it.
  p->HandleParam(0, 42, 0x11);
  const uint64_t before = Checksum(*p);
  // Each cycle moves a 13 MB state both ways: forty show a lost or leaked state.
  const int cycles = RZ_SOAK ? (Sanitized() ? 100 : 1000) : 40;
  long mem0 = 0;
  int fd0 = 0;
  size_t bytes = 0;
  for (int i = 0; i < cycles; ++i) {
    TMemoryStateStream out;
    p->SaveLoadState(out, true);
    bytes = out.Data().size();
    TMemoryStateStream in(out.Data());
    // Each load goes back into the instance that was just saved, so text lost in one cycle stays
    // lost and shows in the final checksum.
    p->SaveLoadState(in, false);
    if (i == 9) {
      mem0 = ResidentKiB();
      fd0 = OpenDescriptors();
    }
  }
  const uint64_t after = Checksum(*p);
  long mem1 = ResidentKiB();
  int fd1 = OpenDescriptors();
  std::printf("save/load: %d cycles of %zu bytes, checksum %016llx -> %016llx, resident %ld KiB -> %ld KiB, "
              "descriptors %d -> %d\n",
              cycles, bytes, static_cast<unsigned long long>(before), static_cast<unsigned long long>(after), mem0,
              mem1, fd0, fd1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(p->ShownPage(), 42);
  EXPECT_EQ(fd1, fd0);
  if (!Sanitized()) {
    // One leaked copy of the 13 MB state is already more than this limit.
    EXPECT_LT(mem1 - mem0, 4096);
  }
  p->Object()->Table->DestroyPlugin(p->Object());
}

}  // namespace
}  // namespace rz
