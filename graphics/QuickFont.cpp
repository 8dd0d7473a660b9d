/*
 * Keeps one lazily started unit (library entries, folders, system font table, presets) and the
 * descriptors that draw through it. Setting a descriptor changes its record, marks it dirty and
 * signals OnChange; the next measuring or drawing call acquires a font object for the current file
 * and record. Text calls fill a request, pass it to that object and fall back to fixed proportions
 * or zero sizes when it fails. Font objects run library code, so they must be released before the
 * library is replaced or freed, which is why live descriptors are tracked.
 */
#include "graphics/QuickFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "graphics/QuickFontPlatform.h"
#include "platform/Strings.h"

namespace rz {

using fontcache::IQFFont;
using fontcache::TFontCacheEntries;
using fontcache::TQFFontRecord;
using fontcache::TQFMetrics;
using fontcache::TQFTextRequest;

// The friend through which the free functions here reach a descriptor's private fields.
struct TQuickFontAccess {
  static void SetFile(TQuickFont& F, const std::u16string& Path) {
    if (F.FFileName == Path) return;
    F.FFileName = Path;
    F.FDirty = true;
    F.Changed();
  }
  // Skips SetName, which would look the name up and resolve a file for it: "P_Small" would end as
  // P_Small.ttf.
  static void SetRawName(TQuickFont& F, const std::string& Name) { F.FName = Name; }
  // Marks the descriptor dirty, so its next use acquires a new object from whichever library is
  // then loaded. It does not signal OnChange.
  static void DropFontObject(TQuickFont& F) {
    if (F.FFont) F.FFont->Release();
    F.FFont = nullptr;
    F.FDirty = true;
  }
};

namespace {
void DropAllFontObjects();
}

namespace {

// Side of the rectangle that text is measured in, 2 to the power 20, so that ordinary text is not
// limited by it.
constexpr double kMeasureSize = 1048576.0;

// The cast matters: std::tolower is undefined for the negative values that a signed char gives for
// UTF-8 bytes above 127.
std::string Lower(std::string s) {
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

struct TFontUnit {
  bool Started = false;
  bool Building = false;
  bool Loaded = false;
  TFontCacheEntries Lib;
  void* Module = nullptr;
  // The first entry is taken as the system fonts folder. File names are appended directly, so each
  // entry must end with a separator.
  std::vector<std::u16string> Folders;
  std::vector<TSystemFontRecord> System;
  // Set once the table is read or supplied. It stays set after FinalizeQuickFonts, so a later
  // start keeps the table.
  bool SystemRead = false;
  std::vector<std::unique_ptr<TQuickFont>> Presets;
  void (*MissingHandler)() = nullptr;
  std::vector<void (*)()> UnloadHooks;
  // Every live descriptor, so that font objects never outlive the library that made them.
  std::unordered_set<TQuickFont*> Live;
};

// Gives the state without starting the unit, for code that runs during the start or must not load
// the library.
TFontUnit& RawUnit() {
  static TFontUnit* u = new TFontUnit();  // ends with FinalizeQuickFonts, never at static destruction
  return *u;
}

void BuildPresets();

TFontUnit& Unit() {
  TFontUnit& u = RawUnit();
  if (!u.Started) {
    // Set before the work below: BuildPresets constructs descriptors, whose constructor calls Unit
    // again through DefaultFile. With the flag still false that would recurse without end.
    u.Started = true;
    if (!u.SystemRead) {
      u.System = PlatformSystemFonts();
      u.SystemRead = true;
    }
    u.Loaded = PlatformLoadFontLibrary(u.Lib, u.Module);
    if (!u.Loaded) {
      // Clears whatever a failed load may have filled in, so that the entries are null whenever
      // Loaded is false.
      u.Lib = TFontCacheEntries{};
      if (u.MissingHandler) u.MissingHandler();
      else PlatformShowLibraryMissing();
    }
    // Must come before BuildPresets, which resolves every preset file through the folders.
    if (u.Folders.empty()) u.Folders = PlatformFontFolders();
    BuildPresets();
  }
  return u;
}

// A dot counts only after the last separator: in "C:\fonts.d\arial" the dot is at 8 and the last
// backslash at 10, so there is no extension.
bool HasExtension(const std::string& n) {
  const size_t slash = n.find_last_of("\\/:");
  const size_t dot = n.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}
bool HasFolder(const std::string& n) { return n.find_first_of("\\/:") != std::string::npos; }

std::u16string DefaultFile() {
  const auto& f = Unit().Folders;
  return (f.empty() ? std::u16string() : f.front()) + u"arial.ttf";
}

// The preset table, with the two columns: Segoe present in the system fonts folder or not.
void BuildPresets() {
  // Uses RawUnit because it runs inside the start. Clearing the table destroys the old presets, so
  // pointers from FindPreset do not survive a rebuild.
  TFontUnit& u = RawUnit();
  u.Building = true;
  u.Presets.clear();
  const std::u16string sys = u.Folders.empty() ? std::u16string() : u.Folders.front();
  const bool segoe = PlatformFileExists(sys + u"segoeui.ttf");
  const bool segoeLight = PlatformFileExists(sys + u"segoeuisl.ttf");
  const std::string text = segoe ? "segoeui" : "OpenSans-Regular";
  // The order counts: AssignPreset copies the source's name and file, so the new file and then the
  // new name must follow. An empty File keeps the source's file.
  auto make = [](const char* Name, const TQuickFont* From, const std::string& File) {
    auto f = std::make_unique<TQuickFont>();
    if (From) f->AssignPreset(*From);
    if (!File.empty()) TQuickFontAccess::SetFile(*f, ResolveFontFile(File));
    TQuickFontAccess::SetRawName(*f, Name);
    return f;
  };
  // The pointer stays valid after the move, since only ownership passes to the table. Later
  // presets use it as their source.
  auto reg = [&](std::unique_ptr<TQuickFont> f) {
    TQuickFont* p = f.get();
    TQuickFont::RegisterPreset(std::move(f));
    return p;
  };
  {
    auto f = make("P_SmallBold", nullptr, text);
    f->SetHeight(9); f->SetWeight(0.65f); f->SetXSpacing(0.65);
    reg(std::move(f));
  }
  {
    auto f = make("P_Small", nullptr, text);
    f->SetHeight(9); f->SetWeight(0.1f); f->SetXSpacing(segoe ? 0.1 : 0.3);
    reg(std::move(f));
  }
  TQuickFont* tiny;
  {
    auto f = make("P_Tiny", nullptr, segoe ? "segoeui" : "tahoma");
    f->SetHeight(7); f->SetSharpness(1.5f); f->SetAspect(0.8f);
    f->SetWeight(segoe ? 1.0f : 0.7f); f->SetXSpacing(segoe ? 2 : 1.7);
    tiny = reg(std::move(f));
  }
  {
    // Takes sharpness, weight, spacing and file from P_Tiny; only the aspect differs, 0.9 instead
    // of 0.8.
    auto f = make("P_Tiny2", tiny, "");
    f->SetHeight(7); f->SetAspect(0.9f);
    reg(std::move(f));
  }
  TQuickFont* normal;
  {
    auto f = make("P_Normal", nullptr, text);
    f->SetHeight(11);
    if (!segoe) { f->SetWeight(-0.075f); f->SetAspect(0.96f); }
    normal = reg(std::move(f));
  }
  {
    // Without the light file this keeps P_Normal's file and thins it with a negative weight,
    // narrowing the spacing to match.
    auto f = make("P_NormalLight", normal, segoe && segoeLight ? "segoeuisl" : "");
    f->SetHeight(11);
    if (!segoeLight) { f->SetWeight(-0.2f); f->SetXSpacing(-0.2); }
    reg(std::move(f));
  }
  TQuickFont* normalBold;
  {
    auto f = make("P_NormalBold", nullptr, text);
    f->SetHeight(11); f->SetWeight(0.5f); f->SetXSpacing(0.5);
    if (!segoe) f->SetAspect(0.96f);
    normalBold = reg(std::move(f));
  }
  { auto f = make("P_Large", normal, ""); f->SetHeight(13); reg(std::move(f)); }
  { auto f = make("P_LargeBold", normalBold, ""); f->SetHeight(13); reg(std::move(f)); }
  TQuickFont* title;
  {
    auto f = make("P_TitleBar", nullptr, text);
    f->SetHeight(11); f->SetWeight(0.5f); f->SetXSpacing(0.5);
    if (!segoe) f->SetAspect(0.96f);
    title = reg(std::move(f));
  }
  { auto f = make("P_LargeTitleBar", title, ""); f->SetHeight(13); reg(std::move(f)); }
  {
    auto f = make("P_DigitWheel", nullptr, "OpenSans-CondLight");
    f->SetHeight(18); f->SetWeight(0.2f); f->SetXSpacing(0.2);
    reg(std::move(f));
  }
  { auto f = make("P_Monospaced", nullptr, segoe ? "consola" : "lucon"); f->SetHeight(11); reg(std::move(f)); }
  // The third character picks the file: 'Q' in "P_QVGlyphs", 'W' in "P_WebSymbols".
  for (const char* sym : {"P_QVGlyphs", "P_WebSymbols"}) {
    auto f = make(sym, nullptr, std::string(sym)[2] == 'Q' ? "QVGlyphsEx.qvfont" : "WebSymbols-Regular.otf");
    f->SetHeight(16);
    // The flag also makes FallbackFile return nothing for these fonts.
    f->SetFontOptions(f->FontOptions() | qfSymbolFont);
    f->SetFilter(QFF_Sharper);
    f->SetHinting(QFH_Internal);
    reg(std::move(f));
  }
  u.Building = false;
}

// Text fonts whose file is missing draw with the presets' text face instead (the glyph
// fonts do not: a symbol in another font would be a wrong symbol).
std::u16string FallbackFile(const TQuickFont& F) {
  if (F.FontOptions() & qfSymbolFont) return {};
  const auto& folders = Unit().Folders;
  // Folders go from last to first, and within each folder Open Sans comes before Segoe. An empty
  // result leaves the caller with its original path.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    for (const char16_t* n : {u"OpenSans-Regular.ttf", u"segoeui.ttf"})
      if (PlatformFileExists(*it + n)) return *it + n;
  return {};
}

}  // namespace


// --- tables

std::vector<TSystemFontRecord> ParseSystemFontValue(const std::u16string& ValueName, const std::u16string& Data) {
  // "Arial Bold Italic (TrueType)" gives face "Arial" with style 1 + 2 = 3. "Cambria & Cambria
  // Math (TrueType)" gives two records that share one file.
  std::vector<TSystemFontRecord> out;
  const std::string file = Utf16ToUtf8(Data);
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) return out;
  const std::string ext = Lower(file.substr(dot));
  if (ext != ".ttf" && ext != ".ttc" && ext != ".otf") return out;
  std::string name = Utf16ToUtf8(ValueName);
  size_t tag = name.find("(TrueType)");
  if (tag == std::string::npos) tag = name.find("(OpenType)");
  if (tag == std::string::npos) return out;
  // Both tags are 10 characters long.
  name.erase(tag, 10);
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  size_t start = 0;
  // The last part sets amp to the name's length, so start becomes one more than that and the loop
  // ends. Empty parts add no record.
  while (start <= name.size()) {
    size_t amp = name.find('&', start);
    if (amp == std::string::npos) amp = name.size();
    std::string face = trim(name.substr(start, amp - start));
    uint8_t style = 0;
    // The leading space keeps a face that begins with such a word intact, and erasing it with the
    // word leaves no double space.
    struct { const char* Word; uint8_t Bit; } words[] = {{" Bold", 1}, {" Italic", 2}, {" Underline", 4}, {" Strikeout", 8}};
    for (auto& w : words) {
      const size_t at = face.find(w.Word);
      if (at != std::string::npos) {
        face.erase(at, std::strlen(w.Word));
        style |= w.Bit;
      }
    }
    face = trim(face);
    if (!face.empty()) out.push_back(TSystemFontRecord{face, Data, style});
    start = amp + 1;
  }
  return out;
}

// An exact style wins at once. Otherwise styles are compared by how many of bold and italic they
// have, and unless a record has the same count, a plain one is preferred. Asking for 3 with styles
// 0 and 1 present gives distances 2 and 1, yet the plain file is returned.
std::u16string FindSystemFace(const std::vector<TSystemFontRecord>& Table, const std::string& Face, uint8_t Style) {
  auto bits = [](uint8_t s) { return (s & 1) + ((s >> 1) & 1); };
  const TSystemFontRecord* best = nullptr;
  const TSystemFontRecord* plain = nullptr;
  int bestDist = 1000;
  for (const auto& r : Table) {
    // Case matters here, unlike in preset names.
    if (r.Face != Face) continue;
    if (r.Style == Style) return r.FileName;
    const int d = std::abs(bits(r.Style) - bits(Style));
    if (d < bestDist) { bestDist = d; best = &r; }
    if ((r.Style & 3) == 0) plain = &r;
  }
  if (!best) return {};
  if (bestDist != 0 && plain) return plain->FileName;
  return best->FileName;
}

// Tries the path as given, or the first folder for a bare name, then all folders from last to
// first. "D:\old\foo" becomes "D:\old\foo.ttf"; if that is missing, foo.ttf is looked for in the
// folders. The result may name a file that does not exist, so FontObject checks again.
std::u16string ResolveFontFile(const std::string& FileName) {
  std::string n = FileName;
  if (!HasExtension(n)) n += ".ttf";
  std::u16string name = Utf8ToUtf16(n);
  const auto& folders = Unit().Folders;
  std::u16string candidate;
  if (HasFolder(n)) {
    candidate = name;
    // A folder that does not hold the file (a project made on another machine): the file name
    // is looked for in the font folders.
    name = Utf8ToUtf16(n.substr(n.find_last_of("\\/:") + 1));
  } else if (!folders.empty()) {
    candidate = folders.front() + name;
  }
  // With no folders there is nothing to search, so the name or path is returned unchecked.
  if (folders.empty() || name.empty() || PlatformFileExists(candidate)) return candidate.empty() ? name : candidate;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    candidate = *it + name;
    if (PlatformFileExists(candidate)) return candidate;
  }
  return candidate;  // the last one tried: the system fonts folder
}

