// The script runner: each command acts on the host or on an instance's editor window and is
// followed by a pump of the message queue, so the plug-in reacts before the next line.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/Host_win32.h"
#include "host/Png.h"
#include "host/Script.h"
#include "host/StateView.h"
#include "libs/fontcache/QuickFontCache.h"
#include "platform/Strings.h"

namespace rz {

using fontcache::IQFAnimClock;
using fontcache::TAcquireSharedAnimTimer;

namespace {

// Holds the state of one script run and carries out its commands. Run returns false with the
// reason in Error; a reason that starts with FAIL means an expectation was not met, anything else
// that the script could not be carried out, and RunScript turns the two into different exit codes.
struct TRunner {
  TRunner(THost& H, FILE* O) : Host(H), Out(O) {}
  THost& Host;
  // May be null, in which case output goes to stdout alone. The runner writes to it but does not
  // close it.
  FILE* Out;
  std::vector<TScriptLine> Lines;
  // One checksum for the whole run, not one per instance, so a mark taken on one instance can be
  // compared with the pages of another.
  uint64_t MarkSum = 0;
  bool HaveMark = false;
  THostStats MarkStats;
  bool HaveStats = false;
  // Files held open by the lock command, keyed by the path as the script wrote it, so unlock must
  // spell it the same way.
  std::map<std::wstring, HANDLE> Locks;
  std::string Error;
  ~TRunner() {
    // A script that stops between lock and unlock would otherwise keep its files blocked for as
    // long as the process runs.
    for (auto& [path, h] : Locks) CloseHandle(h);
  }

  void Print(const std::string& S) {
    std::string line = S + "\n";
    fputs(line.c_str(), stdout);
    // Flushed line by line, so the output is complete up to the last command even if the process
    // ends abruptly.
    fflush(stdout);
    if (Out) {
      fputs(line.c_str(), Out);
      fflush(Out);
    }
  }

