// Binary interface of the font cache library (QuickFontCache_x64.dll): the records that cross
// it, the slot tables of its two objects and its C exports. Everything here is plain data and
// abstract slots so that the DLL and its callers may be built apart; the layouts are fixed by
// static_asserts. No exception ever leaves a slot or an export.
//
// Threads: font objects and the animation clock belong to the user-interface thread. The
// library guards its shared tables itself, so several instances on one thread are fine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rz::fontcache {

#pragma pack(push, 1)

// Rendering parameters of a font, as the descriptor hands them over (one block).
struct TQFFontRecord {
  uint32_t Zero = 0;
  float Height = 16;       // em size in pixels
  float Aspect = 1;        // width factor
  float Weight = 0;        // emboldening (negative thins)
  float WeightAspect = 0;  // vertical share of the emboldening
  float Italic = 0;        // slant
  float Sharpness = 1;     // contrast of the coverage
  uint16_t Filter = 1;     // TQFFilter
  uint16_t Hinting = 1;    // TQFHinting
  uint32_t Options = 0;    // kFontSymbol, ...
};

// One text operation: layout, optional drawing, optional positions.
struct TQFTextRequest {
  uint32_t Zero;
  uint8_t* Target;      // pixel at the clip's top-left corner (32-bit premultiplied BGRA)
  int32_t Stride;       // bytes per target row
  int32_t Width;        // clip width
  int32_t Height;       // clip height
  double Left, Top, Right, Bottom;  // layout rectangle relative to Target; receives the bounds
  const char16_t* Text;  // zero-terminated UTF-16
  uint32_t Color;        // premultiplied 0xAARRGGBB
  int32_t Alpha;         // 256 opaque; up to 512 boosts partial coverage
  uint32_t Options;      // layout options below
  double XSpacing, YSpacing, MaxXSpacing;
  float* Positions;      // (length + 1) × {left, right, top}
};

// Font metrics in pixels.
struct TQFMetrics {
  uint32_t Zero;
  int32_t Baseline;    // top of a line to its baseline
  float LineHeight;    // distance between lines
  float CapHeight;     // height of the capitals
};

struct TQFStats {
  uint32_t Size;           // sizeof(TQFStats), set by the caller
  uint32_t Faces;          // font files held
  uint32_t Fonts;          // live font objects
  uint32_t Glyphs;         // cached glyph images
  uint64_t GlyphBytes;     // bytes held by the glyph cache
  uint64_t Hits, Misses;   // glyph cache lookups
};

#pragma pack(pop)

static_assert(sizeof(TQFFontRecord) == 36);
static_assert(offsetof(TQFFontRecord, Height) == 4 && offsetof(TQFFontRecord, Sharpness) == 24);
static_assert(offsetof(TQFFontRecord, Filter) == 28 && offsetof(TQFFontRecord, Hinting) == 30);
static_assert(offsetof(TQFFontRecord, Options) == 32);
static_assert(sizeof(TQFTextRequest) == 108);
static_assert(offsetof(TQFTextRequest, Target) == 4 && offsetof(TQFTextRequest, Stride) == 12);
static_assert(offsetof(TQFTextRequest, Width) == 16 && offsetof(TQFTextRequest, Height) == 20);
static_assert(offsetof(TQFTextRequest, Left) == 24 && offsetof(TQFTextRequest, Bottom) == 48);
static_assert(offsetof(TQFTextRequest, Text) == 56 && offsetof(TQFTextRequest, Color) == 64);
static_assert(offsetof(TQFTextRequest, Alpha) == 68 && offsetof(TQFTextRequest, Options) == 72);
static_assert(offsetof(TQFTextRequest, XSpacing) == 76 && offsetof(TQFTextRequest, MaxXSpacing) == 92);
static_assert(offsetof(TQFTextRequest, Positions) == 100);
static_assert(sizeof(TQFMetrics) == 16 && offsetof(TQFMetrics, Baseline) == 4);
static_assert(offsetof(TQFMetrics, LineHeight) == 8 && offsetof(TQFMetrics, CapHeight) == 12);

// Filters (TQFFilter) and hinting modes (TQFHinting), in member order.
enum : uint16_t {
  QFF_None, QFF_Default, QFF_Sharper, QFF_Smoother, QFF_Greyscale, QFF_Blur,
  QFF_LightShadow, QFF_StrongShadow, QFF_Glow, QFF_OutGlow, QFF_Count
};
enum : uint16_t { QFH_None, QFH_Default, QFH_Light, QFH_Internal, QFH_LCD, QFH_Count };

// Font record option bits.
constexpr uint32_t kFontSymbol = 0x20;  // glyph font: codes map straight, private-use fallbacks