const std::vector<std::u16string>& FontFolders() { return Unit().Folders; }
const std::vector<TSystemFontRecord>& SystemFontTable() { return Unit().System; }
bool FontLibraryLoaded() { return Unit().Loaded; }
const TFontCacheEntries& FontLibraryEntries() { return Unit().Lib; }
// Does not start the unit. Hooks stay registered after FinalizeQuickFonts and run again at the
// next unload.
void AddFontLibraryUnloadHook(void (*Hook)()) {
  auto& h = RawUnit().UnloadHooks;
  if (Hook && std::find(h.begin(), h.end(), Hook) == h.end()) h.push_back(Hook);
}

// Only the presets are resolved again; other descriptors keep the path they already have.
void SetFontFolders(std::vector<std::u16string> Folders) {
  Unit();
  RawUnit().Folders = std::move(Folders);
  RebuildPresets();
}
// Neither starts the unit nor rebuilds the presets, whose files do not come from this table.
// SystemRead keeps a later start from overwriting it.
void SetSystemFontTable(std::vector<TSystemFontRecord> Table) {
  RawUnit().System = std::move(Table);
  RawUnit().SystemRead = true;
}
void RebuildPresets() {
  Unit();
  BuildPresets();
}
namespace {
// Dropping changes no membership of Live and calls no handler, so the set is stable during the
// loop.
void DropAllFontObjects() {
  for (TQuickFont* f : RawUnit().Live) TQuickFontAccess::DropFontObject(*f);
}
void RunUnloadHooks() {
  for (auto* h : RawUnit().UnloadHooks) h();
}
}  // namespace

