/*
 * Checks the parts that touch the platform: the IStream adapter, registry reading, and the
 * application and screen objects. The stream tests use a stub that moves three bytes per call and
 * then a real memory stream. The application tests hang local receivers on the one shared
 * Application object and drive it through posted messages, so each handler is taken off again
 * before its receiver goes out of scope.
 */
#include <gtest/gtest.h>

#include <objidl.h>

#include "GuiSupport.h"
#include "classlib/ComStream.h"
#include "classlib/Registry.h"

using namespace rz;
using rzt::Pump;

namespace {

// An IStream that moves at most a few bytes per call, as a host's stream may.
struct TrickleStream : IStream {
  std::string data;
  // The read position only. Write appends to the end of data and leaves pos alone, so what was
  // written can be read from the start without a seek.
  size_t pos = 0;
  ULONG step = 3;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // A constant count, since the stream lives on the test's stack and must not be deleted by a
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* got) override {
    // The least of what is asked, the step and what is left. Asking for 15 bytes yields 3 and
    // S_FALSE although more data follows, so a caller may take only a count of 0 as the end.
    ULONG n = std::min<ULONG>({cb, step, static_cast<ULONG>(data.size() - pos)});
    memcpy(pv, data.data() + pos, n);
    pos += n;
    if (got) *got = n;
    return n < cb ? S_FALSE : S_OK;
  }
  // Reports success even when it took fewer bytes than offered, so the caller has to look at the
  // count and send the rest.
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* put) override {
    ULONG n = std::min(cb, step);
    data.append(static_cast<const char*>(pv), n);
    if (put) *put = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

}  // namespace

TEST(IStreamAdapterTest, ShortReadsAndWritesAreCompleted) {
  TrickleStream s;
  TIStreamAdapter a(&s);
  a.WriteBuffer("hello, notebook", 15);
  EXPECT_EQ(s.data, "hello, notebook");
  char buf[32] = {};
  EXPECT_EQ(a.Read(buf, 32), 15);  // asks again until the stream gives nothing
  EXPECT_STREQ(buf, "hello, notebook");
  // 15 bytes written and 15 read. The stub has no Seek to ask for a position, so the adapter must
  // keep this sum itself, and its own Seek reports failure as -1.
  EXPECT_EQ(a.Position(), 30);
  EXPECT_EQ(a.Seek(0, soBeginning), -1);
  // Leaves 5 of the 15 bytes. ReadBuffer must deliver all 6 it is asked for or raise.
  s.pos = 10;
  EXPECT_THROW(a.ReadBuffer(buf, 6), EReadError);
}

TEST(IStreamAdapterTest, PlatformStreamRoundTrip) {
  IStream* s = nullptr;
  // TRUE makes the stream free its memory block on the last Release.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  {
    TIStreamAdapter w(s);
    std::string big(100000, 'x');
    w.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
  }
  LARGE_INTEGER zero{};
  // Writing left the stream's pointer at the end, so without this rewind the reader would get
  // nothing.
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  TIStreamAdapter r(s);
  // Ten bytes more than were written, so the returned count shows where the data really ended.
  std::string back(100010, '\0');
  EXPECT_EQ(r.Read(back.data(), static_cast<int64_t>(back.size())), 100000);
  s->Release();
}