  static bool Int(const std::string& S, long long& V) {
    if (S.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. The end pointer must reach the
    // terminator, so "12x" is refused, though V then already holds 12. A number beyond the range
    // is clamped by strtoll, not refused.
    V = std::strtoll(S.c_str(), &end, 0);
    return end && *end == 0;
  }

  // N counts all the words after the command, including the instance number where there is one.
  bool Need(const TScriptLine& L, size_t N) {
    if (L.Args.size() >= N) return true;
    Error = L.Command + " needs " + std::to_string(N) + " argument(s)";
    return false;
  }
  // K counts from 0 while the message counts from 1. A missing argument and one that is not a
  // number give the same message.
  bool Arg(const TScriptLine& L, size_t K, long long& V) {
    if (K < L.Args.size() && Int(L.Args[K], V)) return true;
    Error = L.Command + ": argument " + std::to_string(K + 1) + " must be a number";
    return false;
  }
  THostInstance* Inst(const TScriptLine& L) {
    long long n = 0;
    if (!Arg(L, 0, n)) return nullptr;
    THostInstance* i = Host.Instance(static_cast<int>(n));
    if (!i) Error = "no instance " + std::to_string(n);
    return i;
  }
  // Null while the plug-in has no editor window, so callers test the result before using it.
  static HWND Editor(THostInstance* I) { return I && I->Plug ? reinterpret_cast<HWND>(I->Plug->EditorWindow) : nullptr; }

  static std::string Escape(const std::u16string& T) { return EscapeForPrint(T); }

  // The window that gets a key: the editor's focused window, else the editor.
  static HWND KeyTarget(HWND Ed) {
    HWND f = GetFocus();
    // GetFocus reports only windows of the calling thread's queue, so it is null when another
    // program has the focus; the editor is then given it below.
    if (f && (f == Ed || IsChild(Ed, f))) return f;
    SetFocus(Ed);
    // The editor hands its focus on to the control that takes the keys.
    f = GetFocus();
    return f && IsChild(Ed, f) ? f : Ed;
  }

  // Moves the pointer to (X, Y) of the editor; returns the window there with the point in it.
  static HWND MouseTarget(HWND Ed, int X, int Y, POINT& Client, POINT& Screen) {
    // The pointer can only be over the part of the editor a person sees: its window comes up
    // first when another one covers it.
    HWND top = GetAncestor(Ed, GA_ROOT);
    if (top) SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Screen = POINT{X, Y};
    ClientToScreen(Ed, &Screen);
    SetCursorPos(Screen.x, Screen.y);
    HWND t = WindowFromPoint(Screen);
    // If the point is outside the editor or still covered by a foreign window, the editor itself
    // gets the messages, so input never goes to another program.
    if (!t || !(t == Ed || IsChild(Ed, t))) t = Ed;
    // The point is converted for the window that was hit, not for the editor. With a child at
    // (100, 50) in the editor, the editor point (120, 60) becomes (20, 10).
    Client = Screen;
    ScreenToClient(t, &Client);
    return t;
  }

  // "ctrl+shift+n": the key and its modifiers.
  static UINT KeyCode(const std::string& Name, std::vector<UINT>& Mods) {
    std::string n = Name;
    static const std::pair<const char*, UINT> mods[] = {{"ctrl+", VK_CONTROL}, {"shift+", VK_SHIFT}, {"alt+", VK_MENU}};
    // Passes repeat until one strips nothing, so prefixes may come in any order. For
    // "shift+ctrl+n" the first pass takes shift, the second ctrl, and "n" is left for the plain
    // lookup. Matching is case-sensitive.
    for (bool more = true; more;) {
      more = false;
      for (auto& [prefix, vk] : mods) {
        size_t len = std::strlen(prefix);
        // The strict comparison leaves at least one character for the key, so "ctrl+" alone is not
        // stripped and ends as an unknown key.
        if (n.size() > len && n.compare(0, len, prefix) == 0) {
          Mods.push_back(vk);
          n.erase(0, len);
          more = true;
        }
      }
    }
    return KeyCode(n);
  }

  // Key presses posted to T as the keyboard would deliver them, with the modifiers held in the
  // thread's key state meanwhile (accelerators and character translation read it).
  void PressKey(HWND T, UINT Vk, const std::vector<UINT>& Mods, long long Count) {
    BYTE saved[256] = {}, held[256] = {};
    GetKeyboardState(saved);
    std::memcpy(held, saved, sizeof held);
    // The high bit of an entry marks the key as down. Only the copy is changed; the saved state is
    // put back at the end.
    for (UINT m : Mods) held[m] |= 0x80;
    if (!Mods.empty()) SetKeyboardState(held);
    auto post = [&](UINT Msg, UINT K, bool Up) {
      UINT scan = MapVirtualKeyW(K, MAPVK_VK_TO_VSC);
      // The low word is the repeat count, the scan code starts at bit 16, and a release also sets
      // bits 30 and 31 for "was down" and "going up". Scan code 0x1C gives 0x001C0001 for the
      // press and 0xC01C0001 for the release.
      PostMessageW(T, Msg, K, 1 | (scan << 16) | (Up ? (1u << 30) | (1u << 31) : 0));
    };
    // With Alt among the modifiers Windows reports keys as system keys, which is what menus and
    // accelerators with Alt listen for, so every message of the sequence changes kind.
    bool alt = std::find(Mods.begin(), Mods.end(), static_cast<UINT>(VK_MENU)) != Mods.end();
    for (UINT m : Mods) post(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, m, false);
    for (long long k = 0; k < Count; ++k) {
      post(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Vk, false);
      post(alt ? WM_SYSKEYUP : WM_KEYUP, Vk, true);
      // Each press is handled before the next is posted, so a key that changes the window's state
      // has done so when its repetition arrives.
      Host.Pump(0);
    }
    for (auto m = Mods.rbegin(); m != Mods.rend(); ++m) post(alt ? WM_SYSKEYUP : WM_KEYUP, *m, true);
    // The releases must be handled while the modifier state is still set, so this pump has to come
    // before the state is restored.
    Host.Pump(0);
    if (!Mods.empty()) SetKeyboardState(saved);
  }

  static UINT KeyCode(const std::string& N) {
    static const std::pair<const char*, UINT> names[] = {
        {"left", VK_LEFT},   {"right", VK_RIGHT},  {"up", VK_UP},         {"down", VK_DOWN},   {"home", VK_HOME},
        {"end", VK_END},     {"return", VK_RETURN}, {"enter", VK_RETURN}, {"back", VK_BACK},   {"backspace", VK_BACK},
        {"delete", VK_DELETE}, {"tab", VK_TAB},    {"escape", VK_ESCAPE}, {"pgup", VK_PRIOR},  {"pgdn", VK_NEXT},
        {"space", VK_SPACE}};
    for (auto& [name, vk] : names)
      if (N == name) return vk;
    // The virtual key code of a letter or digit equals its upper-case ASCII code: "a" gives 0x41
    // and "7" gives 0x37. A single digit is therefore the digit key, never a raw code.
    if (N.size() == 1 && std::isalnum(static_cast<unsigned char>(N[0])))
      return static_cast<UINT>(std::toupper(static_cast<unsigned char>(N[0])));
    long long v = 0;
    // Raw codes need two or more characters, such as "0x70" for F1. The result 0 means an unknown
    // key, and callers report it.
    return Int(N, v) && v > 0 && v < 256 ? static_cast<UINT>(v) : 0;
  }

  // Reads an instance's pages by having its state saved and decoding the bytes, so the page
  // commands work whether or not an editor is shown.
  TStateView View(THostInstance* I) {
    std::vector<uint8_t> state;
    Host.SaveState(I, state);
    return ViewNotebookState(state);
  }

  struct TClockCount {
    int Subscribers = -1;  // -1: the font cache library (which owns the clock) is not loaded
    int AtRest = 0;
  };
  // The plug-in keeps two kinds of standing subscriptions while editors are shown: its hint
  // tracker (one for all editors) and each shown editor's tick. Everything above that is
  // motion: a fade, a glide, a blinking caret.
  TClockCount ClockCount() {
    TClockCount n;
    for (auto& i : Host.Instances())
      if (i->EditorShown) ++n.AtRest;
    // The extra one is the shared hint tracker, there only while some editor is shown: two shown
    // editors give 3, none gives 0.
    if (n.AtRest) ++n.AtRest;
    // Finds the library only if it is already loaded and takes no reference, so counting does not
    // itself bring a clock into the process.
    HMODULE lib = GetModuleHandleW(L"QuickFontCache_x64.dll");
    auto acquire = lib ? reinterpret_cast<TAcquireSharedAnimTimer>(
                             reinterpret_cast<void*>(GetProcAddress(lib, "AcquireSharedAnimTimer")))
                       : nullptr;
    if (IQFAnimClock* clock = acquire ? acquire() : nullptr) {
      n.Subscribers = clock->SubscriberCount();
      // The acquired clock carries a reference that has to be given back, or each poll by Settle
      // would leave one behind.
      clock->Release();
    }
    return n;
  }
  // Pumps until the clock holds only the standing subscriptions or Limit ms have passed.
  TClockCount Settle(DWORD Limit) {
    const ULONGLONG end = GetTickCount64() + Limit;
    for (;;) {
      TClockCount n = ClockCount();
      // Without the library the count is -1, which is never above AtRest, so the wait ends at once
      // and the caller has to look for the negative count.
      if (n.Subscribers <= n.AtRest || GetTickCount64() >= end) return n;
      // Slices of at most 10 ms let the end of a motion be noticed soon while its messages keep
      // being handled.
      Host.Pump(std::min<DWORD>(10, static_cast<DWORD>(end - GetTickCount64())));
    }
  }

  // The prefix is what RunScript looks for to tell a failed expectation from a script error, so it
  // must stay at the start of the text.
  bool Fail(const std::string& Why) {
    Error = "FAIL " + Why;
    return false;
  }

  // One command; false stops the script with Error.
  bool Run(const TScriptLine& L) {
    const std::string& c = L.Command;
    // Commands are tried in three groups: those for the host as a whole, those whose first
    // argument is an instance, and input that also needs a visible editor. A new command belongs
    // in the group whose checks it relies on, since the checks stand between the groups.
    long long a = 0, b = 0, x2 = 0, y2 = 0;
    if (c == "echo") {
      std::string s;
      for (auto& w : L.Args) s += (s.empty() ? "" : " ") + w;
      Print(s);
      return true;
    }
    if (c == "new") {
      long long n = 1;
      if (!L.Args.empty() && !Arg(L, 0, n)) return false;
      // Stops at the first instance that cannot be made; the ones added before it stay.
      for (long long k = 0; k < n; ++k)
        if (!Host.AddInstance(Error)) return false;
      return true;
    }
    if (c == "pump") {
      long long ms = 0;
      if (!L.Args.empty() && !Arg(L, 0, ms)) return false;
      Host.Pump(static_cast<DWORD>(std::max(0ll, ms)));
      return true;
    }
    if (c == "clock") {
      TClockCount n = ClockCount();
      Print("clock " + std::to_string(n.Subscribers) + " subscriber(s), " + std::to_string(n.AtRest) + " at rest");
      return true;
    }
    if (c == "settle" || c == "expect-settle-fails") {
      // Motion runs on the plug-in's animation clock: wait until only its standing subscribers
      // are left, bounded so that a motion that never ends fails here, not in a later picture.
      long long limit = 30000;
      if (!L.Args.empty() && !Arg(L, 0, limit)) return false;
      // The wait is held between 0 and 600000 ms, ten minutes, so a mistyped limit cannot block a
      // run for longer. A limit of 0 looks at the clock once.
      TClockCount n = Settle(static_cast<DWORD>(std::clamp(limit, 0ll, 600000ll)));
      std::string counts = std::to_string(n.Subscribers) + " subscriber(s) on the clock, " +
                           std::to_string(n.AtRest) + " at rest";
      if (c == "expect-settle-fails") {
        if (n.Subscribers <= n.AtRest) return Fail("the editor came to rest (" + counts + ")");
        Print("still moving after " + std::to_string(limit) + " ms: " + counts);
        return true;
      }
      // Checked before the comparison because a missing clock also ends the wait at once and would
      // otherwise pass as an editor at rest.
      if (n.Subscribers < 0) return Fail("no animation clock in the process");
      if (n.Subscribers > n.AtRest)
        return Fail("the editor did not come to rest in " + std::to_string(limit) + " ms: " + counts);
      return true;
    }
    if (c == "save" || c == "load" || c == "expect-load-fails") {
      if (!Need(L, 1)) return false;
      std::wstring path = Wide(L.Args[0]);
      if (c == "save") return Host.SaveProject(path, Error);
      // Kept apart from Error because a refusal may be the wanted outcome here; it is then printed
      // and can be compared with the second word.
      std::string err;
      bool ok = Host.LoadProject(path, err);
      if (c == "load") {
        Error = err;
        return ok;
      }
      if (ok) return Fail("loading " + L.Args[0] + " succeeded");
      Print("load refused: " + err);
      if (L.Args.size() > 1 && err != L.Args[1]) return Fail("the message is \"" + err + "\"");
      return true;
    }
    if (c == "expect-save-fails") {
      // With a second word, the message must be exactly that.
      if (!Need(L, 1)) return false;
      std::string err;
      if (Host.SaveProject(Wide(L.Args[0]), err)) return Fail("saving " + L.Args[0] + " succeeded");
      Print("save refused: " + err);
      if (L.Args.size() > 1 && err != L.Args[1]) return Fail("the message is \"" + err + "\"");
      return true;
    }
    if (c == "menu") {
      // The main window's menu (and what its accelerators send).
      if (!Need(L, 1)) return false;
      static const std::pair<const char*, UINT> items[] = {
          {"new", hmNew},   {"open", hmOpen},     {"save", hmSave}, {"save-as", hmSaveAs}, {"exit", hmExit},
          {"add", hmAdd},   {"remove", hmRemove}, {"show", hmShow}, {"hide", hmHide}};
      UINT id = 0;
      for (auto& [name, item] : items)
        if (L.Args[0] == name) id = item;
      if (!id) return Fail("no menu item " + L.Args[0]);
      if (!Host.MainWindow()) return Fail("the host's window is closed");
      // SendMessageW returns only when the host has handled the command, including questions asked
      // on the way, so their answers must have been queued by answer commands before this line.
      SendMessageW(Host.MainWindow(), WM_COMMAND, id, 0);
      return true;
    }
    if (c == "select") {
      // A row of the host's instance list (0: none).
      if (!Arg(L, 0, a)) return false;
      if (!Host.ListWindow()) return Fail("the host's window is closed");
      if (a < 0 || a > static_cast<long long>(Host.Instances().size())) return Fail("no row " + L.Args[0]);
      // Script rows count from 1 and the list box from 0, so row 1 becomes index 0 and row 0
      // becomes -1, which clears the selection. LB_SETCURSEL sends no selection-change
      // notification to the parent.
      SendMessageW(Host.ListWindow(), LB_SETCURSEL, static_cast<WPARAM>(a - 1), 0);
      return true;
    }
    if (c == "key-host") {
      // A key typed into the host's own window (its instance list).
      if (!Need(L, 1)) return false;
      std::vector<UINT> mods;
      UINT vk = KeyCode(L.Args[0], mods);
      if (!vk) return Fail("unknown key " + L.Args[0]);
      if (!Host.ListWindow()) return Fail("the host's window is closed");
      PressKey(Host.ListWindow(), vk, mods, 1);
      return true;
    }
    if (c == "answer") {
      // The answer to the next question, or (answer file F) the next file dialog's choice.
      if (!Need(L, 1)) return false;
      if (L.Args[0] == "file") {
        if (!Need(L, 2)) return false;
        Host.Scripted.Files.push_back(Wide(L.Args[1]));
        return true;
      }
      int answer = L.Args[0] == "yes" ? IDYES : L.Args[0] == "no" ? IDNO : L.Args[0] == "cancel" ? IDCANCEL : 0;
      if (!answer) return Fail("answer yes, no, cancel or file F");
      Host.Scripted.Answers.push_back(answer);
      return true;
    }
    if (c == "expect-asked") {
      // Questions since the last expect-asked; every answer given must have been used.
      if (!Arg(L, 0, a)) return false;
      int asked = Host.Scripted.Asked;
      Host.Scripted.Asked = 0;
      if (asked != a) return Fail(std::to_string(asked) + " question(s) asked, expected " + L.Args[0]);
      if (!Host.Scripted.Answers.empty() || !Host.Scripted.Files.empty()) return Fail("answers left unused");
      return true;
    }
    if (c == "expect-told") {
      if (!Need(L, 1)) return false;
      std::string told = Host.Scripted.LastTold;
      // The message is used up by the check, so the next expect-told sees only what was told
      // since. An empty argument checks that nothing was.
      Host.Scripted.LastTold.clear();
      if (told != L.Args[0]) return Fail("the last message is \"" + told + "\"");
      return true;
    }
    if (c == "expect-end-session") {
      // The system asks whether the session may end (log-off, shutdown).
      if (!Need(L, 1)) return false;
      if (!Host.MainWindow()) return Fail("the host's window is closed");
      // Only the question is sent, without the WM_ENDSESSION that would follow from the system, so
      // the script can go on afterwards. A non-zero reply means the session may end.
      bool allowed = SendMessageW(Host.MainWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != 0;
      if ((allowed ? "allowed" : "refused") != L.Args[0])
        return Fail(std::string("ending the session was ") + (allowed ? "allowed" : "refused"));
      return true;
    }
    if (c == "expect-closed" || c == "expect-open") {
      // Both sides are truth values: "the window is gone" must equal "closed was expected", which
      // serves both commands with one test.
      if ((Host.MainWindow() == nullptr) != (c == "expect-closed"))
        return Fail(std::string("the host's window is ") + (Host.MainWindow() ? "open" : "closed"));
      return true;
    }
    if (c == "plugin-refuses-after") {
      // The plug-in makes N more instances, then refuses (-1: never).
      if (!Arg(L, 0, a)) return false;
      // Everything below -1 becomes -1, the value for no refusal; 0 refuses the very next
      // instance.
      Host.Scripted.RefuseInstancesAfter = static_cast<int>(std::max(-1ll, a));
      return true;
    }
    if (c == "limit-state") {
      // A state stream is full after N bytes (-1: no limit), as when memory runs out.
      if (!Arg(L, 0, a)) return false;
      Host.Scripted.StateLimit = std::max(-1ll, a);
      return true;
    }
    if (c == "project") {
      Print("project " + (Host.ProjectPath().empty() ? std::string("(none)") : Narrow(Host.ProjectPath())) +
            (Host.Unsaved() ? ", changed" : ", saved"));
      return true;
    }
    if (c == "expect-project") {
      // The open project's path ("" for none).
      if (!Need(L, 1)) return false;
      if (Narrow(Host.ProjectPath()) != L.Args[0]) return Fail("the project is \"" + Narrow(Host.ProjectPath()) + "\"");
      return true;
    }
    if (c == "write") {
      // A file with the given text, as a crash or another program might leave one.
      if (!Need(L, 2)) return false;
      // The bytes of the argument are written as they are, with no line end added.
      return WriteFileAtomic(Wide(L.Args[0]), std::vector<uint8_t>(L.Args[1].begin(), L.Args[1].end()), Error);
    }
    if (c == "lock" || c == "unlock") {
      // Holds the file open without sharing, as another program might, so it cannot be replaced.
      if (!Need(L, 1)) return false;
      std::wstring path = Wide(L.Args[0]);
      if (c == "unlock") {
        // Unlocking a path that is not locked counts as success, so a script can release a file
        // without knowing whether it is held.
        auto it = Locks.find(path);
        if (it != Locks.end()) {
          CloseHandle(it->second);
          Locks.erase(it);
        }
        return true;
      }
      // Share mode 0 denies other opens for reading, writing or deleting until the handle is
      // closed. OPEN_EXISTING means the file must already be there.
      HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return Fail("cannot lock " + L.Args[0]);
      // A second lock of the same file has already failed at CreateFileW because of the first, so
      // no open handle is overwritten here.
      Locks[path] = h;
      return true;
    }
    if (c == "expect-missing") {
      if (!Need(L, 1)) return false;
      if (GetFileAttributesW(Wide(L.Args[0]).c_str()) != INVALID_FILE_ATTRIBUTES) return Fail(L.Args[0] + " exists");
      return true;
    }
    if (c == "damage" || c == "truncate") {
      // Test helpers for project files: flip the byte at an offset, or cut the file.
      if (!Need(L, 2) || !Arg(L, 1, a)) return false;
      std::vector<uint8_t> bytes;
      std::wstring path = Wide(L.Args[0]);
      if (!ReadWholeFile(path, bytes, Error)) return false;
      if (a < 0 || static_cast<size_t>(a) > bytes.size()) return Fail("offset outside the file");
      // The exclusive or changes the byte whatever its value, and repeating it restores the old
      // one: 0x41 becomes 0x1B, then 0x41 again.
      if (c == "damage" && static_cast<size_t>(a) < bytes.size()) bytes[static_cast<size_t>(a)] ^= 0x5A;
      if (c == "truncate") bytes.resize(static_cast<size_t>(a));
      return WriteFileAtomic(path, bytes, Error);
    }
    if (c == "instances") {
      Print("instances " + std::to_string(Host.Instances().size()));
      return true;
    }
    if (c == "expect-instances") {
      if (!Arg(L, 0, a)) return false;
      if (Host.Instances().size() != static_cast<size_t>(a))
        return Fail("expected " + std::to_string(a) + " instances, have " + std::to_string(Host.Instances().size()));
      return true;
    }
    if (c == "expect-shared-folder") {
      // The host records its folder for the plug-in's library locator, like an installation.
      wchar_t value[MAX_PATH] = {};
      DWORD size = sizeof value;
      if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Corvana\\Shared\\Paths", L"Shared DLLs", RRF_RT_REG_SZ, nullptr,
                       value, &size) != ERROR_SUCCESS)
        return Fail("no \"Shared DLLs\" value");
      // Recorded once, by whichever host ran first in this profile: it must name a real folder.
      Print("shared folder " + Narrow(value));
      DWORD attr = GetFileAttributesW(value);
      if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
        return Fail("\"Shared DLLs\" names no folder");
      return true;
    }
    if (c == "idle") {
      Print("idle " + std::to_string(Host.IdleCount()));
      return true;
    }
    if (c == "expect-idle") {
      if (Host.IdleCount() == 0) return Fail("no idle notification arrived");
      return true;
    }
    if (c == "stats" || c == "mark-stats") {
      THostStats s = Host.Stats();
      if (c == "mark-stats") {
        // The baseline for expect-flat; a later mark-stats replaces it. The figures are printed as
        // well, as for stats.
        MarkStats = s;
        HaveStats = true;
      }
      Print("stats private " + std::to_string(s.PrivateBytes / 1024) + " KiB, working set " +
            std::to_string(s.WorkingSet / 1024) + " KiB, handles " + std::to_string(s.Handles) + ", gdi " +
            std::to_string(s.GdiObjects) + ", user " + std::to_string(s.UserObjects) + ", windows " +
            std::to_string(s.Windows) + ", next handle " + std::to_string(s.NextHandle));
      return true;
    }
    if (c == "expect-flat") {
      if (!Need(L, 2) || !Arg(L, 0, a) || !Arg(L, 1, b)) return false;
      if (!HaveStats) return Fail("mark-stats first");
      THostStats s = Host.Stats();
      // Widened to signed before subtracting, so memory that shrank gives a negative growth and
      // not a huge one. The division drops fractions: 1500 bytes more count as 1 KiB.
      long long mem = (static_cast<long long>(s.PrivateBytes) - static_cast<long long>(MarkStats.PrivateBytes)) / 1024;
      long long handles = static_cast<long long>(s.Handles) - MarkStats.Handles;
      long long gdi = static_cast<long long>(s.GdiObjects) - MarkStats.GdiObjects;
      long long wins = static_cast<long long>(s.Windows) - MarkStats.Windows;
      // Windows handle values go up in steps of four, so a rise of 40 in the next value counts as
      // ten handles.
      long long next = (static_cast<long long>(s.NextHandle) - MarkStats.NextHandle) / 4;
      // The larger of the two figures is judged, so a leak that shows in only one of them is still
      // seen.
      handles = std::max(handles, next);
      Print("growth private " + std::to_string(mem) + " KiB, handles " + std::to_string(handles) + ", gdi " +
            std::to_string(gdi) + ", windows " + std::to_string(wins));
      // The first limit is in KiB and the second is a count applied to handles, GDI objects and
      // windows separately. Growth equal to a limit passes.
      if (mem > a) return Fail("private memory grew by " + std::to_string(mem) + " KiB");
      if (handles > b || gdi > b || wins > b) return Fail("handles, GDI objects or windows grew");
      return true;
    }

    // Everything else names an instance first.
    THostInstance* I = Inst(L);
    if (!I) return false;
    // May be null from here on. Commands on state and parameters work without an editor; those
    // that need its window test it themselves until the common check before the input commands.
    HWND ed = Editor(I);
    if (c == "destroy") {
      Host.RemoveInstance(I);
      return true;
    }
    if (c == "move") {
      // The plug-in window's top-left corner, in screen coordinates.
      if (!Arg(L, 1, a) || !Arg(L, 2, b)) return false;
      SetWindowPos(I->Window, nullptr, static_cast<int>(a), static_cast<int>(b), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    }
    if (c == "expect-window") {
      if (!Arg(L, 1, a) || !Arg(L, 2, b)) return false;
      RECT r{};
      GetWindowRect(I->Window, &r);
      if (r.left != a || r.top != b)
        return Fail("window " + std::to_string(I->Number) + " is at " + std::to_string(r.left) + ", " + std::to_string(r.top));
      return true;
    }
    if (c == "show" || c == "hide") {
      Host.ShowEditor(I, c == "show");
      return true;
    }
    if (c == "set" || c == "setfrac" || c == "showpage" || c == "param") {
      if (!Arg(L, 1, a)) return false;
      int32_t flags = c == "set" ? (hpStore | hpShow) : c == "setfrac" ? (hpStore | hpShow | hpFraction) : hpShow;
      if (c == "param" && !Arg(L, 2, b)) return false;
      // The third argument replaces the flags altogether, so a script can try combinations that
      // the named commands do not offer.
      if (c == "param") flags = static_cast<int32_t>(b);
      int32_t r = Host.Param(I, static_cast<int32_t>(a), flags);
      if (c == "param") Print("param " + std::to_string(I->Number) + " -> " + std::to_string(r));
      return true;
    }
    if (c == "get") {
      Print("instance " + std::to_string(I->Number) + ": page " + std::to_string(Host.Param(I, 0, hpRead)));
      return true;
    }
    if (c == "expect-param") {
      if (!Arg(L, 1, a)) return false;
      int32_t v = Host.Param(I, 0, hpRead);
      if (v != a) return Fail("parameter of " + std::to_string(I->Number) + " is " + std::to_string(v) + ", expected " +
                              std::to_string(a));
      return true;
    }
    if (c == "expect-param-changed") {
      if (!Arg(L, 1, a)) return false;
      // The count is tested too, because the last value says nothing about a report before the
      // first one has arrived.
      if (I->ParamChanges == 0 || I->LastParamChanged != a)
        return Fail("the editor reported " + std::to_string(I->ParamChanges) + " change(s), last " +
                    std::to_string(I->LastParamChanged) + ", expected " + std::to_string(a));
      return true;
    }
    if (c == "name" || c == "expect-name") {
      std::string n = Host.ParamName(I);
      if (c == "name") Print("name " + std::to_string(I->Number) + " = " + n);
      else if (!Need(L, 2)) return false;
      else if (n != L.Args[1]) return Fail("name is \"" + n + "\"");
      return true;
    }
    if (c == "hint" || c == "expect-hint") {
      // The plug-in's hint tracker runs on its clock: wait for it to catch up with the pointer.
      if (c == "expect-hint" && L.Args.size() > 1)
        for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
          // The comparison leaves formatting codes out. The elapsed time is an unsigned
          // difference, so the 5 second limit holds across a wrap of GetTickCount. Running out of
          // time is not reported here; the test after the loop does that with the final text.
          if (Utf16ToUtf8(ParseHintText(I->Hint).Plain()) == L.Args[1]) break;
          Host.Pump(10);
        }
      std::string plain = Utf16ToUtf8(ParseHintText(I->Hint).Plain());
      if (c == "hint") Print("hint " + std::to_string(I->Number) + " = " + plain + " (raw " + Utf16ToUtf8(I->Hint) + ")");
      else if (!Need(L, 2)) return false;
      else if (plain != L.Args[1]) return Fail("hint is \"" + plain + "\"");
      return true;
    }
    if (c == "limits") {
      Print("limits " + std::to_string(I->Limits.left) + " " + std::to_string(I->Limits.top) + " " +
            std::to_string(I->Limits.right) + " " + std::to_string(I->Limits.bottom));
      return true;
    }
    if (c == "expect-limits") {
      long long l = 0, t = 0;
      if (!Arg(L, 1, l) || !Arg(L, 2, t)) return false;
      if (I->Limits.left != l || I->Limits.top != t)
        return Fail("limits are " + std::to_string(I->Limits.left) + " x " + std::to_string(I->Limits.top));
      return true;
    }
    if (c == "size") {
      if (!Arg(L, 1, a) || !Arg(L, 2, b)) return false;
      Host.ResizeEditor(I, static_cast<int>(a), static_cast<int>(b));
      Host.Pump(0);
      // Prints the size recorded for the editor after the pump, which need not be the size asked
      // for.
      Print("editor " + std::to_string(I->EditorSize.cx) + " x " + std::to_string(I->EditorSize.cy));
      return true;
    }
    if (c == "expect-editor-size") {
      if (!Arg(L, 1, a) || !Arg(L, 2, b)) return false;
      RECT r{};
      if (!ed || !GetWindowRect(ed, &r)) return Fail("no editor window");
      if (r.right - r.left != a || r.bottom - r.top != b)
        return Fail("editor is " + std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top));
      return true;
    }
    if (c == "background") {
      TPlugPtr col = I->Plug->Table->HostCommand(I->Plug, pcBackColor, 0, 0);
      char buf[32];
      // Keeps the low 24 bits and pads to six digits, so 0xFF002030 prints as 0x002030.
      snprintf(buf, sizeof buf, "0x%06llX", static_cast<unsigned long long>(col) & 0xFFFFFFull);
      Print(std::string("background ") + buf);
      return true;
    }
    if (c == "pages" || c == "checksum") {
      TStateView v = View(I);
      if (c == "checksum") {
        char buf[40];
        snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(PagesChecksum(v)));
        Print("checksum " + std::to_string(I->Number) + " " + buf + " (" + std::to_string(v.Pages.size()) + " pages)");
        return true;
      }
      Print("notebook " + std::to_string(I->Number) + ": current page " + std::to_string(v.Page) + ", editing " +
            (v.Editing == 1 ? "on" : v.Editing == 0 ? "off" : "?") + ", " + std::to_string(v.Pages.size()) +
            " non-empty page(s)");
      for (auto& [n, t] : v.Pages) Print("  page " + std::to_string(n) + ": " + Escape(t));
      return true;
    }
    if (c == "page" || c == "expect-page") {
      if (!Arg(L, 1, a)) return false;
      TStateView v = View(I);
      auto it = v.Pages.find(static_cast<int32_t>(a));
      // A page missing from the decoded state counts as empty, so expect-page with an empty text
      // passes for it.
      std::u16string t = it == v.Pages.end() ? u"" : it->second;
      if (c == "page") {
        Print("page " + std::to_string(a) + ": " + Escape(t));
        return true;
      }
      if (!Need(L, 3)) return false;
      if (t != Utf8ToUtf16(L.Args[2])) return Fail("page " + std::to_string(a) + " holds \"" + Escape(t) + "\"");
      return true;
    }
    if (c == "expect-pages") {
      if (!Arg(L, 1, a)) return false;
      TStateView v = View(I);
      if (v.Pages.size() != static_cast<size_t>(a)) return Fail(std::to_string(v.Pages.size()) + " non-empty pages");
      return true;
    }
    if (c == "expect-editing") {
      if (!Arg(L, 1, a)) return false;
      TStateView v = View(I);
      if (v.Editing != a) return Fail("editing is " + std::to_string(v.Editing));
      return true;
    }
    if (c == "mark") {
      MarkSum = PagesChecksum(View(I));
      HaveMark = true;
      return true;
    }
    if (c == "expect-unchanged") {
      if (!HaveMark) return Fail("mark first");
      if (PagesChecksum(View(I)) != MarkSum) return Fail("the pages changed");
      return true;
    }
    if (c == "fill") {
      // Every page gets Units code units of its own text (line breaks as CR).
      if (!Arg(L, 1, a) || a < 1 || a > (1 << 24)) return Fail("fill needs a unit count from 1 to 16 Mi");
      std::map<int32_t, std::u16string> pages;
      for (int32_t n = 1; n <= 100; ++n) {
        std::u16string t(static_cast<size_t>(a), u' ');
        // Every 61st unit is a line break, at k = 60, 121 and so on. The others run from '!' to
        // 'z', since the remainder is 0 to 89; page 1 starts with '"' (33 + 1) and then ')' (33 +
        // 8).
        for (size_t k = 0; k < t.size(); ++k) t[k] = k % 61 == 60 ? u'\r' : static_cast<char16_t>(u'!' + (k * 7 + n) % 90);
        pages[n] = std::move(t);
      }
      // The current parameter is read first and written into the new state, so filling the pages
      // does not move the instance to another one.
      Host.LoadState(I, MakeNotebookState(pages, Host.Param(I, 0, hpRead), true));
      return true;
    }
    if (c == "state-save" || c == "state-load") {
      if (!Need(L, 2)) return false;
      std::wstring path = Wide(L.Args[1]);
      if (c == "state-save") {
        std::vector<uint8_t> state;
        // A state cut short, for example under limit-state, fails here before anything is written,
        // so an existing file keeps its content.
        if (!Host.SaveState(I, state)) return Fail("the state was not written whole");
        return WriteFileAtomic(path, state, Error);
      }
      std::vector<uint8_t> bytes;
      if (!ReadWholeFile(path, bytes, Error)) return false;
      Host.LoadState(I, bytes);
      return true;
    }
    if (c == "ui-page" || c == "ui-next" || c == "ui-prev") {
      // The plug-in window's own automation controls, as a user works them.
      if (c == "ui-page") {
        if (!Need(L, 2)) return false;
        // The page number must be in the edit field before the click below, because the button's
        // handler works on what the window holds then.
        SetWindowTextW(I->PageEdit, Wide(L.Args[1]).c_str());
      }
      HWND button = c == "ui-page" ? I->SetButton : c == "ui-next" ? I->NextButton : I->PrevButton;
      SendMessageW(button, BM_CLICK, 0, 0);
      Host.Pump(0);
      return true;
    }
    if (c == "choose") {
      if (!Arg(L, 1, a)) return false;
      Host.Dispatch(I, hcMenuChosen, 0, static_cast<TPlugPtr>(a));
      return true;
    }
    if (c == "screen") {
      // What the screen shows of the editor's window, as a person sees it.
      if (!Need(L, 2)) return false;
      if (!ed || !IsWindowVisible(ed)) return Fail("the editor is not shown");
      // Lets waiting paint messages be handled first, so the picture does not show the editor half
      // drawn.
      Host.Pump(0);
      RECT r{};
      GetClientRect(ed, &r);
      POINT o{0, 0};
      ClientToScreen(ed, &o);
      const int w = r.right, h = r.bottom;
      if (w <= 0 || h <= 0) return Fail("the editor has no size");
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = w;
      bi.bmiHeader.biHeight = h;  // bottom-up
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 24;
      void* bits = nullptr;
      HDC screen = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      // Stays empty if the bitmap could not be made. That is tested only after the clean-up, so
      // the device contexts are released on either path.
      std::vector<uint8_t> packed;
      if (bmp && bits) {
        HGDIOBJ old = SelectObject(mem, bmp);
        // Copies from the screen and not from the editor's own device context, so a window lying
        // over the editor appears in the picture too.
        BitBlt(mem, 0, 0, w, h, screen, o.x, o.y, SRCCOPY);
        // GDI may batch its drawing; the bits may be read directly only after the batch has been
        // carried out.
        GdiFlush();
        // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and
        // takes 16. The copy drops the padding and keeps the rows bottom-up, the order the encoder
        // is given.
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        packed.resize(size_t(w) * 3 * h);
        for (int y = 0; y < h; ++y)
          std::memcpy(packed.data() + size_t(y) * 3 * w, static_cast<uint8_t*>(bits) + y * stride, size_t(w) * 3);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(mem, old);
      }
      if (bmp) DeleteObject(bmp);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen);
      if (packed.empty()) return Fail("the screen could not be read");
      std::vector<uint8_t> png = EncodePngFromBottomUpBGR(packed.data(), w, h);
      if (!WriteFileAtomic(Wide(L.Args[1]), png, Error)) return false;
      Print("screen " + std::to_string(w) + " x " + std::to_string(h) + " -> " + L.Args[1]);
      return true;
    }
    if (c == "expect-picture") {
      // The editor's preview now equals the picture written earlier, byte for byte.
      if (!Need(L, 2)) return false;
      std::vector<uint8_t> png, was;
      int32_t w = 0, h = 0;
      if (!Host.Preview(I, png, w, h)) return Fail("the editor gave no picture");
      if (!ReadWholeFile(Wide(L.Args[1]), was, Error)) return false;
      // The encoded files are compared, not the pixels, so a change in how the PNG is written also
      // counts as a difference.
      if (png != was) {
        // The new picture is left beside the old one for comparison. An error from this write is
        // replaced by the failure message that follows.
        WriteFileAtomic(Wide(L.Args[1] + ".now.png"), png, Error);
        return Fail("the picture differs from " + L.Args[1]);
      }
      return true;
    }
    if (c == "picture") {
      if (!Need(L, 2)) return false;
      std::vector<uint8_t> png;
      int32_t w = 0, h = 0;
      if (!Host.Preview(I, png, w, h)) return Fail("the editor gave no picture");
      if (!WriteFileAtomic(Wide(L.Args[1]), png, Error)) return false;
      Print("picture " + std::to_string(w) + " x " + std::to_string(h) + " -> " + L.Args[1]);
      return true;
    }

