// Font descriptors (TQuickFont) and the tables behind them: the named presets, the two font
// folders and the system's face-to-file table.
//
// A descriptor names a font file (directly, by face name or through a preset), carries the
// rendering parameters of the font cache library and measures and draws text into a TDIB
// through the library's font object, which it acquires lazily after every change. Callers own
// their descriptors; the preset table owns the presets.
//
// The unit starts on first use (library loaded, folders set, presets built) and ends with
// FinalizeQuickFonts, which the plug-in calls when it unloads. On Windows the library is the
// DLL found by the shared library locator; a missing DLL shows one message box, after which
// text measures with fallback metrics and draws nothing. Natively the statically linked core
// serves.
//
// User-interface thread only; the tables are unguarded globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DIBmp.h"
#include "libs/fontcache/QuickFontCache.h"
#include "platform/Geometry.h"

namespace rz {

enum TQFFilter : uint16_t {
  QFF_None, QFF_Default, QFF_Sharper, QFF_Smoother, QFF_Greyscale, QFF_Blur,
  QFF_LightShadow, QFF_StrongShadow, QFF_Glow, QFF_OutGlow
};
enum TQFHinting : uint16_t { QFH_None, QFH_Default, QFH_Light, QFH_Internal, QFH_LCD };

// Option bits the descriptor handles itself; all others pass to the library as layout options
// (see libs/fontcache/QuickFontCache.h for their meaning).
constexpr uint32_t qfClipToRect = 0x40000;
constexpr uint32_t qfMeasureOnly = 0x80000;
constexpr uint32_t qfReturnBounds = 0x100000;
constexpr uint32_t qfReturnBoundsClip = 0x200000;
constexpr uint32_t qfFillPositions = 0x8000000;
constexpr uint32_t qfSymbolFont = 0x20;  // font record option of the glyph fonts

struct TRectD {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// What a descriptor takes from a platform font.
struct TFontInfo {
  std::string Name;
  int32_t Size = 8;     // points
  int32_t Height = -11; // pixels (negative: character height)
  bool Bold = false, Italic = false;
  TColor Color = 0;
};

class TQuickFont;
// OnChange: an (object, method) pair, comparable.
struct TQuickFontEvent {
  void (*Code)(void* Data, TQuickFont& Sender) = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  friend bool operator==(const TQuickFontEvent&, const TQuickFontEvent&) = default;
};

class TQuickFont {
 public:
  TQuickFont();
  // A descriptor for a control: Name stays empty so that the control's font is copied in on
  // first use (AssignFont).
  explicit TQuickFont(const void* OwnerControl);
  ~TQuickFont();
  TQuickFont(const TQuickFont&) = delete;
  TQuickFont& operator=(const TQuickFont&) = delete;

