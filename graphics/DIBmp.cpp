// The surface: shared images, sizes and depths, origin and clip, pixel routines, the renderer
// hook and the scratch pool. Bulk kernels are in DIBKernels.cpp, resampling in DIBResample.cpp,
// image data in DIBFiles.cpp and PngFile.cpp.
#include "graphics/DIBmp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/DIBPlatform.h"
#include "graphics/DIBInternal.h"
#include "graphics/Palettes.h"

namespace rz {

// ---------------------------------------------------------------- pixel format

TDIBPixelFormat TDIBPixelFormat::FromCounts(int32_t R, int32_t G, int32_t B) {
  // Example with counts 5, 5, 5: masks 0x7C00, 0x3E0 and 0x1F, RShift 7, GShift 2, BShift 3.
  TDIBPixelFormat f;
  // The clamp keeps the mask shifts below within 32 bits, even for counts taken from odd input.
  R = std::clamp(R, 0, 8), G = std::clamp(G, 0, 8), B = std::clamp(B, 0, 8);
  f.RBitCount = R, f.GBitCount = G, f.BBitCount = B;
  f.RBitMask = ((1u << R) - 1) << (G + B);
  f.GBitMask = ((1u << G) - 1) << B;
  f.BBitMask = (1u << B) - 1;
  // RShift and GShift move a byte left when positive. BShift has the opposite sign, which is why
  // Pack and Unpack negate it.
  f.RShift = R + G + B - 8;
  f.GShift = G + B - 8;
  f.BShift = 8 - B;
  f.RBitCount2 = 8 - R, f.GBitCount2 = 8 - G, f.BBitCount2 = 8 - B;
  return f;
}

static int32_t RunOfBits(uint32_t m) {
  // A zero mask would keep the next loop running forever, since no set bit ever arrives at the
  // bottom.
  if (m == 0) return 0;
  while ((m & 1) == 0) m >>= 1;
  int32_t n = 0;
  while (m & 1) m >>= 1, ++n;
  return n;
}

TDIBPixelFormat TDIBPixelFormat::FromMasks(uint32_t R, uint32_t G, uint32_t B) {
  // Only the widths survive: the channels are laid out afresh with blue lowest. Masks 0xF800,
  // 0x7E0 and 0x1F become counts 5, 6, 5.
  return FromCounts(RunOfBits(R), RunOfBits(G), RunOfBits(B));
}

// A negative shift count is undefined in C++, so the sign picks the direction here.
static inline uint32_t ShiftBy(uint32_t v, int32_t s) { return s >= 0 ? v << s : v >> -s; }

uint32_t TDIBPixelFormat::Pack(uint8_t R, uint8_t G, uint8_t B) const {
  // Low bits are cut off, not rounded. In 5-5-5, (255, 128, 8) gives 0x7C00 | 0x200 | 1 = 0x7E01.
  return (ShiftBy(R, RShift) & RBitMask) | (ShiftBy(G, GShift) & GBitMask) | (ShiftBy(B, -BShift) & BBitMask);
}

// Widens a channel to 8 bits by repeating its own top bits below them, so a full channel becomes
// 255 and not 248. Five bits 11111 give 0xF8 | 0x07 = 0xFF; three bits 101 give 0xA0, then 0xB4,
// then 0xB6.
static inline uint8_t UnpackChannel(uint32_t px, uint32_t mask, int32_t shift, int32_t bits) {
  if (bits <= 0) return 0;
  uint32_t v = ShiftBy(px & mask, -shift) & 0xFF;  // to the top of a byte
  if (bits < 8) v |= v >> bits;
  if (bits < 4) v |= v >> (2 * bits);
  // One bit needs a third doubling: 0x80 becomes 0xC0, 0xF0 and at last 0xFF.
  if (bits < 2) v |= v >> 4;
  return uint8_t(v);
}

void TDIBPixelFormat::Unpack(uint32_t Pixel, uint8_t& R, uint8_t& G, uint8_t& B) const {
  R = UnpackChannel(Pixel, RBitMask, RShift, RBitCount);
  G = UnpackChannel(Pixel, GBitMask, GShift, GBitCount);
  B = UnpackChannel(Pixel, BBitMask, -BShift, BBitCount);
}

// ---------------------------------------------------------------- shared image

// Bounds every image so that sizes fit the 32-bit pixel-size field of the header.
static constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

TDIBSharedImage* TDIBSharedImage::Create(int32_t Width, int32_t Height, int32_t BitCount,
                                         const TDIBPixelFormat& Format, const TColorTable* Table,
                                         bool MemoryImage, bool Compressed) {
  if (Width < 0 || Height < 0) throw EOutOfResources();
  // Rounds the row up to whole 32-bit words, in 64-bit arithmetic. Five pixels of 24 bits are 120
  // bits, so 16 bytes.
  int64_t wb = ((int64_t(Width) * BitCount + 31) / 32) * 4;
  int64_t size = wb * Height;
  if (wb < 0 || size > kMaxPixelBytes) throw EOutOfResources();
  // The destructor is private, so the deleter is a lambda made inside the class. It frees the
  // half-built image if a later step throws.
  std::unique_ptr<TDIBSharedImage, void (*)(TDIBSharedImage*)> img(new TDIBSharedImage,
                                                                   [](TDIBSharedImage* p) { delete p; });
  img->BitCount = BitCount;
  img->Format = Format;
  // 8-8-8 channels cannot pack into 16 bits: such a picture gets the 5-5-5 format instead.
  if (BitCount == 16 && Format.RBitCount + Format.GBitCount + Format.BBitCount > 16)
    img->Format = TDIBPixelFormat::FromCounts(5, 5, 5);
  img->ColorCount = BitCount <= 8 ? (1 << BitCount) : 0;
  // At 16 bits the three channel masks take the 12 bytes after the 40-byte header; otherwise the
  // colour entries follow it directly.
  img->ColorTableOffset = BitCount == 16 ? 52 : 40;
  // Must come before Header() and HeaderColors(), which point straight into this block. Resizing
  // it later would leave such pointers dangling.
  img->HeaderBlock.assign(size_t(img->ColorTableOffset + 4 * img->ColorCount), 0);
  if (Table) img->ColorTable = *Table;
  TBitmapInfoHeader* h = img->Header();
  h->biSize = 40;
  h->biPlanes = 1;
  h->biBitCount = uint16_t(BitCount);
  h->biCompression = BitCount == 16 ? biBitFields
                     : Compressed && BitCount == 4 ? biRle4
                     : Compressed && BitCount == 8 ? biRle8
                                                   : biRgb;
  if (BitCount == 16) {
    uint32_t masks[3] = {img->Format.RBitMask, img->Format.GBitMask, img->Format.BBitMask};
    std::memcpy(img->HeaderBlock.data() + 40, masks, 12);
  }
  if (img->ColorCount) std::memcpy(img->HeaderColors(), img->ColorTable.data(), size_t(4 * img->ColorCount));
  // Taken from the compression really chosen, so asking for compression at a depth other than 4 or
  // 8 yields a plain image.
  img->Compressed = h->biCompression == biRle4 || h->biCompression == biRle8;
  // Run-length data lives on the heap, so a compressed image counts as a memory image whatever was
  // requested.
  img->MemoryImage = MemoryImage || img->Compressed;
  img->Width = Width;
  img->Height = Height;
  img->WidthBytes = wb;
  h->biWidth = Width;
  // A negative height in the header marks the rows as top-down.
  h->biHeight = -Height;
  if (!img->Compressed) {
    img->PixelSize = int32_t(size);
    h->biSizeImage = uint32_t(size);
    if (img->MemoryImage) {
      // An empty picture still asks for one byte, because malloc(0) may return null, which would
      // look like a failure.
      img->Bits = static_cast<uint8_t*>(std::malloc(size > 0 ? size_t(size) : 1));
      if (!img->Bits) throw EOutOfResources();
      img->FOwnsHeapBits = true;
    } else if (!dibplatform::CreateSection(*img)) {
      throw EOutOfResources();
    }
    // Row padding is never painted: zero it so written files carry no stale heap bytes.
    int64_t used = (int64_t(Width) * BitCount + 7) / 8;
    // In the example of five 24-bit pixels, 15 of the 16 bytes are used and one is zeroed. The
    // pixels themselves stay unset.
    if (used < wb)
      for (int32_t y = 0; y < Height; ++y) std::memset(img->Bits + y * wb + used, 0, size_t(wb - used));
  }
  // The caller receives the image with a reference count of 1 and normally hands that reference to
  // SetImage.
  return img.release();
}

// Bytes must come from std::malloc, since the destructor and a further call here pass them to
// std::free.
void TDIBSharedImage::AdoptBits(uint8_t* Bytes, int32_t Size) {
  if (FOwnsHeapBits) std::free(Bits);
  Bits = Bytes;
  FOwnsHeapBits = true;
  PixelSize = Size;
  Header()->biSizeImage = uint32_t(Size);
}

TDIBSharedImage::~TDIBSharedImage() {
  if (Palette) ReleasePaletteHandle(Palette);
  if (FOwnsHeapBits)
    std::free(Bits);
  else if (!MemoryImage && Bits)
    dibplatform::FreeSection(*this);
}

void TDIBSharedImage::Release() {
  // The shared empty image is exempt from counting down, so surfaces can install it without adding
  // a reference.
  if (FGlobal) return;
  if (--FRefCount <= 0) delete this;
}

// Friend of the image class: it reaches the private constructor and the FGlobal mark.
struct TDIBSharedImageAccess {
  static TDIBSharedImage* Empty() {
    // Allocated once and not deleted, so surfaces destroyed during program exit, such as those of
    // the scratch pool, can still refer to it.
    static TDIBSharedImage* empty = [] {
      auto* img = new TDIBSharedImage;
      img->FGlobal = true;
      img->HeaderBlock.assign(40, 0);
      img->Header()->biSize = 40;
      img->Header()->biPlanes = 1;
      return img;
    }();
    return empty;
  }
};

static TDIBSharedImage* EmptyImage() { return TDIBSharedImageAccess::Empty(); }
TDIBSharedImage* dib::EmptySharedImage() { return EmptyImage(); }

// ---------------------------------------------------------------- renderer hook

static TRendererHooks gRendererHooks;
void SetRendererHooks(const TRendererHooks& Hooks) { gRendererHooks = Hooks; }
const TRendererHooks& RendererHooks() { return gRendererHooks; }

// Makes the renderer on first request. When Create answers null nothing is remembered, and the
// next call tries again.
TDIBRenderer* TDIB::Renderer() {
  if (!FRenderer && gRendererHooks.Create) {
    FRenderer = gRendererHooks.Create(*this);
    if (FRenderer) {
      // The clip and origin may have been set before the renderer existed, so it is brought up to
      // date here.
      RendererClip(1);
      if (gRendererHooks.SetOrigin && (FOffsetX || FOffsetY)) gRendererHooks.SetOrigin(FRenderer, FOffsetX, FOffsetY);
    }
  }
  return FRenderer;
}

void TDIB::ReleaseRenderer() {
  if (FRenderer && gRendererHooks.Release) gRendererHooks.Release(FRenderer);
  FRenderer = nullptr;
}

void TDIB::RendererClip(uint32_t Flags) {
  if (!(Flags & 1) || !FRenderer || !gRendererHooks.SetClipBox) return;
  // The clip is kept relative to the moved origin, the renderer wants buffer positions: with an
  // offset of 10, a clip edge at -10 becomes 0.
  TRect r = FClipRect;
  dib::Offset(r, FOffsetX, FOffsetY);
  gRendererHooks.SetClipBox(FRenderer, r);
}

// ---------------------------------------------------------------- pixel routines

namespace {

uint32_t Get32(const TDIB& d, int32_t x, int32_t y) { return *d.Pixel32(x, y); }
// Reads three separate bytes: a 32-bit read of the last pixel could run past the end of the
// buffer.
uint32_t Get24(const TDIB& d, int32_t x, int32_t y) {
  const uint8_t* p = d.PixelAddr(x, y);
  return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
}
uint32_t Get16(const TDIB& d, int32_t x, int32_t y) {
  const uint8_t* p = d.PixelAddr(x, y);
  return p[0] | (p[1] << 8);
}
uint32_t Get8(const TDIB& d, int32_t x, int32_t y) { return *d.PixelAddr(x, y); }
// Below 8 bits a pixel is a few bits of a byte, the leftmost pixel in the high bits.
uint32_t GetLow(const TDIB& d, int32_t x, int32_t y) {
  // Goes through ScanLine because FBytesPerPixel is 0 below 8 bits, so PixelAddr could not step
  // along the row.
  int32_t bits = d.BitCount();
  int64_t bit = int64_t(x) * bits;
  const uint8_t* p = d.ScanLine(y) + (bit >> 3);
  // At 4 bits, x = 2 starts at bit 8 and shifts by 4 (high half of byte 1); x = 3 starts at bit 12
  // and shifts by 0.
  int32_t shift = 8 - bits - int32_t(bit & 7);
  return (*p >> shift) & ((1u << bits) - 1);
}

template <int N>
void SetN(TDIB& d, int32_t x, int32_t y, uint32_t c) {
  // Stores the low N bytes of the colour, blue first, which relies on a little-endian machine.
  std::memcpy(d.PixelAddr(x, y), &c, N);
}
void SetLow(TDIB& d, int32_t x, int32_t y, uint32_t c) {
  int32_t bits = d.BitCount();
  int64_t bit = int64_t(x) * bits;
  uint8_t* p = d.ScanLine(y) + (bit >> 3);
  int32_t shift = 8 - bits - int32_t(bit & 7);
  // The mask confines the write to this pixel, so its neighbours in the same byte keep their
  // values.
  uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
  *p = uint8_t((*p & ~mask) | ((c << shift) & mask));
}

template <int N>
void AddN(TDIB& d, int32_t x, int32_t y, uint32_t c) {
  uint8_t* p = d.PixelAddr(x, y);
  // Each byte saturates on its own, with no carry into the next channel: 200 + 100 gives 255. At
  // four bytes alpha is added too.
  for (int i = 0; i < N; ++i) p[i] = uint8_t(std::min(255u, p[i] + ((c >> (8 * i)) & 0xFF)));
}

template <int N>
void BlendN(TDIB& d, int32_t x, int32_t y, uint32_t c, int32_t w) {
  uint8_t* p = d.PixelAddr(x, y);
  for (int i = 0; i < N; ++i) {
    int32_t D = p[i], C = int32_t((c >> (8 * i)) & 0xFF);
    // Weight 0 keeps the old byte and 256 gives the new one: from 100 towards 200 at weight 128 is
    // 100 + 50 = 150. The clamp catches weights outside that range.
    p[i] = uint8_t(std::clamp(D + (((C - D) * w) >> 8), 0, 255));
  }
}
template <int N>
void BlendAddN(TDIB& d, int32_t x, int32_t y, uint32_t c, int32_t w) {
  uint8_t* p = d.PixelAddr(x, y);
  for (int i = 0; i < N; ++i) {
    int32_t D = p[i], C = int32_t((c >> (8 * i)) & 0xFF);
    // Adds the weighted colour without fading what is there: 200 plus 128 at weight 128 is 264,
    // held at 255.
    p[i] = uint8_t(std::min(255, D + ((C * w) >> 8)));
  }
}
void BlendLow(TDIB& d, int32_t x, int32_t y, uint32_t c, int32_t w) {
  // Index values cannot be mixed, so the weight becomes a yes or no, with the limit at half of
  // 256.
  if (w >= 128) SetLow(d, x, y, c);
}
uint32_t GetNone(const TDIB&, int32_t, int32_t) { return 0; }
void SetNone(TDIB&, int32_t, int32_t, uint32_t) {}
void BlendNone(TDIB&, int32_t, int32_t, uint32_t, int32_t) {}

}  // namespace

// Must run again whenever FBitCount or FPixelMode changes, since GetPixel, SetPixel and BlendPixel
// call the stored pointers without looking at either.
void TDIB::SelectPixelRoutines() {
  bool add = FPixelMode == pmAdd;
  switch (FBitCount) {
    case 32:
      FGetPixel = Get32, FSetPixel = add ? AddN<4> : SetN<4>, FBlendPixel = add ? BlendAddN<4> : BlendN<4>;
      break;
    case 24:
      FGetPixel = Get24, FSetPixel = add ? AddN<3> : SetN<3>, FBlendPixel = add ? BlendAddN<3> : BlendN<3>;
      break;
    case 16:
      // Channels of packed pixels are not bytes: both modes store.
      FGetPixel = Get16, FSetPixel = SetN<2>, FBlendPixel = [](TDIB& d, int32_t x, int32_t y, uint32_t c, int32_t w) {
        if (w >= 128) SetN<2>(d, x, y, c);
      };
      break;
    case 8:
      FGetPixel = Get8, FSetPixel = SetN<1>, FBlendPixel = [](TDIB& d, int32_t x, int32_t y, uint32_t c, int32_t w) {
        if (w >= 128) SetN<1>(d, x, y, c);
      };
      break;
    case 1:
    case 4:
      FGetPixel = GetLow, FSetPixel = SetLow, FBlendPixel = BlendLow;
      break;
    default:
      FGetPixel = GetNone, FSetPixel = SetNone, FBlendPixel = BlendNone;
  }
}

void TDIB::SetPixelMode(TDIBPixelMode Mode) {
  FPixelMode = Mode;
  SelectPixelRoutines();
}

void TDIB::PutPixel(int32_t X, int32_t Y, uint32_t Color) {
  // Tests the clip, not the buffer bounds, so it protects memory only while the clip lies inside
  // the surface.
  if (X >= FClipRect.Left && X < FClipRect.Right && Y >= FClipRect.Top && Y < FClipRect.Bottom)
    SetPixel(X, Y, Color);
}

// ---------------------------------------------------------------- construction

TDIB::TDIB() {
  FImage = EmptyImage();
  RefreshFromImage();
}

TDIB::TDIB(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryImage) {
  // Installed first because Create may throw: the destructor would then not run, and the global
  // image needs no release.
  FImage = EmptyImage();
  TColorTable zero{};
  SetImage(TDIBSharedImage::Create(std::max(Width, 1), std::max(Height, 1), BitCount, TDIBPixelFormat{}, &zero,
                                   MemoryImage, false));
}

TDIB::TDIB(const TDIB& Source, bool CopyPixels) {
  FImage = EmptyImage();
  // The copy keeps the source's format and colours, so indexed and packed copies stay meaningful.
  SetImage(TDIBSharedImage::Create(std::max(Source.Width(), 1), std::max(Source.Height(), 1),
                                   Source.BitCount() ? Source.BitCount() : 32, Source.FImage->Format,
                                   &Source.FImage->ColorTable, Source.MemoryImage(), false));
  if (CopyPixels && !Source.Empty()) const_cast<TDIB&>(Source).DrawTo(*this, 0, 0, Source.ClientRect());
}

std::unique_ptr<TDIB> TDIB::CreateOnBuffer(void* Buffer, int32_t Width, int32_t Height, int64_t WidthBytes,
                                           int32_t BitCount) {
  auto d = std::make_unique<TDIB>();
  // FImage stays the shared empty image; the fields below describe the caller's memory instead.
  // Calling RefreshFromImage would overwrite them, so the setup is done by hand.
  d->FExternal = true;
  d->FBuffer = static_cast<uint8_t*>(Buffer);
  d->FOrigin = d->FBuffer;
  d->FWidth = Width;
  d->FHeight = Height;
  d->FWidthBytes = WidthBytes;
  d->FBitCount = BitCount;
  d->FBytesPerPixel = BitCount / 8;
  d->FClipRect = TRect{0, 0, Width, Height};
  d->SelectPixelRoutines();
  return d;
}

TDIB::~TDIB() {
  // The renderer goes first, as it may still be attached to the pixels that releasing the image
  // can free.
  ReleaseRenderer();
  FImage->Release();
}

// Takes over the reference the caller holds and does not add one. An external buffer is dropped,
// not freed, and the refresh resets the clip to the whole surface.
void TDIB::SetImage(TDIBSharedImage* Image) {
  TDIBSharedImage* old = FImage;
  FImage = Image;
  FExternal = false;
  if (old && old != Image) old->Release();
  RefreshFromImage();
}

void TDIB::RefreshFromImage() {
  TDIBSharedImage* img = FImage;
  FWidth = img->Width;
  FHeight = img->Height;
  FWidthBytes = img->WidthBytes;
  FBitCount = img->BitCount;
  FBytesPerPixel = FBitCount / 8;
  FFormat = img->Format;
  // Run-length pixels are no pixels yet: nothing may paint into them before they are expanded.
  FBuffer = img->Compressed ? nullptr : img->Bits;
  // The offsets outlive a change of image, so the origin is worked out again from the new buffer
  // and stride.
  FOrigin = FBuffer ? FBuffer + FOffsetY * FWidthBytes + int64_t(FOffsetX) * FBytesPerPixel : nullptr;
  // The renderer still points at the previous pixels: it is re-attached, or released so that
  // Renderer() makes a new one.
  if (FRenderer) {
    if (gRendererHooks.Attach)
      gRendererHooks.Attach(FRenderer, *this);
    else
      ReleaseRenderer();
  }
  SelectPixelRoutines();
  // Comes after the origin and the renderer are settled, because it tests FOrigin and passes the
  // clip on.
  ResetClipRect();
}

bool TDIB::Empty() const {
  if (FExternal) return FBuffer == nullptr;
  return FImage->PixelSize == 0;
}

// Though const, this can install another image: run-length data is expanded first, which moves
// Buffer() and resets the clip. PixelAddr does neither that nor the flush.
uint8_t* TDIB::PBits() const {
  if (FImage->Compressed) const_cast<TDIB*>(this)->MakeUnique(FImage->MemoryImage);
  if (!FImage->MemoryImage) dibplatform::Flush();
  return FOrigin;
}

// ---------------------------------------------------------------- size, depth, sharing

void TDIB::Changed() {
  if (OnChange) OnChange(OnChangeData, *this);
}

void TDIB::Clear() {
  SetImage(EmptyImage());
  Changed();
}

// Makes a new image without carrying pixels over; their contents are unset. Does not call
// Changed(), unlike the Clear() used by SetWidth and SetHeight.
void TDIB::SetSize(int32_t Width, int32_t Height, int32_t BitCount) {
  if (Width == FWidth && Height == FHeight && BitCount == FBitCount && FFormat.SameMasks(FImage->Format) &&
      !FExternal && !Empty())
    return;
  if (Width < 1 || Height < 1) {
    SetImage(EmptyImage());
    return;
  }
  TColorTable table = FImage->ColorTable;
  SetImage(TDIBSharedImage::Create(Width, Height, BitCount, FFormat, &table, FImage->MemoryImage, false));
}

void TDIB::SetWidth(int32_t Value) {
  if (Value <= 0) return Clear();
  // An empty surface has no depth to keep, so it starts at 8 bits with the other side at least 1.
  if (Empty())
    SetSize(Value, std::max(FHeight, 1), 8);
  else
    SetSize(Value, FHeight, FBitCount);
}

void TDIB::SetHeight(int32_t Value) {
  if (Value <= 0) return Clear();
  if (Empty())
    SetSize(std::max(FWidth, 1), Value, 8);
  else
    SetSize(FWidth, Value, FBitCount);
}

void TDIB::SetBitCount(int32_t Bits) {
  if (Bits <= 0) return Clear();
  if (Empty()) return SetSize(std::max(FWidth, 1), std::max(FHeight, 1), Bits);
  if (Bits == FBitCount) return;
  // Convert through a shared copy of the old picture.
  TDIB old;
  // Sharing keeps the old image alive after this surface moves to its new one.
  old.Assign(this);
  old.PBits();  // expands run-length pixels
  // Pixels are converted for 24 and 32 bits only; other depths get a new image of the same size
  // with unset pixels.
  if (Bits != 24 && Bits != 32) {
    SetSize(FWidth, FHeight, Bits);
    Changed();
    return;
  }
  TColorTable table = FImage->ColorTable;
  SetImage(TDIBSharedImage::Create(FWidth, FHeight, Bits, TDIBPixelFormat{}, &table, FImage->MemoryImage, false));
  dib::ConvertPixels(old, *this);
  Changed();
}

void TDIB::Assign(const TDIB* Source) {
  if (!Source) return Clear();
  if (Source == this) return;
  if (Source->FExternal) {
    // Memory the caller owns cannot be shared: take a copy of its pixels.
    TColorTable zero{};
    SetImage(TDIBSharedImage::Create(Source->FWidth, Source->FHeight, Source->FBitCount, TDIBPixelFormat{}, &zero,
                                     FImage->MemoryImage, false));
    // Copied row by row because the caller's stride may differ from the padded one chosen by
    // Create; the shorter of the two limits each copy.
    for (int32_t y = 0; y < FHeight; ++y)
      std::memcpy(FBuffer + y * FWidthBytes, Source->FBuffer + y * Source->FWidthBytes,
                  size_t(std::min(FWidthBytes, Source->FWidthBytes)));
  } else {
    Source->FImage->AddRef();
    SetImage(Source->FImage);
  }
  // The resolution belongs to the surface and not to the image, so sharing does not bring it
  // along. Offsets and pixel mode of the target stay as they are.
  FPixelsPerInch = Source->FPixelsPerInch;
  Changed();
}

// Gives the surface an image of its own, so that writing does not show in others sharing the old
// one. Run-length data is expanded on the way, even when nobody shares it.
void TDIB::MakeUnique(bool MemoryImage) {
  TDIBSharedImage* img = FImage;
  if (Empty() && !img->Compressed) return;
  // A section is copied to a section even when memory is asked for; a heap image becomes a section
  // when MemoryImage is false.
  bool mem = img->MemoryImage && MemoryImage;
  if (img->RefCount() == 1 && !img->Compressed && img->MemoryImage == MemoryImage && !FExternal) return;
  if (FExternal) return;
  TDIBSharedImage* copy = TDIBSharedImage::Create(img->Width, img->Height, img->BitCount, img->Format,
                                                  &img->ColorTable, mem, false);
  if (img->Compressed) {
    // Run-length data may skip over pixels without setting them, so the target is zeroed before
    // expansion.
    std::memset(copy->Bits, 0, size_t(copy->PixelSize));
    dib::ExpandRle(img->Bits, size_t(img->PixelSize), img->BitCount, copy->Bits, copy->WidthBytes, copy->Width,
              copy->Height);
  } else {
    if (!img->MemoryImage) dibplatform::Flush();
    // Size, depth and format are equal, so both images have the same stride and one copy covers
    // every row.
    std::memcpy(copy->Bits, img->Bits, size_t(img->PixelSize));
  }
  SetImage(copy);
}

void TDIB::NeedMemoryImage() {
  if (Empty() || FImage->MemoryImage) return;
  MakeUnique(true);
  if (!FImage->MemoryImage) {
    // Unshared section: copy into heap memory anyway.
    TDIBSharedImage* img = FImage;
    TDIBSharedImage* copy = TDIBSharedImage::Create(img->Width, img->Height, img->BitCount, img->Format,
                                                    &img->ColorTable, true, false);
    dibplatform::Flush();
    std::memcpy(copy->Bits, img->Bits, size_t(img->PixelSize));
    SetImage(copy);
  }
}

// ---------------------------------------------------------------- coordinates and clipping

void TDIB::SetClipRect(const TRect& R, uint32_t Flags) {
  // The rectangle is taken as given, not limited to the surface: callers must stay inside it.
  // Without flag bit 0 the renderer keeps its former clip box.
  FClipRect = R;
  RendererClip(Flags);
}

bool TDIB::IntersectClipRect(const TRect& R, uint32_t Flags) {
  dib::Intersect(FClipRect, R);
  RendererClip(Flags);
  return !dib::IsEmpty(FClipRect);
}

void TDIB::ResetClipRect() {
  // Without pixels the clip is empty. Otherwise it is the whole buffer seen from the moved origin:
  // 100 x 50 with offsets (10, 5) gives {-10, -5, 90, 45}.
  if (!FOrigin)
    FClipRect = TRect{-FOffsetX, -FOffsetY, -FOffsetX, -FOffsetY};
  else
    FClipRect = TRect{-FOffsetX, -FOffsetY, FWidth - FOffsetX, FHeight - FOffsetY};
  RendererClip(1);
}

void TDIB::MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags) {
  FOffsetX += DX;
  FOffsetY += DY;
  if (FBuffer) FOrigin = FBuffer + FOffsetY * FWidthBytes + int64_t(FOffsetX) * FBytesPerPixel;
  // The clip moves the opposite way, so it covers the same buffer pixels as before and the
  // renderer's clip box stays right. A second call with negated values undoes the move.
  dib::Offset(FClipRect, -DX, -DY);
  if ((Flags & 1) && FRenderer && gRendererHooks.SetOrigin) gRendererHooks.SetOrigin(FRenderer, FOffsetX, FOffsetY);
}