// Hooks and font objects go first, while the old entries still match them. Entries without
// AcquireFont count as a missing library.
void SetFontLibraryForTests(const TFontCacheEntries* Entries) {
  TFontUnit& u = Unit();
  RunUnloadHooks();
  DropAllFontObjects();  // they belong to the old library
  u.Presets.clear();
  u.Lib = Entries ? *Entries : TFontCacheEntries{};
  u.Loaded = Entries && Entries->AcquireFont;
  BuildPresets();
}
// Read only when a start fails to load the library, so set it before first use.
void SetFontLibraryMissingHandler(void (*Handler)()) { RawUnit().MissingHandler = Handler; }

// Hooks, presets and the remaining font objects must all go before the module is freed, because
// releasing them runs its code. Descriptors that outlive this call are left dirty, and using one
// starts the unit again.
void FinalizeQuickFonts() {
  TFontUnit& u = RawUnit();
  if (!u.Started) return;
  RunUnloadHooks();
  u.Presets.clear();
  DropAllFontObjects();
  PlatformFreeFontLibrary(u.Module);
  u.Module = nullptr;
  u.Lib = TFontCacheEntries{};
  u.Loaded = false;
  u.Started = false;
  u.Folders.clear();
}

// --- the descriptor

TQuickFont::TQuickFont() : FName("arial") {
  // Starts the unit if needed, since the path depends on the folders.
  FFileName = DefaultFile();
  RawUnit().Live.insert(this);
}
// Leaves name and file empty and does not start the unit, so creating controls loads no library.
TQuickFont::TQuickFont(const void*) { RawUnit().Live.insert(this); }

