// The 32-bit device-independent surface every control paints into (TDIB), the image strip of
// button glyphs (TDIBmp) and the pool of scratch surfaces.
//
// Pixels live in a reference-counted shared image; assigning one surface to another shares
// them, every raster operation writes straight into the current image. Rows are top-down, the
// stride is a multiple of 4 bytes, 32-bit pixels are 0xAARRGGBB (bytes B, G, R, A) with
// premultiplied alpha. Colour arguments of the raster operations are such pixel values.
//
// Coordinates are in the current coordinate system (see MoveOrigin); rectangles exclude right
// and bottom. Most operations clip against ClipRect(); the pixel routines do not check bounds.
//
// User-interface thread only; the empty image, the palette manager and the scratch pool are
// unguarded globals. All of it is plain memory; the device-context adapters exist only in the
// Windows build (DIBmp_win32.cpp) and do nothing elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "graphics/ByteStream.h"
#include "platform/DispMetrics.h"
#include "platform/Geometry.h"

namespace rz {

// --- errors

// Unreadable image data: "DIB is invalid".
class EInvalidGraphic : public std::runtime_error {
 public:
  EInvalidGraphic() : std::runtime_error("DIB is invalid") {}
  explicit EInvalidGraphic(const char* Msg) : std::runtime_error(Msg) {}
};
// A DIB section (or pixel memory) that cannot be made: "DIB cannot be made".
class EOutOfResources : public std::runtime_error {
 public:
  EOutOfResources() : std::runtime_error("DIB cannot be made") {}
};
// A scratch surface that went missing from the pool: "Invalid DIB".
class EInvalidDIB : public std::runtime_error {
 public:
  EInvalidDIB() : std::runtime_error("Invalid DIB") {}
};

// --- pixel description

enum TDIBPixelMode : uint8_t { pmNormal = 0, pmAdd = 1 };

struct TRGBQuad {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
using TColorTable = std::array<TRGBQuad, 256>;

// Channel masks of 16- and 32-bit pixels; blue lowest, green above, red on top.
struct TDIBPixelFormat {
  uint32_t RBitMask = 0xFF0000, GBitMask = 0xFF00, BBitMask = 0xFF;
  int32_t RBitCount = 8, GBitCount = 8, BBitCount = 8;
  int32_t RShift = 16, GShift = 8, BShift = 0;
  int32_t RBitCount2 = 0, GBitCount2 = 0, BBitCount2 = 0;

  static TDIBPixelFormat FromCounts(int32_t R, int32_t G, int32_t B);
  // Counts each mask's run of set bits from its lowest set bit.
  static TDIBPixelFormat FromMasks(uint32_t R, uint32_t G, uint32_t B);
  uint32_t Pack(uint8_t R, uint8_t G, uint8_t B) const;
  void Unpack(uint32_t Pixel, uint8_t& R, uint8_t& G, uint8_t& B) const;
  bool SameMasks(const TDIBPixelFormat& O) const {
    return RBitMask == O.RBitMask && GBitMask == O.GBitMask && BBitMask == O.BBitMask;
  }
};

// BITMAPINFOHEADER as stored in the header block.
struct TBitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

// biCompression values (named apart from the platform macros).
constexpr uint32_t biRgb = 0, biRle8 = 1, biRle4 = 2, biBitFields = 3;

// Pixels and their description, shared by the surfaces assigned from one another.
class TDIBSharedImage {
 public:
  // Creating an image: sized, described, pixels allocated but not cleared (a compressed image
  // allocates nothing; its bytes come from the file). Raises EOutOfResources when the pixel
  // memory cannot be had.
  static TDIBSharedImage* Create(int32_t Width, int32_t Height, int32_t BitCount,
                                 const TDIBPixelFormat& Format, const TColorTable* Table,
                                 bool MemoryImage, bool Compressed);
  void AddRef() { ++FRefCount; }
  void Release();
  int32_t RefCount() const { return FRefCount; }

  TBitmapInfoHeader* Header() { return reinterpret_cast<TBitmapInfoHeader*>(HeaderBlock.data()); }
  TRGBQuad* HeaderColors() { return reinterpret_cast<TRGBQuad*>(HeaderBlock.data() + ColorTableOffset); }
  // Takes ownership of heap pixel bytes (run-length data read from a file).
  void AdoptBits(uint8_t* Bytes, int32_t Size);

  int32_t BitCount = 0;
  std::vector<uint8_t> HeaderBlock;  // header, masks (16 bits), ColorCount entries
  TColorTable ColorTable{};          // always 256 entries
  int32_t ColorCount = 0;
  int32_t ColorTableOffset = 40;
  void* DC = nullptr;  // memory device context of a section (Windows; made on first need)
  void* Section = nullptr;
  void* OldBitmap = nullptr;
  uintptr_t Palette = 0;
  bool PaletteChanged = false;
  uint8_t* Bits = nullptr;
  int32_t PixelSize = 0;
  int64_t WidthBytes = 0;
  int32_t Width = 0, Height = 0;
  TDIBPixelFormat Format;
  bool Compressed = false;
  bool MemoryImage = true;