// Layout option bits of a text request.
constexpr uint32_t kAlignRight = 0x1;
constexpr uint32_t kAlignCenter = 0x2;
constexpr uint32_t kVertMask = 0x38;       // any value here also means a single line
constexpr uint32_t kVertBaseline = 0x08;   // the rectangle's top is the baseline
constexpr uint32_t kVertBottom = 0x10;
constexpr uint32_t kVertCenter = 0x18;
constexpr uint32_t kVertCapCenter = 0x20;  // capital height centred
constexpr uint32_t kVertInkCenter = 0x28;  // glyph box centred
constexpr uint32_t kEllipsis = 0x40;
constexpr uint32_t kMidEllipsis = 0x100;
constexpr uint32_t kCharBreak = 0x400;
constexpr uint32_t kWordBreak = 0x800;
constexpr uint32_t kFillWidth = 0x2000;
constexpr uint32_t kFillKeepLast = 0x4000;  // with kFillWidth: paragraph ends stay natural
constexpr uint32_t kSubPixel = 0x8000;      // pen positions keep fractions (else whole pixels)
constexpr uint32_t kInkBounds = 0x20000;    // bounds are the glyph box, not the line box
constexpr uint32_t kClipToRect = 0x40000;   // handled by the descriptor
constexpr uint32_t kMeasureOnly = 0x80000;
constexpr uint32_t kReturnBounds = 0x100000;
constexpr uint32_t kReturnBoundsClip = 0x200000;
constexpr uint32_t kEditing = 0x4000000;    // spaces at a wrap keep their width
constexpr uint32_t kFillPositions = 0x8000000;

// Inline formatting codes (zero width, never drawn). Each stays in force until the next code
// of its class within the request.
//   U+E400..U+E4FF  opacity: U+E400 full, U+E4nn draws at nn/256 of the request's alpha.
//   U+E500..U+E5FF  size: U+E500 full, U+E5nn draws at nn/256 of the height on the same
//                   baseline; U+E5A0 (62.5 %) marks the decimal part of a number.
constexpr char16_t kCodeFirst = 0xE400, kCodeLast = 0xE5FF;
constexpr char16_t kDecimalPart = 0xE5A0;

// The font object's slot table. Slots 1 and 2 are reserved and answer 0.
class IQFFont {
 public:
  virtual void Release() noexcept = 0;                          // slot 0
  virtual int32_t Reserved1() noexcept = 0;                     // slot 1
  virtual int32_t Reserved2() noexcept = 0;                     // slot 2
  virtual int32_t TextRequest(TQFTextRequest* R) noexcept = 0;  // slot 3: 1 done, 0 refused
  virtual int32_t GetMetrics(TQFMetrics* M) noexcept = 0;       // slot 4

 protected:
  ~IQFFont() = default;
};

// A parameterless method of an object: Code(Data).
struct TQFMethod {
  void (*Code)(void* Data) = nullptr;
  void* Data = nullptr;
  friend bool operator==(const TQFMethod&, const TQFMethod&) = default;
};

// The shared animation clock's slot table. Tick methods run on the thread that first
// subscribed (the user-interface thread); a method may unsubscribe itself or others, or
// subscribe new ones (called from the next tick on), during its call.
class IQFAnimClock {
 public:
  virtual int32_t AddRef() noexcept = 0;                          // slot 0
  virtual int32_t TickCount() noexcept = 0;                       // slot 1
  virtual int32_t Elapsed() noexcept = 0;                         // slot 2
  virtual int32_t Interval() noexcept = 0;                        // slot 3
  virtual void SetInterval(int32_t Milliseconds) noexcept = 0;    // slot 4
  virtual void Release() noexcept = 0;                            // slot 5
  virtual int32_t SubscriberCount() noexcept = 0;                 // slot 6
  virtual int32_t Reserved7() noexcept = 0;                       // slot 7
  virtual int32_t Subscribe(TQFMethod M) noexcept = 0;            // slot 8: 0 no, 1 added, 2 already
  virtual bool Unsubscribe(TQFMethod M) noexcept = 0;             // slot 9
  virtual bool UnsubscribeAll(void* Object) noexcept = 0;         // slot 10

 protected:
  ~IQFAnimClock() = default;
};

// Exported entry points. Path is UTF-8.
using TFontCache_AcquireFont = IQFFont* (*)(const char* Path, const TQFFontRecord* Descriptor);
using TAcquireSharedAnimTimer = IQFAnimClock* (*)();
using TFontCache_CleanUp = void (*)();
using TFontCache_GetStats = int32_t (*)(TQFStats* Stats);
using TAcquireSharedThreadBank = void* (*)();

struct TFontCacheEntries {
  TFontCache_AcquireFont AcquireFont = nullptr;
  TAcquireSharedAnimTimer AcquireSharedAnimTimer = nullptr;
  TFontCache_CleanUp CleanUp = nullptr;
  TFontCache_GetStats GetStats = nullptr;
  TAcquireSharedThreadBank AcquireSharedThreadBank = nullptr;
};

// The entries of the core linked into this binary (native builds link the core statically).
const TFontCacheEntries& StaticFontCacheEntries();

}  // namespace rz::fontcache
