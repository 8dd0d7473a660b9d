// TarvelPlug_x64.dll loaded as a host loads it: by name, through its export, reading raw memory
// and saving through the system's own IStream implementations.
#include <gtest/gtest.h>
#include <objidl.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ProcessProbes_win32.h"
#include "plugin/ZP_Def.h"

namespace rz {
namespace {

using test::HeapInUse;
using test::NextHandle;

std::wstring DllPath() {
  std::string p = RZ_PLUGIN_DLL;
  if (p.size() > 1 && p[0] == '/') p = "Z:" + p;  // the build tree as Wine sees it
  return std::wstring(p.begin(), p.end());
}

struct THost {
  TTarvelPlugHost Host{};
  std::vector<int32_t> IDs;
  std::vector<std::pair<int32_t, int32_t>> Params;
  static TPlugPtr Dispatch(TTarvelPlugHost* H, TPlugPtr, int32_t ID, TPlugPtr, TPlugPtr) {
    reinterpret_cast<THost*>(H)->IDs.push_back(ID);
    return ID == hcHostText ? reinterpret_cast<TPlugPtr>("test host") : 0;
  }
  static void Param(TTarvelPlugHost* H, TPlugPtr, int32_t I, int32_t V) { reinterpret_cast<THost*>(H)->Params.emplace_back(I, V); }
  static void Hint(TTarvelPlugHost*, TPlugPtr, const char*) {}
  THost() {
    static const TTarvelPlugHostTable t = {&Dispatch, &Param, &Hint};
    Host.Table = &t;
  }
};

struct DllTest : ::testing::Test {
  HMODULE Dll = nullptr;
  TCreatePlugInstance Create = nullptr;
  THost Host;
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Dll = LoadLibraryW(DllPath().c_str());
    ASSERT_NE(Dll, nullptr);
    Create = reinterpret_cast<TCreatePlugInstance>(reinterpret_cast<void*>(GetProcAddress(Dll, kCreatePlugInstanceName)));
    ASSERT_NE(Create, nullptr);
  }
  void TearDown() override {
    if (Dll) FreeLibrary(Dll);
    CoUninitialize();
  }
};

std::vector<uint8_t> StreamBytes(IStream* S) {
  STATSTG st{};
  S->Stat(&st, STATFLAG_NONAME);
  std::vector<uint8_t> out(static_cast<size_t>(st.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  S->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!out.empty()) S->Read(out.data(), static_cast<ULONG>(out.size()), &got);
  out.resize(got);
  return out;
}

TEST_F(DllTest, ExportAndRawLayout) {
  TTarvelPlugObject* o = Create(&Host.Host, 0x55);
  ASSERT_NE(o, nullptr);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(o);
  TPlugPtr tag;
  std::memcpy(&tag, raw + 8, 8);
  EXPECT_EQ(tag, 0x55);
  const uint8_t* info;
  std::memcpy(&info, raw + 16, 8);
  int32_t v;
  std::memcpy(&v, info, 4);
  EXPECT_EQ(v, 1);
  const char* name;
  std::memcpy(&name, info + 4, 8);
  EXPECT_STREQ(name, "Tarvel ReziDuru 2");
  std::memcpy(&name, info + 12, 8);
  EXPECT_STREQ(name, "ReziDuru 2");
  std::memcpy(&v, info + 20, 4);
  EXPECT_EQ(v, 0x00400040);
  std::memcpy(&v, info + 24, 4);
  EXPECT_EQ(v, 1);
  TPlugPtr editor;
  std::memcpy(&editor, raw + 24, 8);
  EXPECT_EQ(editor, 0);
  EXPECT_EQ(Host.IDs, (std::vector<int32_t>{hcStartInstance, hcMainWindow, hcPathManager, hcHostText, hcInstanceReady}));
  // Slots 7..19 through the raw table pointer.
  void* const* table;
  std::memcpy(&table, raw, 8);
  for (int k = 7; k < 20; ++k) {
    auto f = reinterpret_cast<TPlugPtr (*)(TTarvelPlugObject*, TPlugPtr, TPlugPtr, TPlugPtr, TPlugPtr)>(table[k]);
    EXPECT_EQ(f(o, 1, 2, 3, 4), 0) << k;
  }
  o->Table->DestroyPlugin(o);
}

TEST_F(DllTest, EditorFormParentsIntoAHostWindowAndAnswersItsCommands) {
  TTarvelPlugObject* o = Create(&Host.Host, 1);
  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  o->Table->HostCommand(o, pcSetHostWindow, 0, reinterpret_cast<TPlugPtr>(host));
  HWND editor = reinterpret_cast<HWND>(o->EditorWindow);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetParent(editor), host);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_EQ(o->Table->HostCommand(o, pcBackColor, 0, 0), 0xD5D1CC);
  RECT limits{};
  o->Table->HostCommand(o, pcSizeLimits, reinterpret_cast<TPlugPtr>(&limits), 0);
  EXPECT_EQ(limits.left, 198);
  EXPECT_EQ(limits.top, 100);
  EXPECT_EQ(limits.right, 65536);
  // The preview: packed bottom-up 24-bit rows, the form's colour at the top-left.
  std::vector<uint8_t> px(100 * 80 * 3, 0);
  TPlugPreview rec{px.data(), 100, 80, 0, 0, 0};
  o->Table->HostCommand(o, pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec));
  EXPECT_EQ(rec.Width, 100);
  EXPECT_EQ(rec.Height, 80);
  const uint8_t* top = &px[79 * 300];
  EXPECT_EQ(top[0], 0xD5);  // blue byte of 0xD5D1CC
  EXPECT_EQ(top[1], 0xD1);
  EXPECT_EQ(top[2], 0xCC);
  // Typing reaches the page (the editor hands its focus to the memo); a click on the selector's
  // right arrow turns the page and tells the host.
  SetFocus(editor);
  HWND focus = GetFocus();
  ASSERT_TRUE(focus && IsChild(editor, focus)) << "the focus stays in a control of the editor";
  SendMessageW(focus, WM_CHAR, 'X', 0);
  RECT c;
  GetClientRect(editor, &c);
  POINT arrow{c.right - 23 - 8, c.bottom - 9};
  HWND bar = ChildWindowFromPoint(editor, arrow);
  ASSERT_TRUE(bar && bar != editor);
  MapWindowPoints(editor, bar, &arrow, 1);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(arrow.x, arrow.y));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(arrow.x, arrow.y));
  EXPECT_EQ(Host.Params, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
  EXPECT_EQ(o->Table->HandleParam(o, 0, 0, hpRead), 2);
  o->Table->HostCommand(o, pcSetHostWindow, 0, 0);
  EXPECT_FALSE(IsWindowVisible(editor));
  EXPECT_EQ(GetParent(editor), nullptr);
  // Page 1 kept the typed character.
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  o->Table->SaveLoadState(o, s, 1);
  std::vector<uint8_t> b = StreamBytes(s);
  s->Release();
  ASSERT_GE(b.size(), 13u + 198 + 2);
  EXPECT_EQ(b[12], 99) << "the welcome text plus one typed character";
  o->Table->DestroyPlugin(o);
  EXPECT_FALSE(IsWindow(editor));
  DestroyWindow(host);
}