 private:
  friend struct TDIBSharedImageAccess;
  TDIBSharedImage() = default;
  ~TDIBSharedImage();
  int32_t FRefCount = 1;
  bool FOwnsHeapBits = false;
  bool FGlobal = false;
};

// --- vector renderer hook
//
// Each surface owns at most one vector renderer. Its type belongs to the renderer binding; the
// surface only knows these hooks, which the binding installs once with SetRendererHooks. With
// no Create hook every Renderer() request answers null and vector drawing draws nothing.
struct TDIBRenderer;  // opaque
class TDIB;
struct TRendererHooks {
  // Makes a renderer for the surface (attached to its pixels); may return null.
  TDIBRenderer* (*Create)(TDIB& Surface) = nullptr;
  void (*Release)(TDIBRenderer* Renderer) = nullptr;
  // The surface's image changed: re-attach to Buffer(), Width(), Height(), WidthBytes(). When
  // missing the renderer is released instead and made again on the next request.
  void (*Attach)(TDIBRenderer* Renderer, TDIB& Surface) = nullptr;
  // Clip box in buffer coordinates (the clip shifted by the offsets).
  void (*SetClipBox)(TDIBRenderer* Renderer, const TRect& BufferRect) = nullptr;
  // Reset the transform and translate it by the surface offsets.
  void (*SetOrigin)(TDIBRenderer* Renderer, int32_t OffsetX, int32_t OffsetY) = nullptr;
};
using TRendererFactory = TDIBRenderer* (*)(TDIB& Surface);
void SetRendererHooks(const TRendererHooks& Hooks);
const TRendererHooks& RendererHooks();

// --- the surface

struct TRectF {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

class TDIB {
 public:
  // Create: empty, shares the global empty image.
  TDIB();
  // CreateSize: max(W,1) x max(H,1), format 8-8-8, colour table zero.
  TDIB(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryImage = true);
  // CreateCopy: same size, depth and memory flag; with CopyPixels a DrawTo of the whole source.
  TDIB(const TDIB& Source, bool CopyPixels);
  // A surface over caller-owned memory, never freed by the surface.
  static std::unique_ptr<TDIB> CreateOnBuffer(void* Buffer, int32_t Width, int32_t Height,
                                              int64_t WidthBytes, int32_t BitCount);
  virtual ~TDIB();
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  // --- size, depth and sharing
  void SetSize(int32_t Width, int32_t Height, int32_t BitCount);
  virtual void SetWidth(int32_t Value);
  virtual void SetHeight(int32_t Value);
  void SetBitCount(int32_t Bits);
  void Clear();
  bool Empty() const;
  // Shares another surface's image (nil clears).
  virtual void Assign(const TDIB* Source);
  void MakeUnique(bool MemoryImage);
  void NeedSection();
  void NeedMemoryImage();
  TDIBSharedImage* Image() const { return FImage; }
  bool MemoryImage() const { return FImage->MemoryImage; }
  bool IsSection() const { return !FImage->MemoryImage; }

  // --- pixel memory
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t BitCount() const { return FBitCount; }
  int32_t BytesPerPixel() const { return FBytesPerPixel; }
  int64_t WidthBytes() const { return FWidthBytes; }
  // Start of the pixel memory (row 0, column 0 of the buffer, whatever the origin).
  uint8_t* Buffer() const { return FBuffer; }
  // Pixel (0, 0) of the current coordinate system.
  uint8_t* PBits() const;
  uint8_t* ScanLine(int32_t Y) const { return PBits() + Y * FWidthBytes; }
  uint8_t* PixelAddr(int32_t X, int32_t Y) const {
    return FOrigin + Y * FWidthBytes + static_cast<int64_t>(X) * FBytesPerPixel;
  }
  uint32_t* Pixel32(int32_t X, int32_t Y) const { return reinterpret_cast<uint32_t*>(PixelAddr(X, Y)); }
  const TDIBPixelFormat& PixelFormat() const { return FFormat; }
  const TRGBQuad* ColorTable() const { return FImage->ColorTable.data(); }
  int32_t ColorCount() const { return FImage->ColorCount; }
  TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