TQuickFont::~TQuickFont() {
  RawUnit().Live.erase(this);
  if (FFont) FFont->Release();
}

void TQuickFont::Changed() {
  if (OnChange) OnChange.Code(OnChange.Data, *this);
}

// Equal values return early, which spares a new font object and a signal.
void TQuickFont::SetRecordFloat(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  FDirty = true;
  Changed();
}

// A preset name copies the whole preset, rendering values and spacing included. Any other name
// changes only name and file: the system table is asked for the plain style, and an unknown face
// is treated as a file name.
void TQuickFont::SetName(const std::string& Value) {
  if (TQuickFont* p = FindPreset(Value); p && p != this) {
    AssignPreset(*p);
    return;
  }
  std::string file = Value;
  const std::u16string sysFile = FindSystemFace(Unit().System, Value, 0);
  if (!sysFile.empty()) file = Utf16ToUtf8(sysFile);
  const std::u16string path = ResolveFontFile(file);
  // Set before SetFile, which may signal OnChange, so that a handler sees the new name.
  FName = Value;
  TQuickFontAccess::SetFile(*this, path);
}

// Keeps the height within 1 to 1000: −11 gives 11, 0 gives 1 and 5000 gives 1000.
void TQuickFont::SetHeight(float Value) {
  float v = std::fabs(Value);
  if (!(v >= 1)) v = 1;  // NaN too
  SetRecordFloat(FRec.Height, std::min(v, 1000.0f));
}
// Points to pixels at 96 per inch: 9 points give 12.
void TQuickFont::SetSize(float Value) { SetHeight(std::fabs(Value * 4.0f / 3.0f)); }
void TQuickFont::SetAspect(float Value) { SetRecordFloat(FRec.Aspect, Value); }
void TQuickFont::SetWeight(float Value) { SetRecordFloat(FRec.Weight, Value); }
void TQuickFont::SetWeightAspect(float Value) { SetRecordFloat(FRec.WeightAspect, Value < 0 ? 0 : Value); }
void TQuickFont::SetItalic(float Value) { SetRecordFloat(FRec.Italic, Value); }
void TQuickFont::SetSharpness(float Value) { SetRecordFloat(FRec.Sharpness, Value); }
void TQuickFont::SetFilter(TQFFilter Value) {
  if (FRec.Filter == Value) return;
  FRec.Filter = Value;
  FDirty = true;
  Changed();
}
void TQuickFont::SetHinting(TQFHinting Value) {
  if (FRec.Hinting == Value) return;
  FRec.Hinting = Value;
  FDirty = true;
  Changed();
}
void TQuickFont::SetFontOptions(uint32_t Value) {
  if (FRec.Options == Value) return;
  FRec.Options = Value;
  FDirty = true;
  Changed();
}
// Does not mark the font dirty, because colour goes with each drawing request and is not part of
// the font record.
void TQuickFont::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}

