/*
 * Connects a plug-in instance to its host and to the state that the library's instances share.
 * Host calls arrive through table thunks, which find the C++ object and call its virtual methods;
 * requests the other way go through Dispatch or the host's own table. The constructor registers
 * each instance with one lazily made helper, whose lists of live and shown instances decide who
 * receives hints and idle events. Destruction undoes this in order: editor services stop first,
 * then the registrations go, then the form. Progress reports use a separate per-thread hook.
 */
#include "plugin/ZP_NativePlug.h"

#include <algorithm>
#include <cstring>

#include "platform/Strings.h"

namespace rz {

namespace {

// Made on first use by PlugHelper and deleted by PlugLibraryShutdown; a call after that makes a
// fresh helper with no application.
TPlugHelper* GHelper = nullptr;

// Being per thread, it is null on a thread that has created no instance, and ReportProgress does
// nothing there.
thread_local TNativeTarvelPlug* GProgressHook = nullptr;

std::u16string& ProgressCaptionRef() {
  thread_local std::u16string caption;
  return caption;
}

// Text the host hands us is trusted to be terminated, but never read beyond this.
constexpr size_t kMaxHostText = 1 << 16;

std::u16string HostUtf8(TPlugPtr P) {
  if (!P) return {};
  const char* s = reinterpret_cast<const char*>(P);
  size_t n = 0;
  while (n < kMaxHostText && s[n]) ++n;
  return Utf8ToUtf16(std::string_view(s, n));
}

// Gives null both for a header that FromObject rejects and for a plug-in that is not a
// TNativeTarvelPlug.
TNativeTarvelPlug* Native(TTarvelPlugObject* O) { return dynamic_cast<TNativeTarvelPlug*>(TTarvelPlug::FromObject(O)); }

void ThunkShowHintText(TTarvelPlugObject* O, const char16_t* Text) {
  try {
    if (auto* P = Native(O)) P->ShowHintText(Text ? std::u16string(Text) : std::u16string());
  } catch (...) {
  }
}

size_t ThunkDataFolder(TTarvelPlugObject* O, char16_t* Buffer, size_t Size) {
  try {
    auto* P = Native(O);
    if (!P || !Buffer || !Size) return 0;
    std::u16string s = P->GetDataFolderName();
    // One place is kept for the terminator, and the result does not count it: with Size 4,
    // "Piano\" is cut to "Pia" and 3 is returned.
    size_t n = std::min(s.size(), Size - 1);
    std::copy_n(s.data(), n, Buffer);
    Buffer[n] = 0;
    return n;
  } catch (...) {
  }
  // Reached only after an exception, so a partly written buffer becomes an empty string.
  if (Buffer && Size) Buffer[0] = 0;
  return 0;
}

void ThunkEditorTick(TTarvelPlugObject* O) {
  try {
    if (auto* P = Native(O)) P->EditorTick();
  } catch (...) {
  }
}

const TTarvelPlugTable& NativeTable() {
  static const TTarvelPlugTable table = [] {
    // Starting from a copy of the base table keeps its thunks in the slots not replaced here.
    TTarvelPlugTable t = BaseTarvelPlugTable();
    t.ShowHintText = ThunkShowHintText;
    t.GetDataFolderName = ThunkDataFolder;
    t.EditorTick = ThunkEditorTick;
    return t;
  }();
  return table;
}

void Remove(std::vector<TNativeTarvelPlug*>& V, TNativeTarvelPlug* P) {
  V.erase(std::remove(V.begin(), V.end(), P), V.end());
}

}  // namespace

TPlugHelper& PlugHelper() {
  // Instances may be made before (or without) an explicit start-up, as in tests.
  if (!GHelper) GHelper = new TPlugHelper;
  return *GHelper;
}

void PlugLibraryStartup(IPlugApplication* App) { PlugHelper().App = App; }

void PlugLibraryShutdown() {
  if (!GHelper) return;
  // Leave must come before the delete: the hooks it clears lead to PlugHelper(), which would
  // otherwise create a new helper.
  if (GHelper->App) GHelper->App->Leave();
  delete GHelper;
  GHelper = nullptr;
}

std::u16string GetLongHint(const std::u16string& Hint) {
  size_t bar = Hint.find(u'|');
  // Only the first bar splits: "a|b|c" gives "b|c", and "a|" gives an empty text.
  return bar == std::u16string::npos ? Hint : Hint.substr(bar + 1);
}

void TPlugHelper::HandleHint(const std::u16string& Hint) {
  if (Shown.empty()) return;
  TNativeTarvelPlug* target = nullptr;
  if (App && App->HasMouseControl()) {
    // Searched from the back, so the editor shown most recently wins; without a match the one
    // shown earliest gets the hint.
    for (auto it = Shown.rbegin(); it != Shown.rend(); ++it)
      if (App->MouseControlIn(**it)) {
        target = *it;
        break;
      }
  }
  if (!target) target = Shown.front();
  target->ShowHintText(GetLongHint(Hint));
}

void TPlugHelper::HandleIdle() {
  // Only the oldest live instance passes idle on, so the host gets one call however many instances
  // exist.
  if (!Instances.empty()) Instances.front()->Dispatch(hcIdle, 0, 0);
}

TNativeTarvelPlug::TNativeTarvelPlug(TPlugPtr Tag, TTarvelPlugHost* Host) : FPlugHost(Host) {
  SetTable(&NativeTable());
  // The tag must be set before the first Dispatch, which sends it to the host with every command.
  SetTag(Tag);
  Dispatch(hcStartInstance, 0, 0);
  TPlugHelper& helper = PlugHelper();
  helper.Instances.push_back(this);
  TNativeTarvelPlug* previousHook = GProgressHook;
  GProgressHook = this;
  try {
    // Stored before JoinHost, because the application's main-form query answers with this value.
    helper.MainWnd = Dispatch(hcMainWindow, 0, 0);
    if (helper.App) helper.App->JoinHost(Host ? Host->AppWindow : 0);
    FPathManager = std::make_unique<TPathManagerWrapper>(Dispatch(hcPathManager, 0, 0));
    FHostText = HostUtf8(Dispatch(hcHostText, 0, 0));
    FSideInputs = std::make_unique<TRegisteredSideIOList>(this, 0);
    FSideOutputs = std::make_unique<TRegisteredSideIOList>(this, 1);
  } catch (...) {
    // No destructor runs for a half-made object: leave no dangling registration behind.
    Remove(helper.Instances, this);
    GProgressHook = previousHook;
    throw;
  }
}

TNativeTarvelPlug::~TNativeTarvelPlug() {
  TPlugHelper& helper = PlugHelper();
  // Out of the shown list (and the tracker stopped when it empties) before anything is freed,
  // so no tick reaches a half-destroyed instance.
  StopEditorServices();
  if (helper.App) helper.App->EndEditorServices(*this);
  Remove(helper.Instances, this);
  // The hook falls back to the oldest remaining instance, not to the one created just before this
  // one.
  if (GProgressHook == this) GProgressHook = helper.Instances.empty() ? nullptr : helper.Instances.front();
  // Freed explicitly while the path manager, host text and side lists still exist; as a plain
  // member it would outlive them. It is also gone before LastInstanceGone runs.
  FreeEditorForm();
  if (helper.Instances.empty() && helper.LastInstanceGone) helper.LastInstanceGone();
}

void TNativeTarvelPlug::FreeEditorForm() { FEditorForm.reset(); }

void TNativeTarvelPlug::DestroyPlugin() {
  StopEditorServices();
  TTarvelPlug::DestroyPlugin();
}

void TNativeTarvelPlug::StopEditorServices() {
  TPlugHelper& helper = PlugHelper();
  bool shown = std::find(helper.Shown.begin(), helper.Shown.end(), this) != helper.Shown.end();
  // Makes repeated calls harmless: DestroyPlugin stops the services first, and the destructor's
  // own call then ends here.
  if (!shown) return;
  if (helper.App) helper.App->TickEditor(*this, false);
  Remove(helper.Shown, this);
  // The tracker stops with the last shown editor, whoever else is still alive.
  if (helper.Shown.empty() && helper.App) helper.App->TrackHints(false);
}

bool TranslatePopupKey(TPlugPtr Index, TPlugPtr Value, uint16_t& Key) {
  constexpr uint16_t up = 0x26, down = 0x28, left = 0x25, right = 0x27, enter = 0x0D, escape = 0x1B;
  Key = 0;
  switch (Index) {
    // These codes carry a direction in the sign of Value: -1 gives up, 1 gives down. Zero gives no
    // key but still counts as a navigation code.
    case 0: case 1: case 3: case 7: Key = Value < 0 ? up : Value > 0 ? down : 0; return true;
    case 10: Key = enter; break;
    case 11: Key = escape; break;
    case 13: case 40: Key = up; break;
    case 14: case 41: Key = down; break;
    case 42: Key = left; break;
    case 43: Key = right; break;
    default: return false;
  }
  // The single-key codes send a key only for a positive Value. The up and down case above has
  // returned already, so its negative values are unaffected.
  if (Value <= 0) Key = 0;
  return true;
}

TPlugPtr TNativeTarvelPlug::HostCommand(int32_t ID, TPlugPtr Index, TPlugPtr Value) {
  TPlugHelper& helper = PlugHelper();
  if (ID == pcPopupKey) {
    if (!helper.App || !helper.App->PopupMenuOpen()) return 0;
    uint16_t key = 0;
    if (!TranslatePopupKey(Index, Value, key)) return 0;
    if (key) helper.App->PopupMenuKey(key);
    // Answers 1 for a recognised code even when no key was sent, but 0 whenever no popup menu is
    // open.
    return 1;
  }
  if (ID == pcSetHostWindow) {
    if (Value != 0) {
      // The host may send a window repeatedly; the instance is listed once, so the tracker and
      // tick start once per showing.
      if (std::find(helper.Shown.begin(), helper.Shown.end(), this) == helper.Shown.end()) {
        helper.Shown.push_back(this);
        if (helper.App) {
          if (helper.Shown.size() == 1) helper.App->TrackHints(true);
          helper.App->TickEditor(*this, true);
        }
      }
    } else {
      StopEditorServices();
    }
  } else if (ID == pcPreview) {
    auto* record = reinterpret_cast<TPlugPreview*>(Value);
    // Value is the address of the host's record. The form paints only while an editor window is
    // set and Width is 0; its result is not passed on.
    if (record && EditorWindow() != 0 && record->Width == 0 && FEditorForm) FEditorForm->RenderPreview(*record);
  }
  return 0;
}

TPlugPtr TNativeTarvelPlug::HandleEvent(int32_t, int32_t) { return 0; }

void TNativeTarvelPlug::ShowHintText(const std::u16string& Text) {
  if (!FPlugHost || !FPlugHost->Table || !FPlugHost->Table->ShowHint) return;
  // The local string keeps the pointer valid for the duration of the host call only.
  std::string utf8 = Utf16ToUtf8(Text);
  FPlugHost->Table->ShowHint(FPlugHost, Tag(), utf8.c_str());
}

std::u16string TNativeTarvelPlug::GetDataFolderName() {
  const TTarvelPlugInfo* info = InfoRecord();
  // Without an info record or a long name the result is just the backslash.
  std::u16string name = info && info->LongName ? HostUtf8(reinterpret_cast<TPlugPtr>(info->LongName)) : u"";
  return name + u"\\";
}

TPlugPtr TNativeTarvelPlug::Dispatch(int32_t ID, TPlugPtr Index, TPlugPtr Value) const {
  // Callers rely on the 0 given without a host table: it reads as no window, empty text or the end
  // of a menu.
  if (!FPlugHost || !FPlugHost->Table || !FPlugHost->Table->Dispatch) return 0;
  return FPlugHost->Table->Dispatch(FPlugHost, Tag(), ID, Index, Value);
}

void TNativeTarvelPlug::HostParamChanged(int32_t Index, int32_t Value) const {
  if (!FPlugHost || !FPlugHost->Table || !FPlugHost->Table->ParamChanged) return;
  FPlugHost->Table->ParamChanged(FPlugHost, Tag(), Index, Value);
}

void AddHostMenuItems(TNativeTarvelPlug& Plug, IHostMenuTarget& Parent, int32_t ParamIndex, int32_t KeepCount) {
  // Index KeepCount - 1 is the last kept item. With KeepCount 3, a separator at index 2 is hidden
  // but still counted, and items from index 3 on are deleted.
  if (KeepCount > 0 && KeepCount - 1 < Parent.Count() && Parent.IsSeparator(KeepCount - 1))
    Parent.HideItem(KeepCount - 1);
  while (Parent.Count() > std::max(KeepCount, 0)) Parent.DeleteLast();
  for (int32_t n = 0; n < kMaxHostMenuEntries; ++n) {
    TPlugPtr p = Plug.Dispatch(hcMenuEntry, ParamIndex, n);
    if (!p) break;
    const auto* entry = reinterpret_cast<const TPlugMenuEntry*>(p);
    // The name is copied here, before the next Dispatch. The entry's index n becomes the item's
    // tag.
    Parent.AddItem(HostUtf8(reinterpret_cast<TPlugPtr>(entry->Name)), n, (entry->Flags & pmeChecked) != 0,
                   (entry->Flags & pmeDisabled) == 0);
  }
}

void SetProgressCaption(const std::u16string& Caption) { ProgressCaptionRef() = Caption; }

std::u16string ProgressText(const std::u16string& Caption, int32_t Position, int32_t Total) {
  if (Total <= 0) return Caption;
  // Clamping keeps the letter within 'a' to 'u', and 64 bits keep pos * 20 from overflowing.
  // Position 5 of 10 gives step 10, the letter 'k'.
  int64_t pos = std::min<int64_t>(std::max<int64_t>(Position, 0), Total);
  char16_t step = static_cast<char16_t>(u'a' + pos * 20 / Total);
  return std::u16string(u"^.") + step + Caption;
}

void ReportProgress(int32_t Position, int32_t Total) {
  if (!GProgressHook) return;
  std::string text = Utf16ToUtf8(ProgressText(ProgressCaptionRef(), Position, Total));
  GProgressHook->Dispatch(hcProgressText, 0, reinterpret_cast<TPlugPtr>(text.c_str()));
}

TNativeTarvelPlug* ProgressHook() { return GProgressHook; }

}  // namespace rz