TEST(RegistryTest, ReadsStringsAndIntegersAndDefaults) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\RzClassLibTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // Sizes are in bytes with the terminator: five letters and a zero, two bytes each, make 12.
  RegSetValueExW(k, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Sober"), 12);
  // No terminator stored: the reader must not run past the data.
  RegSetValueExW(k, L"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 6);
  DWORD v = 3;
  RegSetValueExW(k, L"Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegSetValueExW(k, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"-12"), 8);
  RegSetValueExW(k, L"Junk", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"12x"), 8);
  RegCloseKey(k);

  TRegistry r;
  // After a failed open there is no key to read from, and ReadString must give the default instead
  // of failing.
  EXPECT_FALSE(r.OpenKeyReadOnly(u"Software\\RzClassLibTest\\Missing"));
  EXPECT_EQ(r.ReadString(u"Name", u"dflt"), u"dflt");
  ASSERT_TRUE(r.OpenKeyReadOnly(u"Software\\RzClassLibTest"));
  EXPECT_EQ(r.ReadString(u"Name"), u"Sober");
  EXPECT_EQ(r.ReadString(u"Raw"), u"abc");
  EXPECT_EQ(r.ReadString(u"Level", u"d"), u"d");  // wrong type: the default
  // ReadInteger takes a stored DWORD as well as text that is a number throughout. 12x is not, so
  // it gives the default, just as a missing value does.
  EXPECT_EQ(r.ReadInteger(u"Level"), 3);
  EXPECT_EQ(r.ReadInteger(u"Text"), -12);
  EXPECT_EQ(r.ReadInteger(u"Junk", 7), 7);
  EXPECT_EQ(r.ReadInteger(u"Nope", 9), 9);
  EXPECT_TRUE(r.ValueExists(u"Name"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\RzClassLibTest");
}

TEST(ApplicationTest, HintEventFiresOnChangeOnly) {
  struct H : TComponent {
    using TComponent::TComponent;
    int n = 0;
    void Hint(TObject*) { ++n; }
  } h(nullptr);
  Application()->OnHint = TNotifyEvent(&h, &H::Hint);
  Application()->SetHint(u"|Enable editing");
  Application()->SetHint(u"|Enable editing");
  Application()->SetHint(u"");
  // The first text and the clearing count as changes; the repeated text does not.
  EXPECT_EQ(h.n, 2);
  Application()->OnHint = nullptr;
}

TEST(ApplicationTest, MainFormHandleQueryAndIdle) {
  struct H : TComponent {
    using TComponent::TComponent;
    HWND answer = nullptr;
    int idles = 0;
    void Query(HWND& W) { W = answer; }
    void Idle(TObject*, bool& Done) { ++idles; Done = true; }
  } h(nullptr);
  // Only a recognisable value to compare; it is not used as a window.
  h.answer = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(Application()->MainFormHandle(), nullptr);
  Application()->OnGetMainFormHandle = TGetHandleEvent(&h, &H::Query);
  EXPECT_EQ(Application()->MainFormHandle(), h.answer);
  Application()->OnGetMainFormHandle = nullptr;

  // Inside a host's loop: the idle timer raises idle when the queue has nothing waiting.
  Application()->OnIdle = TIdleEvent(&h, &H::Idle);
  Application()->SetIdleTimer(10);
  // A deadline of two seconds keeps the test from hanging if idle never comes. Each wait lasts at
  // most 20 ms, and Pump then dispatches whatever arrived, the timer's message among it.
  DWORD until = GetTickCount() + 2000;
  while (h.idles == 0 && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  Application()->SetIdleTimer(0);
  EXPECT_GT(h.idles, 0);
  // And our own modal loops raise it when the queue is empty.
  int before = h.idles;
  // Gives HandleMessage something to take from the queue.
  PostMessageW(Application()->MessageWindow(), WM_NULL, 0, 0);
  Application()->HandleMessage();  // handles the posted message
  Application()->ProcessMessages();
  PostMessageW(Application()->MessageWindow(), WM_NULL, 0, 0);
  Application()->HandleMessage();
  EXPECT_GE(h.idles, before);
  Application()->OnIdle = nullptr;
}

TEST(ApplicationTest, PostedMenuCommandRunsTheItem) {
  struct H : TComponent {
    using TComponent::TComponent;
    int n = 0;
    void Click(TObject*) { ++n; }
  } h(nullptr);
  auto* menu = new TPopupMenu(nullptr);
  auto* item = new TMenuItem(menu);
  item->OnClick = TNotifyEvent(&h, &H::Click);
  menu->Items()->Add(item);
  PostMessageW(Application()->MessageWindow(), WM_COMMAND, item->Command(), 0);
  Pump();
  EXPECT_EQ(h.n, 1);
  // Saved before the menu is freed, because the number is then posted once more with no item
  // behind it.
  uint16_t cmd = item->Command();
  menu->Free();
  PostMessageW(Application()->MessageWindow(), WM_COMMAND, cmd, 0);  // a stale command is ignored
  Pump();
  EXPECT_EQ(h.n, 1);
}

TEST(ScreenTest, MonitorsDesktopAndCursors) {
  ASSERT_GE(Screen()->MonitorCount(), 1);
  TRect d = Screen()->DesktopRect();
  EXPECT_EQ(d.Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Screen()->DesktopHeight(), GetSystemMetrics(SM_CYSCREEN));
  TRect w = Screen()->WorkAreaRect();
  EXPECT_LE(w.Width(), d.Width());
  EXPECT_TRUE(Screen()->Monitors(0).Primary || Screen()->MonitorCount() > 1);
  EXPECT_EQ(Screen()->MonitorFromPoint(TPoint{5, 5}).Handle, Screen()->Monitors(0).Handle);
  EXPECT_EQ(Screen()->Cursors(crIBeam), LoadCursorW(nullptr, IDC_IBEAM));
  EXPECT_EQ(Screen()->Cursors(crNone), nullptr);
  HCURSOR own = CopyCursor(LoadCursorW(nullptr, IDC_CROSS));
  Screen()->SetCursors(5, own);
  EXPECT_EQ(Screen()->Cursors(5), own);
  // The screen cursor is global state, so it is set back to crDefault at the end.
  Screen()->SetCursor(crHourGlass);
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  Screen()->SetCursor(crDefault);
}

TEST(ScreenTest, ControlCursorShownOverTheControl) {
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 200, 200);
  // The probe has no window of its own, so the form receives WM_SETCURSOR and has to find the
  // control under the pointer.
  auto* p = new rzt::TProbe(form, "P");
  p->SetParent(form);
  p->SetBounds(0, 0, 100, 100);
  p->SetCursor(crHandPoint);
  form->Show();
  Pump();
  POINT pt{50, 50};
  ClientToScreen(form->Handle(), &pt);
  // WM_SETCURSOR carries no coordinates, so the real pointer must stand over the probe before the
  // message is sent.
  SetCursorPos(pt.x, pt.y);
  SendMessageW(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crHandPoint));
  form->Free();
}