bool TQuickFont::HeightStored() const { return FindPreset(FName) == nullptr; }

// The font object is not shared; this descriptor acquires its own on next use.
void TQuickFont::AssignPreset(const TQuickFont& Source) {
  if (&Source == this) return;
  FName = Source.FName;
  FFileName = Source.FFileName;
  FRec = Source.FRec;
  FXSpacing = Source.FXSpacing;
  FYSpacing = Source.FYSpacing;
  FMaxXSpacing = Source.FMaxXSpacing;
  FYOffset = Source.FYOffset;
  FDirty = true;
  Changed();
}

// Sets the colour directly first, so that the single signal from AssignPreset covers both changes.
void TQuickFont::Assign(const TQuickFont& Source) {
  FColor = Source.FColor;
  AssignPreset(Source);
}

// Only an unnamed descriptor takes the whole font. A named one takes just the colour, and only
// while its own is still −1, meaning unset.
void TQuickFont::AssignFont(const TFontInfo& Font) {
  if (FName.empty()) FromFont(Font);
  else if (FColor == -1) SetColor(Font.Color);
}

// Resets everything but OnChange, applies the font, then maps some common interface fonts to
// presets.
void TQuickFont::FromFont(const TFontInfo& Font) {
  FRec = TQFFontRecord{};
  FXSpacing = 0; FYSpacing = 1; FMaxXSpacing = 8; FYOffset = 0;
  FColor = -1;
  FDirty = true;
  SetName(Font.Name);
  SetSize(float(Font.Size));
  // Comes after SetSize and so decides the height: the default −11 gives 11.
  SetHeight(float(std::abs(Font.Height)));
  if (Font.Bold) SetWeight(1.0f / 3.0f);
  else SetAspect(0.96f);
  if (Font.Italic) SetItalic(0.5f);
  const float h = Height();
  const std::string& n = Font.Name;
  // Choosing a preset replaces the height, weight and italic set above. Tahoma at 9 bold becomes
  // P_SmallBold, up to 10 P_Small, at 11 or 12 P_Normal; at 13 it stays Tahoma.
  if (SameText(n, "Tahoma") && h == 9 && Font.Bold) SetName("P_SmallBold");
  else if (SameText(n, "Tahoma") && h <= 10) SetName("P_Small");
  else if ((SameText(n, "Tahoma") && h <= 12) || SameText(n, "MS Sans Serif")) SetName("P_Normal");
  else if (SameText(n, "Arial") && h <= 12 && Font.Bold) SetName("P_NormalBold");
  else if (n == "Segoe UI") {
    SetName("segoeui");
    if (h == 10) SetHeight(9);
    else if (h == 12) SetHeight(13);
  }
  SetColor(Font.Color);
}