bool TDIB::ClipRectTo(TRect& R) const {
  dib::Intersect(R, FClipRect);
  return R.Right > R.Left && R.Bottom > R.Top;
}

bool TDIB::TouchesClip(const TRect& R) const {
  // Right and bottom are excluded, so rectangles that merely share an edge do not touch, and an
  // empty R touches nothing.
  return R.Left < FClipRect.Right && R.Right > FClipRect.Left && R.Top < FClipRect.Bottom &&
         R.Bottom > FClipRect.Top && R.Right > R.Left && R.Bottom > R.Top;
}

bool TDIB::CoversClip(const TRect& R) const {
  return R.Left <= FClipRect.Left && R.Top <= FClipRect.Top && R.Right >= FClipRect.Right &&
         R.Bottom >= FClipRect.Bottom;
}

// ---------------------------------------------------------------- TDIBmp

TDIBmp::TDIBmp(const TDIB& Source, bool CopyPixels) : TDIB(Source, CopyPixels) {
  // Takes over the frame count but not the draw mode, which starts as dmNormal; Assign copies
  // both.
  if (auto* s = dynamic_cast<const TDIBmp*>(&Source)) FQVCount = s->FQVCount;
}

int32_t TDIBmp::FrameWidth() const { return FrameRectOf(0).Right; }