  // --- coordinates and clipping
  int32_t OffsetX() const { return FOffsetX; }
  int32_t OffsetY() const { return FOffsetY; }
  const TRect& ClipRect() const { return FClipRect; }
  // Flags bit 0: also set the renderer's clip box.
  void SetClipRect(const TRect& R, uint32_t Flags = 0);
  bool IntersectClipRect(const TRect& R, uint32_t Flags = 0);
  void ResetClipRect();
  void MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags = 0);
  void SetDitherOrigin(int32_t X, int32_t Y) { FDitherX = uint8_t(X); FDitherY = uint8_t(Y); }
  void ResetDitherOrigin() { FDitherX = FDitherY = 0; }
  uint8_t DitherX() const { return FDitherX; }
  uint8_t DitherY() const { return FDitherY; }
  // Intersects R with the clip; true when something is left.
  bool ClipRectTo(TRect& R) const;
  bool TouchesClip(const TRect& R) const;
  bool CoversClip(const TRect& R) const;

  // --- settings
  TDIBPixelMode PixelMode() const { return FPixelMode; }
  void SetPixelMode(TDIBPixelMode Mode);
  bool Premultiplied() const { return FPremultiplied; }
  void SetPremultiplied(bool V) { FPremultiplied = V; }
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPPIField(int32_t V) { FPixelsPerInch = V; }
  // Display metrics of the control painting into the surface (not owned; may be null).
  const TDispMetrics* Metrics() const { return FMetrics; }
  void SetMetrics(const TDispMetrics* M) { FMetrics = M; }

  // --- vector renderer (see TRendererHooks)
  TDIBRenderer* Renderer();
  TDIBRenderer* RendererIfMade() const { return FRenderer; }

  // --- pixels (no bounds checks except PutPixel)
  uint32_t GetPixel(int32_t X, int32_t Y) const { return FGetPixel(*this, X, Y); }
  void SetPixel(int32_t X, int32_t Y, uint32_t Color) { FSetPixel(*this, X, Y, Color); }
  void BlendPixel(int32_t X, int32_t Y, uint32_t Color, int32_t Weight) { FBlendPixel(*this, X, Y, Color, Weight); }
  void PutPixel(int32_t X, int32_t Y, uint32_t Color);

  // --- copies and compositing (this surface is the source)
  virtual void DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect);
  void CopyWithBorder(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, const TRect& Borders,
                      bool Replicate);
  void DrawAlpha(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha);
  void DrawAlphaBlend(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha);
  void DrawComposite(TDIB& Second, int32_t SecondX, int32_t SecondY, TDIB& Dest, int32_t X, int32_t Y,
                     const TRect& SrcRect, int32_t AlphaType, int32_t Alpha1, int32_t Alpha2);
  void Resample(TDIB& Dest, const TRect& SrcRect, const TRect& DstRect, double XFactor, double YFactor,
                double XShift, double YShift, uint32_t Flags);