// 0x00112233 gives 0xFF332211, and the unset colour −1 gives opaque white.
uint32_t TQuickFont::ColorValue() const {
  const uint32_t c = uint32_t(FColor);
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// The descriptor owns the returned object, which is valid only until the next change or library
// unload. After a failure FFont is null, so each later call tries again.
IQFFont* TQuickFont::FontObject() {
  if (!FDirty && FFont) return FFont;
  TFontUnit& u = Unit();
  if (FFont) { FFont->Release(); FFont = nullptr; }
  FDirty = false;
  if (!u.Loaded || !u.Lib.AcquireFont) return nullptr;
  std::u16string path = FFileName;
  if (!PlatformFileExists(path)) {
    const std::u16string fb = FallbackFile(*this);
    // FFileName is left alone, so the descriptor still reports the file that was asked for.
    if (!fb.empty()) path = fb;
  }
  FFont = u.Lib.AcquireFont(Utf16ToUtf8(path).c_str(), &FRec);
  return FFont;
}

bool TQuickFont::Request(TQFTextRequest& R) {
  IQFFont* f = FontObject();
  return f && f->TextRequest(&R) == 1;
}

// At height 11 the substitutes are baseline 9, line height 13.2 and cap height 7.7.
void TQuickFont::Metrics(TQFMetrics& M) {
  IQFFont* f = FontObject();
  if (f && f->GetMetrics(&M) == 1) return;
  // Without the library: plausible proportions, so that layouts keep their shape.
  M.Baseline = int32_t(std::lround(FRec.Height * 0.8));
  M.LineHeight = FRec.Height * 1.2f;
  M.CapHeight = FRec.Height * 0.7f;
}

namespace {
TQFTextRequest MakeRequest(const std::u16string& Text, const TQuickFont& F, double L, double T, double R, double B,
                           uint32_t Options) {
  TQFTextRequest q;
  std::memset(&q, 0, sizeof q);
  q.Left = L; q.Top = T; q.Right = R; q.Bottom = B;
  // Points into the caller's string, which must outlive the request.
  q.Text = Text.c_str();
  q.Options = Options;
  q.XSpacing = F.XSpacing(); q.YSpacing = F.YSpacing(); q.MaxXSpacing = F.MaxXSpacing();
  return q;
}
// Adds qfReturnBounds unless the caller chose a kind of bounds, since the size is read from them.
// The cleared bits all lie below 0x4000, so the bounds flags are untouched.
uint32_t MeasureOptions(uint32_t Options) {
  if (!(Options & (qfReturnBounds | qfReturnBoundsClip))) Options |= qfReturnBounds;
  return (Options & ~0x2DFBu) | qfMeasureOnly;
}
}  // namespace

void TQuickFont::TextExtent(const std::u16string& Text, int32_t& Width, int32_t& Height, uint32_t Options) {
  TQFTextRequest q = MakeRequest(Text, *this, 0, 0, kMeasureSize, kMeasureSize, MeasureOptions(Options));
  if (!Request(q)) { Width = Height = 0; return; }
  // Adding almost a half rounds fractions up: 10.2 becomes 10.7 and then 11. The height is simply
  // rounded.
  Width = RoundEven(q.Right + 0.49999999999999994);
  Height = RoundEven(q.Bottom);
}

void TQuickFont::TextExtentF(const std::u16string& Text, double& Width, double& Height, uint32_t Options,
                             uint32_t Flags) {
  TQFTextRequest q = MakeRequest(Text, *this, 0, 0, kMeasureSize, kMeasureSize, MeasureOptions(Options));
  if (!Request(q)) { Width = Height = 0; return; }
  // Bit 0 of Flags measures from the origin instead of the text's left edge: bounds of 2 to 12
  // give 12 with it, 10 without.
  Width = (Flags & 1) ? q.Right : q.Right - q.Left;
  Height = q.Bottom - q.Top;
}

// Rect is the layout rectangle on entry and the text's bounds on return.
void TQuickFont::TextLayout(const std::u16string& Text, float* Positions, TRectD& Rect, uint32_t Options) {
  TQFTextRequest q = MakeRequest(Text, *this, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom,
                                 Options | qfFillPositions | qfMeasureOnly);
  q.Positions = Positions;
  if (!Request(q)) {
    // No library: every character at the rectangle's corner, one line high.
    if (Positions)
      for (size_t i = 0; i <= Text.size(); ++i) {
        Positions[i * 3] = Positions[i * 3 + 1] = float(Rect.Left);
        Positions[i * 3 + 2] = float(i == Text.size() ? Rect.Top + LinePitch() : Rect.Top);
      }
    Rect.Right = Rect.Left;
    Rect.Bottom = Rect.Top + LinePitch();
    return;
  }
  Rect = TRectD{q.Left, q.Top, q.Right, q.Bottom};
}

// Draws with the clip rectangle's corner as origin and its size as the target, then shifts the
// bounds back. With Rect.Left 50 and a clip starting at 20, the request gets 30, and a returned 30
// becomes 50 again.
void TQuickFont::DrawText(TDIB& Surface, const std::u16string& Text, TRectD& Rect, uint32_t Options, uint32_t Colour,
                          int32_t Alpha) {
  const bool bounds = (Options & (qfReturnBounds | qfReturnBoundsClip)) != 0;
  // Invisible text still has to be laid out when the caller wants its bounds.
  if (Alpha <= 0 && !bounds) return;
  const TRect saved = Surface.ClipRect();
  const bool clip = (Options & qfClipToRect) != 0;
  if (clip) {
    const TRect r{RoundEven(Rect.Left), RoundEven(Rect.Top), RoundEven(Rect.Right), RoundEven(Rect.Bottom)};
    if (!Surface.IntersectClipRect(r)) {
      // This early return must restore the clip as well, or later drawing on the surface would
      // stay clipped.
      Surface.SetClipRect(saved);
      if (bounds) Rect = TRectD{};
      return;
    }
  }
  const TRect c = Surface.ClipRect();
  TQFTextRequest q = MakeRequest(Text, *this, Rect.Left - c.Left, Rect.Top - (c.Top - FYOffset), Rect.Right - c.Left,
                                 Rect.Bottom - (c.Top - FYOffset), Options);
  // For other depths or an empty clip the target stays null, and the request can then only serve
  // for bounds.
  if (Surface.BitCount() == 32 && c.Right > c.Left && c.Bottom > c.Top && Surface.Buffer()) {
    q.Target = Surface.PixelAddr(c.Left, c.Top);
    q.Stride = int32_t(Surface.WidthBytes());
    q.Width = c.Right - c.Left;
    q.Height = c.Bottom - c.Top;
  }
  q.Color = Colour;
  q.Alpha = Alpha;
  if (Request(q) && bounds) {
    // The vertical offset stays in the bounds for qfReturnBoundsClip and is taken out otherwise.
    // With clip top 4 and offset 2, a returned top of 8 becomes 12 or 10.
    const double dy = (Options & qfReturnBoundsClip) ? c.Top : c.Top - FYOffset;
    Rect = TRectD{q.Left + c.Left, q.Top + dy, q.Right + c.Left, q.Bottom + dy};
  }
  if (clip) Surface.SetClipRect(saved);
}

void DrawText(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, TRect& Rect, uint32_t Options,
              uint32_t Colour, int32_t Alpha) {
  TRectD r{double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom)};
  Font.DrawText(Surface, Text, r, Options, Colour, Alpha);
  if (Options & (qfReturnBounds | qfReturnBoundsClip))
    Rect = TRect{RoundEven(r.Left), RoundEven(r.Top), RoundEven(r.Right), RoundEven(r.Bottom)};
}