TRect TDIBmp::FrameRectOf(int32_t Index) const { return dib::StripFrameRect(Width(), Height(), FQVCount, Index); }

void TDIBmp::Assign(const TDIB* Source) {
  // Set before the base call, which raises OnChange, so a handler already sees the new frame
  // count. A null source skips this and just clears the picture.
  if (auto* s = dynamic_cast<const TDIBmp*>(Source)) {
    FQVCount = s->FQVCount;
    FDrawMode = s->FDrawMode;
  }
  TDIB::Assign(Source);
}

// ---------------------------------------------------------------- scratch pool

namespace {
// Stored as the clip's left edge to mark a pooled surface as free; no separate flag exists, so
// anything that resets the clip also erases the mark.
constexpr int32_t kFree = 2147483647;
struct TPool {
  std::vector<TDIB*> Items;
  ~TPool() {
    for (TDIB* d : Items) delete d;
  }
};
TPool& Pool() {
  static TPool p;
  return p;
}
}  // namespace

struct TDIBAccess {
  static void Resize(TDIB& d, int32_t W, int32_t H, bool Mem) {
    TColorTable zero{};
    d.SetImage(TDIBSharedImage::Create(W, H, 32, TDIBPixelFormat{}, &zero, Mem, false));
  }
  static void Prepare(TDIB& d, int32_t W, int32_t H) {
    // A previous user may have moved the origin or switched the mode; start clean (the clip
    // still holds the free mark, so it is set afresh rather than shifted).
    d.FClipRect = TRect{};
    // Moving back by the current offsets brings them to zero, and flag 1 tells the renderer as
    // well.
    if (d.FOffsetX || d.FOffsetY) d.MoveOrigin(-d.FOffsetX, -d.FOffsetY, 1);
    if (d.FPixelMode != pmNormal) d.SetPixelMode(pmNormal);
    // The clip is the requested size, while Width() and Height() may be larger. Callers should go
    // by the clip.
    d.FClipRect = TRect{0, 0, W, H};
    d.RendererClip(1);
  }
};