TEST_F(DllTest, StateThroughBothSystemStreams) {
  TTarvelPlugObject* a = Create(&Host.Host, 1);
  a->Table->HandleParam(a, 0, 37, 0x11);
  IStream* hg = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &hg), S_OK);
  a->Table->SaveLoadState(a, hg, 1);
  std::vector<uint8_t> saved = StreamBytes(hg);
  hg->Release();
  ASSERT_EQ(saved.size(), 8 + 4 + 1 + 196 + 5u);
  // Reload through SHCreateMemStream (S_FALSE at the end) into a fresh instance.
  IStream* mem = SHCreateMemStream(saved.data(), static_cast<UINT>(saved.size()));
  ASSERT_NE(mem, nullptr);
  TTarvelPlugObject* b = Create(&Host.Host, 2);
  b->Table->HandleParam(b, 0, 5, 0x11);
  b->Table->SaveLoadState(b, mem, 0);
  mem->Release();
  EXPECT_EQ(b->Table->HandleParam(b, 0, 0, hpRead), 37);
  IStream* again = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &again);
  b->Table->SaveLoadState(b, again, 1);
  EXPECT_EQ(StreamBytes(again), saved);
  again->Release();
  a->Table->DestroyPlugin(a);
  b->Table->DestroyPlugin(b);
}

// A host that loads and unloads the library gets back what its statics made: the class
// information of every control and form class was kept (some 280 KB a load), and the multimedia
// library it imported left a dozen handles behind each time it went with it.
TEST(DllUnload, TheLibrarysStaticsGoWithIt) {
  auto cycle = [] {
    HMODULE m = LoadLibraryW(DllPath().c_str());
    ASSERT_NE(m, nullptr);
    FreeLibrary(m);
    ASSERT_EQ(GetModuleHandleW(DllPath().c_str()), nullptr) << "the library stays loaded";
  };
  for (int i = 0; i < 3; ++i) cycle();  // the loader's and the system libraries' first-use allocations
  ASSERT_FALSE(HasFatalFailure());
  const size_t before = HeapInUse();
  const uintptr_t handlesBefore = NextHandle();
  constexpr int kCycles = 8;
  for (int i = 0; i < kCycles && !HasFatalFailure(); ++i) cycle();
  const size_t after = HeapInUse();
  EXPECT_LT(after, before + 32 * 1024) << "before " << before << ", after " << after << " over " << kCycles
                                        << " cycles";
  // Two a cycle remain: the statically linked threads library's record of this thread, made by
  // the first guarded static of each load (the font cache library has none; this one has many).
  const uintptr_t grown = (NextHandle() - handlesBefore) / 4;
  EXPECT_LE(grown, 2u * kCycles + 1) << grown << " handles over " << kCycles << " cycles";
}

}  // namespace
}  // namespace rz
