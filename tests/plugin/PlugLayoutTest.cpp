// The binary interface as a host sees it: raw bytes of the description record and of the
// object header, and every table slot called through the table.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeHost.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

// Copies the bytes out instead of casting the address, because the description record has pointers
// at offsets 4 and 12, where a direct read through a pointer type would be misaligned.
template <typename T>
T At(const void* Base, size_t Offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(Base) + Offset, sizeof v);
  return v;
}

// The caller has to end the instance with DestroyPlugin through the table.
TTarvelPlugObject* NewNotebook(test::TFakeHost& H, TPlugPtr Tag = 77) { return (new TTestPlug(Tag, &H.Host))->Object(); }

TEST(PlugLayout, DescriptionRecordByteForByte) {
  test::TFakeHost host;
  TTarvelPlugObject* o = NewNotebook(host);
  const void* info = At<const void*>(o, 16);
  // Further reads go through this pointer, so the test stops here if it is wrong.
  ASSERT_EQ(info, &NotebookInfo);
  EXPECT_EQ(At<int32_t>(info, 0), 1);
  EXPECT_STREQ(At<const char*>(info, 4), "Tarvel ReziDuru 2");
  // The second name follows the first after exactly 8 bytes and the first starts right after a
  // 4-byte number, so the record is packed: natural alignment would move the first pointer to
  // offset 8.
  EXPECT_STREQ(At<const char*>(info, 12), "ReziDuru 2");
  EXPECT_EQ(At<int32_t>(info, 20), 0x00400040);
  EXPECT_EQ(At<int32_t>(info, 24), 1);
  for (size_t off = 28; off < 160; ++off) EXPECT_EQ(At<uint8_t>(info, off), 0) << "offset " << off;
  o->Table->DestroyPlugin(o);
}

TEST(PlugLayout, ObjectHeaderFields) {
  test::TFakeHost host;
  TTarvelPlugObject* o = NewNotebook(host, 0x7A7A);
  EXPECT_EQ(At<const void*>(o, 0), o->Table);
  EXPECT_EQ(At<TPlugPtr>(o, 8), 0x7A7A);
  EXPECT_EQ(At<TPlugPtr>(o, 24), 0) << "no editor window before host command 0";
  for (size_t off = 32; off < 168; ++off) ASSERT_EQ(At<uint8_t>(o, off), 0) << "reserved byte " << off;
  o->Table->HostCommand(o, pcSetHostWindow, 0, 0x4444);
  auto* plug = static_cast<TTestPlug*>(TTarvelPlug::FromObject(o));
  EXPECT_EQ(At<TPlugPtr>(o, 24), plug->Editor()->FormHandle());
  // The reserved bytes are checked again because the command has just written to the header, at
  // offset 24 right before them.
  for (size_t off = 32; off < 168; ++off) ASSERT_EQ(At<uint8_t>(o, off), 0) << "reserved byte " << off;
  o->Table->DestroyPlugin(o);
}

TEST(PlugLayout, FurtherSlotsAnswerZeroWithAnyArguments) {
  test::TFakeHost host;
  TTarvelPlugObject* o = NewNotebook(host);
  // These thirteen entries come after the seven named slots, so the message numbers them 7 to 19.
  for (int k = 0; k < 13; ++k) EXPECT_EQ(o->Table->Further[k](o, -1, 12345, 0, INTPTR_MAX), 0) << "slot " << 7 + k;
  EXPECT_EQ(o->Table->HostCommand(o, 999, 1, 2), 0);
  EXPECT_EQ(o->Table->HandleEvent(o, 3, 4), 0);
  o->Table->Reserved2(o);
  // A final read still gives page 1, so none of the calls above changed the parameter.
  EXPECT_EQ(o->Table->HandleParam(o, 0, 0, hpRead), 1);
  o->Table->DestroyPlugin(o);
}

// This object has a valid table but no plug-in behind it. Each slot has to notice that before
// using instance data: HandleParam returns its value, GetValueText leaves the buffer alone, and
// DestroyPlugin must not free what lives on the stack here.
TEST(PlugLayout, SlotsOnAForeignObjectDoNothing) {
  TTarvelPlugObject fake{};
  fake.Table = &BaseTarvelPlugTable();
  const TTarvelPlugTable& t = BaseTarvelPlugTable();
  EXPECT_EQ(t.HostCommand(&fake, 33, 0, 0), 0);
  EXPECT_EQ(t.HandleParam(&fake, 0, 9, hpStore), 9);
  char buf[8] = "xxxxxxx";
  t.GetValueText(&fake, 0, 0, 0, buf);
  EXPECT_STREQ(buf, "xxxxxxx");
  t.DestroyPlugin(&fake);
  t.DestroyPlugin(nullptr);
  EXPECT_EQ(t.HostCommand(nullptr, 0, 0, 0), 0);
}

TEST(PlugLayout, FrameworkSlotsThroughTheTable) {
  test::TFakeHost host;
  TTarvelPlugObject* o = NewNotebook(host, 5);
  char16_t folder[64];
  size_t n = o->Table->GetDataFolderName(o, folder, 64);
  EXPECT_EQ(std::u16string(folder, n), u"Tarvel ReziDuru 2\\");
  // Room for four units holds "Tar" and the terminator, and the result counts the three without
  // it.
  EXPECT_EQ(o->Table->GetDataFolderName(o, folder, 4), 3u) << "clipped to the buffer";
  EXPECT_EQ(std::u16string(folder), u"Tar");
  o->Table->ShowHintText(o, u"Hello \u00e9");
  ASSERT_EQ(host.Hints.size(), 1u);
  EXPECT_EQ(host.Hints[0], std::make_pair(TPlugPtr{5}, std::string("Hello \xC3\xA9")));
  o->Table->EditorTick(o);
  o->Table->DestroyPlugin(o);
}

}  // namespace
}  // namespace rz