int32_t TQuickFont::Baseline() {
  TQFMetrics m{};
  Metrics(m);
  return m.Baseline;
}
float TQuickFont::LineHeight() {
  TQFMetrics m{};
  Metrics(m);
  return m.LineHeight;
}
int32_t TQuickFont::LinePitch() { return RoundEven(LineHeight() * FYSpacing); }
float TQuickFont::CapHeight() {
  TQFMetrics m{};
  Metrics(m);
  return m.CapHeight;
}
// About two and a half cap heights, with the part beyond the cap height forced odd by the | 1. Cap
// height 8 at scale 1 gives 20 − 8 = 12, made 13, so 21.
int32_t TQuickFont::ItemHeight(double Scale) {
  const float cap = CapHeight();
  const int32_t a = RoundEven(cap);
  return a + ((RoundEven(cap * 2.5 * Scale) - a) | 1);
}
// Baseline 9 with cap height 7.7, rounded to 8, gives 18 − 8 − 1 = 9.
int32_t TQuickFont::CapCentreHeight() { return 2 * Baseline() - RoundEven(CapHeight()) - 1; }

// Works on RawUnit because it also runs during the start. Replacing a preset invalidates pointers
// to the old one, and any rebuild discards presets that callers added.
void TQuickFont::RegisterPreset(std::unique_ptr<TQuickFont> Preset) {
  if (!Preset) return;
  auto& p = RawUnit().Presets;
  for (auto& e : p)
    if (SameText(e->FName, Preset->FName)) {
      e = std::move(Preset);
      return;
    }
  p.push_back(std::move(Preset));
}

// Ignores case and starts the unit if needed. The table keeps ownership, so do not hold the
// pointer across a rebuild, a replacement or FinalizeQuickFonts.
TQuickFont* TQuickFont::FindPreset(const std::string& Name) {
  TFontUnit& u = RawUnit();
  if (!u.Started) Unit();
  for (auto& e : u.Presets)
    if (SameText(e->FName, Name)) return e.get();
  return nullptr;
}

}  // namespace rz