  // --- Windows adapters (device contexts as void*; no effect outside Windows)
  void DrawToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect);
  void Draw(void* DC, const TRect& Dest);
  void DrawAlphaToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha);
  // Memory device context of the section image, for canvas drawing: makes the image a private
  // section first. Null outside Windows.
  void* CanvasDC();

  // --- fills and effects
  void FillRect(const TRect& R, uint32_t Color, int32_t Alpha = 256);
  void FrameRect(const TRect& R, uint32_t Color, int32_t Alpha, int32_t Width);
  void Bevel(const TRect& R, uint32_t TopLeft, uint32_t BottomRight, int32_t Alpha = 256);
  void FillFramed(const TRect& R, uint32_t FrameColor, uint32_t FillColor, int32_t Alpha, int32_t Width);
  void FillRectF(const TRectF& R, uint32_t Color, int32_t Alpha, int32_t Curve);
  void GradientFill(const TRect& R, uint32_t ColorA, uint32_t ColorB, int32_t Alpha, uint32_t Flags);
  void PatternFill(const TRect& R, uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, bool Striped);
  void ScaleRect(const TRect& R, float Factor);
  void Premultiply(const TRect& R);
  void Demultiply(const TRect& R);
  void SetOpaque(const TRect& R);
  void BoxBlur(const TRect& R, int32_t MaskWidth, int32_t MaskHeight, int32_t AnchorX, int32_t AnchorY);

  // --- image data (BMP data block, files, clipboard)
  virtual void ReadData(TByteStream& Stream);
  virtual void WriteData(TByteStream& Stream);
  virtual void LoadFromStream(TByteStream& Stream);
  virtual void SaveToStream(TByteStream& Stream);
  virtual void LoadFromFile(const std::filesystem::path& FileName);
  virtual void SaveToFile(const std::filesystem::path& FileName);
  void LoadFromPngFile(const std::filesystem::path& FileName);
  void LoadFromPngStream(TByteStream& Stream);
  void SaveToPngFile(const std::filesystem::path& FileName, uint32_t Options = 0);
  void SaveToPngStream(TByteStream& Stream, uint32_t Options = 0);
  void LoadFromTgaFile(const std::filesystem::path& FileName);
  void LoadFromTgaStream(TByteStream& Stream);
  // CF_DIB content; Format and Palette are not consulted.
  virtual void LoadFromClipboardFormat(uint16_t Format, const void* Data, size_t Size, uintptr_t Palette);
  virtual void SaveToClipboardFormat(uint16_t& Format, std::vector<uint8_t>& Data, uintptr_t& Palette);
  // The same with the clipboard's global memory block (HGLOBAL) itself: read through a locked
  // view of the whole block; written into a new moveable, zero-initialised block (std::bad_alloc
  // when it cannot be had). Windows only; elsewhere loading raises EInvalidGraphic and saving
  // returns null.
  void LoadFromClipboardHandle(uint16_t Format, void* Global, uintptr_t Palette);
  void* SaveToClipboardHandle(uint16_t& Format, uintptr_t& Palette);
  // Logical palette of an image with a colour table, 0 otherwise.
  uintptr_t GetPalette();
  void SetPalette(uintptr_t Palette);
  void SetColorTable(const TColorTable& Table);

  // Raised after every change of the picture (readers, SetBitCount, Rescale).
  void (*OnChange)(void* Data, TDIB& Sender) = nullptr;
  void* OnChangeData = nullptr;
  void Changed();

 protected:
  // Installs a new image (the surface takes over one reference).
  void SetImage(TDIBSharedImage* Image);
  void RefreshFromImage();

 private:
  friend struct TDIBAccess;
  using TGetPixelFn = uint32_t (*)(const TDIB&, int32_t, int32_t);
  using TSetPixelFn = void (*)(TDIB&, int32_t, int32_t, uint32_t);
  using TBlendPixelFn = void (*)(TDIB&, int32_t, int32_t, uint32_t, int32_t);
  void SelectPixelRoutines();
  void ReleaseRenderer();
  void RendererClip(uint32_t Flags);
  void ReadDataImpl(TByteStream& Stream);

  TDIBSharedImage* FImage = nullptr;
  uint8_t* FOrigin = nullptr;
  uint8_t* FBuffer = nullptr;
  TDIBRenderer* FRenderer = nullptr;
  int32_t FOffsetX = 0, FOffsetY = 0;
  int32_t FBitCount = 0, FBytesPerPixel = 0;
  int64_t FWidthBytes = 0;
  int32_t FWidth = 0, FHeight = 0;
  TDIBPixelFormat FFormat;
  int32_t FPixelsPerInch = 96;
  TDIBPixelMode FPixelMode = pmNormal;
  bool FPremultiplied = true;
  uint8_t FDitherX = 0, FDitherY = 0;
  TRect FClipRect{};
  bool FExternal = false;
  const TDispMetrics* FMetrics = nullptr;
  TGetPixelFn FGetPixel = nullptr;
  TSetPixelFn FSetPixel = nullptr;
  TBlendPixelFn FBlendPixel = nullptr;
};

enum TDIBmpDrawMode : uint8_t { dmNormal, dmTransparent, dmBlend, dmAlphaBlend };

// Resample filters and flags.
constexpr uint32_t rsNearest = 1, rsBilinear = 2, rsBicubic = 4, rsSuper = 8, rsLanczos = 16;
constexpr uint32_t rsZeroBorder = 0x10000, rsReplicateBorder = 0x20000, rsSubPixelEdges = 0x40000000;

// Several equal frames side by side (button glyph strips).
class TDIBmp : public TDIB {
 public:
  TDIBmp() = default;
  TDIBmp(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryImage = true)
      : TDIB(Width, Height, BitCount, MemoryImage) {}
  TDIBmp(const TDIB& Source, bool CopyPixels);

  int32_t QVCount() const { return FQVCount; }
  void SetQVCount(int32_t V) { FQVCount = V < 1 ? 1 : V; }
  TDIBmpDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDIBmpDrawMode M) { FDrawMode = M; }
  int32_t FrameCount() const { return FQVCount; }
  int32_t FrameWidth() const;
  TRect FrameRectOf(int32_t Index) const;

  void Assign(const TDIB* Source) override;
  void DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect) override;
  void Rescale(double XScale, double YScale, uint32_t Flags);
  void ScaleBy(double Scale, uint32_t Flags) { Rescale(Scale, Scale, Flags); }
  void SetPixelsPerInch(int32_t PPI, uint32_t Flags);

 private:
  int32_t FQVCount = 1;
  TDIBmpDrawMode FDrawMode = dmNormal;
};

// --- scratch pool: 32-bit surfaces that paint without allocating in the steady state
TDIB* AcquireTempDIB(int32_t Width, int32_t Height, bool MemoryImage = true);
void ReleaseTempDIB(TDIB* Surface);
// Destroys the free surfaces of the pool (after a density change); ones in use stay valid.
void EmptyTempDIBPool();

// Coverage curve k (0..3) of FillRectF: 257 entries.
const int32_t* CoverageCurve(int32_t K);

}  // namespace rz