    // Input to the editor window.
    if (!ed || !IsWindowVisible(ed)) {
      // Set without the FAIL prefix, so input to a hidden editor ends the script as a script error
      // and not as an unmet expectation.
      Error = c + ": the editor of " + std::to_string(I->Number) + " is not shown";
      return false;
    }
    if (c == "type") {
      if (!Need(L, 2)) return false;
      // Chosen once for the whole text, so the remaining characters still go to this window if one
      // of them moves the focus.
      HWND t = KeyTarget(ed);
      // Goes by UTF-16 units, so a character outside the basic plane arrives as two WM_CHAR
      // messages, one for each surrogate.
      for (char16_t u : Utf8ToUtf16(L.Args[1])) {
        if (u == u'\n') u = u'\r';
        // Space, return and tab arrive as the keys a keyboard sends (controls act on the key
        // press for them); the other characters as the character messages.
        if (u == u' ' || u == u'\r' || u == u'\t')
          PressKey(t, u == u' ' ? VK_SPACE : u == u'\r' ? VK_RETURN : VK_TAB, {}, 1);
        else
          PostMessageW(t, WM_CHAR, u, 1);
      }
      Host.Pump(0);
      return true;
    }
    if (c == "key") {
      if (!Need(L, 2)) return false;
      std::vector<UINT> mods;
      UINT vk = KeyCode(L.Args[1], mods);
      if (!vk) return Fail("unknown key " + L.Args[1]);
      long long count = 1;
      if (L.Args.size() > 2 && !Arg(L, 2, count)) return false;
      PressKey(KeyTarget(ed), vk, mods, count);
      return true;
    }
    if (c == "click" || c == "hover" || c == "wheel") {
      if (!Arg(L, 1, a) || !Arg(L, 2, b)) return false;
      POINT cl, sc;
      HWND t = MouseTarget(ed, static_cast<int>(a), static_cast<int>(b), cl, sc);
      LPARAM lp = MAKELPARAM(cl.x, cl.y);
      // The move comes before any button message, as with a real mouse, so the control knows the
      // pointer is over it. For hover this is all.
      PostMessageW(t, WM_MOUSEMOVE, 0, lp);
      if (c == "click") {
        PostMessageW(t, WM_LBUTTONDOWN, MK_LBUTTON, lp);
        PostMessageW(t, WM_LBUTTONUP, 0, lp);
      } else if (c == "wheel") {
        if (!Arg(L, 3, x2)) return false;
        // Unlike the other mouse messages, the wheel message carries screen coordinates. The turn
        // goes in the high word as a signed 16-bit value, 120 for one notch and negative towards
        // the user.
        PostMessageW(t, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(x2)), MAKELPARAM(sc.x, sc.y));
      }
      Host.Pump(0);
      return true;
    }
    if (c == "drag") {
      if (!Arg(L, 1, a) || !Arg(L, 2, b) || !Arg(L, 3, x2) || !Arg(L, 4, y2)) return false;
      POINT cl, sc;
      HWND t = MouseTarget(ed, static_cast<int>(a), static_cast<int>(b), cl, sc);
      PostMessageW(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cl.x, cl.y));
      // The press is handled before the first move, so the control can start its drag or take the
      // capture.
      Host.Pump(0);
      for (int k = 1; k <= 8; ++k) {
        // Multiplying before dividing makes the last step land exactly on the end point: from 10
        // to 90 the steps are 20, 30 and so on up to 90.
        POINT p{static_cast<LONG>(a + (x2 - a) * k / 8), static_cast<LONG>(b + (y2 - b) * k / 8)};
        POINT s = p;
        ClientToScreen(ed, &s);
        // The real pointer moves along with the posted messages, for code that asks for the cursor
        // position instead of reading the message.
        SetCursorPos(s.x, s.y);
        // Points are given relative to the window that took the press even when the pointer has
        // left it, as under mouse capture, so they may be negative.
        ScreenToClient(t, &s);
        PostMessageW(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(s.x, s.y));
        Host.Pump(0);
      }
      POINT e{static_cast<LONG>(x2), static_cast<LONG>(y2)};
      ClientToScreen(ed, &e);
      ScreenToClient(t, &e);
      PostMessageW(t, WM_LBUTTONUP, 0, MAKELPARAM(e.x, e.y));
      Host.Pump(0);
      return true;
    }
    // Reached only after the instance and the visible editor were found, so a misspelled command
    // may be reported by one of those checks instead.
    Error = "unknown command " + c;
    return false;
  }
};

}  // namespace