  // --- properties
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  const std::u16string& FileName() const { return FFileName; }
  float Height() const { return FRec.Height; }
  void SetHeight(float Value);
  float Size() const { return FRec.Height / (4.0f / 3.0f); }
  void SetSize(float Value);
  float Aspect() const { return FRec.Aspect; }
  void SetAspect(float Value);
  float Weight() const { return FRec.Weight; }
  void SetWeight(float Value);
  float WeightAspect() const { return FRec.WeightAspect; }
  void SetWeightAspect(float Value);
  float Italic() const { return FRec.Italic; }
  void SetItalic(float Value);
  float Sharpness() const { return FRec.Sharpness; }
  void SetSharpness(float Value);
  TQFFilter Filter() const { return TQFFilter(FRec.Filter); }
  void SetFilter(TQFFilter Value);
  TQFHinting Hinting() const { return TQFHinting(FRec.Hinting); }
  void SetHinting(TQFHinting Value);
  uint32_t FontOptions() const { return FRec.Options; }
  void SetFontOptions(uint32_t Value);
  double XSpacing() const { return FXSpacing; }
  void SetXSpacing(double V) { FXSpacing = V; }
  double YSpacing() const { return FYSpacing; }
  void SetYSpacing(double V) { FYSpacing = V; }
  double MaxXSpacing() const { return FMaxXSpacing; }
  void SetMaxXSpacing(double V) { FMaxXSpacing = V; }
  double YOffset() const { return FYOffset; }
  void SetYOffset(double V) { FYOffset = V; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TQuickFontEvent OnChange;
  // Height is stored in forms only when Name is not a preset.
  bool HeightStored() const;
  bool Dirty() const { return FDirty; }
  const fontcache::TQFFontRecord& FontRecord() const { return FRec; }

  // --- copying
  // Name, file, font record and the four spacing values (not Color); signals a change.
  void AssignPreset(const TQuickFont& Source);
  void Assign(const TQuickFont& Source);
  void AssignFont(const TFontInfo& Font);
  void FromFont(const TFontInfo& Font);
  // Color as a pixel value: red and blue exchanged, alpha 255.
  uint32_t ColorValue() const;

  // --- text
  void TextExtent(const std::u16string& Text, int32_t& Width, int32_t& Height, uint32_t Options = 0);
  void TextExtentF(const std::u16string& Text, double& Width, double& Height, uint32_t Options = 0,
                   uint32_t Flags = 0);
  // Positions must hold (Text.size() + 1) × 3 floats.
  void TextLayout(const std::u16string& Text, float* Positions, TRectD& Rect, uint32_t Options);
  void DrawText(TDIB& Surface, const std::u16string& Text, TRectD& Rect, uint32_t Options, uint32_t Colour,
                int32_t Alpha);

  // --- metrics
  int32_t Baseline();
  float LineHeight();
  int32_t LinePitch();
  float CapHeight();
  int32_t ItemHeight(double Scale);
  int32_t CapCentreHeight();

  // The preset table takes the descriptor, replacing (and destroying) one of the same name.
  static void RegisterPreset(std::unique_ptr<TQuickFont> Preset);
  static TQuickFont* FindPreset(const std::string& Name);

  // The library's font object (acquired when dirty); null without the library.
  fontcache::IQFFont* FontObject();

 private:
  friend struct TQuickFontAccess;
  void Changed();
  void SetRecordFloat(float& Field, float Value);
  bool Request(fontcache::TQFTextRequest& R);
  void Metrics(fontcache::TQFMetrics& M);

  fontcache::IQFFont* FFont = nullptr;
  bool FDirty = true;
  std::string FName;
  std::u16string FFileName;
  fontcache::TQFFontRecord FRec;
  double FXSpacing = 0, FYSpacing = 1, FMaxXSpacing = 8, FYOffset = 0;
  TColor FColor = -1;
};

// DrawText of TDIB: integer rectangle; returned bounds are rounded.
void DrawText(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, TRect& Rect, uint32_t Options,
              uint32_t Colour, int32_t Alpha);

// --- the unit's tables

struct TSystemFontRecord {
  std::string Face;
  std::u16string FileName;
  uint8_t Style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
};

// Records of one registry value of the system font list (empty when the value does not qualify).
std::vector<TSystemFontRecord> ParseSystemFontValue(const std::u16string& ValueName, const std::u16string& Data);
// The file of a face in the wanted style, or empty.
std::u16string FindSystemFace(const std::vector<TSystemFontRecord>& Table, const std::string& Face, uint8_t Style);
// Resolves a font file name through the folders (".ttf" added without an extension).
std::u16string ResolveFontFile(const std::string& FileName);

const std::vector<std::u16string>& FontFolders();
const std::vector<TSystemFontRecord>& SystemFontTable();
// Whether the library was loaded.
bool FontLibraryLoaded();
// The loaded library's entries (all null without it); starts the unit.
const fontcache::TFontCacheEntries& FontLibraryEntries();
// Hooks run just before the library is released or replaced (FinalizeQuickFonts,
// SetFontLibraryForTests), so that objects it made, such as the animation clock, are given back
// while its code is still loaded. A hook is added once however often it is passed.
void AddFontLibraryUnloadHook(void (*Hook)());

// Test and start-up seams: replace the folders or the system table and build the presets again.
void SetFontFolders(std::vector<std::u16string> Folders);
void SetSystemFontTable(std::vector<TSystemFontRecord> Table);
void RebuildPresets();
// Replaces the library entries (null: as if the library were missing) and rebuilds the presets.
void SetFontLibraryForTests(const fontcache::TFontCacheEntries* Entries);
// Called instead of the message box when the library is missing (tests).
void SetFontLibraryMissingHandler(void (*Handler)());
// The unit's end: destroys every preset and releases the library.
void FinalizeQuickFonts();

}  // namespace rz