// Hands out the first free surface that suits, or adds a new one. Old pixels are not cleared, so
// the caller must paint what it reads. Each surface goes back through ReleaseTempDIB.
TDIB* AcquireTempDIB(int32_t Width, int32_t Height, bool MemoryImage) {
  Width = std::max(Width, 1), Height = std::max(Height, 1);
  for (TDIB* d : Pool().Items) {
    if (d->ClipRect().Left != kFree) continue;
    bool mem = d->Empty() || d->MemoryImage();
    // A section can serve a request for plain memory, but not the other way round, and an empty
    // surface counts as memory. Growth covers both sizes: 100 x 20 followed by 20 x 100 ends as
    // 100 x 100.
    if (mem && !MemoryImage) continue;
    // A surface that is too small grows to cover both sizes, so that alternating requests
    // cannot make it reallocate on every paint.
    if (d->Empty())
      TDIBAccess::Resize(*d, Width, Height, MemoryImage);
    else if (d->Width() < Width || d->Height() < Height)
      TDIBAccess::Resize(*d, std::max(Width, d->Width()), std::max(Height, d->Height()), d->MemoryImage());
    TDIBAccess::Prepare(*d, Width, Height);
    return d;
  }
  auto* d = new TDIB(Width, Height, 32, MemoryImage);
  Pool().Items.push_back(d);
  TDIBAccess::Prepare(*d, Width, Height);
  return d;
}