// Parses the script and runs it line by line, stopping at the first problem. Returns 0 when every
// line succeeded, 1 for an unmet expectation and 2 for a script that could not be parsed or
// carried out. The host is switched to scripted answers and is not switched back here.
int RunScript(THost& Host, const std::string& Text, const std::map<std::string, std::string>& Vars, FILE* Out) {
  TRunner r(Host, Out);
  Host.Scripted.On = true;
  // Every script starts from the same input state, whatever ran before it on this desktop:
  // the pointer in the screen's far corner, away from where windows open (a window appearing
  // under it would get a real mouse move), no keys held, no capture.
  SetCursorPos(GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1,
               GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
  BYTE keys[256] = {};
  SetKeyboardState(keys);
  ReleaseCapture();
  Host.Pump(0);
  if (!ParseScript(Text, Vars, r.Lines, r.Error)) {
    r.Print("error: " + r.Error);
    return 2;
  }
  // An open repeat: Start is the index of its own line, Left the passes still to do, counting the
  // current one. The innermost loop is last in the vector.
  struct TLoop {
    size_t Start;
    long long Left;
  };
  std::vector<TLoop> loops;
  for (size_t pc = 0; pc < r.Lines.size(); ++pc) {
    const TScriptLine& l = r.Lines[pc];
    if (l.Command == "repeat") {
      long long n = 0;
      if (!r.Arg(l, 0, n) || n < 0) {
        r.Print("error: line " + std::to_string(l.Number) + ": repeat needs a count");
        return 2;
      }
      if (n == 0) {  // skip to the matching end
        int depth = 1;
        // Nested repeats raise the depth and their ends lower it, so the scan stops on the end
        // that belongs to this repeat; the for loop then steps past it.
        while (depth && ++pc < r.Lines.size())
          depth += r.Lines[pc].Command == "repeat" ? 1 : r.Lines[pc].Command == "end" ? -1 : 0;
        continue;
      }
      loops.push_back({pc, n});
      continue;
    }
    if (l.Command == "end") {
      // Relies on a matching repeat being open. Jumping to the repeat line itself is right because
      // the for loop's increment moves on to the body. With a count of 3, Left goes 2, 1, 0 at
      // successive ends and the body runs three times.
      if (--loops.back().Left > 0) pc = loops.back().Start;
      else loops.pop_back();
      continue;
    }
    r.Error.clear();
    bool ok = false;
    try {
      ok = r.Run(l);
    } catch (const std::exception& e) {
      r.Error = e.what();
    }
    // Handles what the command left in the queue, so the questions and messages it causes are
    // collected below under this line's number.
    if (ok) Host.Pump(0);
    // What the host asked or told meanwhile goes to the output; a question the script did not
    // answer stops it.
    for (const std::string& s : Host.Scripted.Shown) r.Print(s);
    Host.Scripted.Shown.clear();
    // Looked at only when the command itself succeeded, so its own error is not replaced by this
    // one. Only the first open question is named.
    if (ok && !Host.Scripted.Unanswered.empty()) {
      ok = r.Fail("an unexpected question: " + Host.Scripted.Unanswered.front());
      Host.Scripted.Unanswered.clear();
    }
    if (!ok) {
      bool failed = r.Error.rfind("FAIL", 0) == 0;
      r.Print((failed ? "" : "error: ") + std::string("line ") + std::to_string(l.Number) + ": " + r.Error);
      return failed ? 1 : 2;
    }
  }
  r.Print("ok");
  return 0;
}

}  // namespace rz