void ReleaseTempDIB(TDIB* Surface) {
  if (!Surface) return;
  auto& items = Pool().Items;
  if (std::find(items.begin(), items.end(), Surface) == items.end()) throw EInvalidDIB();
  // Heap pixels are given back, while a section keeps its own for the next user. This must precede
  // the free mark, because Clear resets the clip and would wipe it out.
  if (Surface->MemoryImage() && !Surface->Empty()) Surface->Clear();
  TRect r = Surface->ClipRect();
  r.Left = kFree;
  // Called without flag bit 0, so the renderer does not receive the mark as a clip box.
  Surface->SetClipRect(r);
}

void EmptyTempDIBPool() {
  auto& items = Pool().Items;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](TDIB* d) {
                               if (d->ClipRect().Left != kFree) return false;
                               // Deleting inside the test works because remove_if applies it
                               // exactly once to each element, and the pointer is then dropped
                               // from the list.
                               delete d;
                               return true;
                             }),
              items.end());
}

// ---------------------------------------------------------------- coverage curves

const int32_t* CoverageCurve(int32_t K) {
  static const auto curves = [] {
    // There are 257 entries so that full coverage, 256, is a valid index.
    std::array<std::array<int32_t, 257>, 4> c{};
    // Exponents of the curves: 1.0 leaves coverage unchanged, smaller ones lift the middle. For
    // curve 3, entry 64 is 256 * sqrt(0.25) = 128.
    const double p[4] = {1.0, 5.0 / 6.0, 2.0 / 3.0, 0.5};
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j <= 256; ++j) c[k][j] = dib::RoundI(256.0 * std::pow(j / 256.0, p[k]));
    return c;
  }();
  // Out-of-range K uses the nearest curve. The table is static, so the pointer may be kept.
  return curves[std::clamp(K, 0, 3)].data();
}

}  // namespace rz
