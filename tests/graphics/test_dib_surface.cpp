// The surface's model: sizes, sharing, depth conversion, origin and clip, pixel routines, the
// renderer hook, strips and the scratch pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/DIBmp.h"

using namespace rz;

// A zero size has two meanings: the constructor lifts each zero side to one pixel, while SetSize
// with a zero side empties the surface. SetHeight(0) below empties it as well.
TEST(DIBSurface, SizesAndEmptiness) {
  TDIB a(0, 0, 32);
  EXPECT_EQ(a.Width(), 1);
  EXPECT_EQ(a.Height(), 1);
  EXPECT_FALSE(a.Empty());
  a.SetSize(0, 5, 32);
  EXPECT_TRUE(a.Empty());
  TDIB e;
  EXPECT_TRUE(e.Empty());
  EXPECT_TRUE(e.Premultiplied());
  EXPECT_EQ(e.PixelsPerInch(), 96);
  // Width setter on an empty surface makes an 8-bit picture of height 1.
  e.SetWidth(7);
  EXPECT_EQ(e.Width(), 7);
  EXPECT_EQ(e.Height(), 1);
  EXPECT_EQ(e.BitCount(), 8);
  e.SetHeight(0);
  EXPECT_TRUE(e.Empty());
}

TEST(DIBSurface, WidthBytesRule) {
  // Rows are padded to whole groups of four bytes. Three 24-bit pixels take 9 bytes and give 12;
  // 33 one-bit pixels take 5 bytes and give 8.
  struct {
    int32_t w, bits;
    int64_t stride;
  } rows[] = {{3, 24, 12}, {5, 24, 16}, {1, 1, 4}, {33, 1, 8}, {9, 4, 8}, {3, 8, 4}, {3, 16, 8}, {3, 32, 12}};
  for (auto& r : rows) {
    TDIB d(r.w, 2, r.bits);
    EXPECT_EQ(d.WidthBytes(), r.stride) << r.w << "x" << r.bits;
    // Integer division makes this 0 for 1-bit and 4-bit pictures, so it cannot be used there to
    // step from pixel to pixel.
    EXPECT_EQ(d.BytesPerPixel(), r.bits / 8);
    EXPECT_EQ(d.ColorCount(), r.bits <= 8 ? 1 << r.bits : 0);
  }
}

TEST(DIBSurface, SetSizeKeepsPicturesWhenNothingChanges) {
  TDIB d(4, 4, 32);
  uint8_t* bits = d.Buffer();
  // Asking for the size and depth it already has must keep the buffer, so pointers into it stay
  // good. A real change of size gives no such promise.
  d.SetSize(4, 4, 32);
  EXPECT_EQ(d.Buffer(), bits);
  d.SetSize(5, 4, 32);
  EXPECT_EQ(d.Width(), 5);
}

TEST(DIBSurface, AssignSharesAndRasterOpsWriteThrough) {
  TDIB a(4, 4, 32), b;
  a.FillRect(a.ClientRect(), 0xFF102030);
  a.SetPPIField(144);
  b.Assign(&a);
  EXPECT_EQ(a.Image(), b.Image());
  // One count for each surface that holds the image. Assign copies no pixels but does carry the
  // resolution along.
  EXPECT_EQ(a.Image()->RefCount(), 2);
  EXPECT_EQ(b.PixelsPerInch(), 144);
  b.FillRect(TRect{0, 0, 1, 1}, 0xFFFFFFFF);  // no un-sharing
  EXPECT_EQ(a.GetPixel(0, 0), 0xFFFFFFFFu);
  // Only this call separates the two. The white pixel written while they shared is copied too, so
  // b still has it afterwards, while later writes to b no longer reach a.
  b.MakeUnique(true);
  EXPECT_NE(a.Image(), b.Image());
  b.FillRect(TRect{1, 1, 2, 2}, 0xFF000000);
  EXPECT_EQ(a.GetPixel(1, 1), 0xFF102030u);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFFFFFFFFu);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(DIBSurface, PixelFormatFromMasksAndCounts) {
  TDIBPixelFormat f565 = TDIBPixelFormat::FromMasks(0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(f565.RBitCount, 5);
  EXPECT_EQ(f565.GBitCount, 6);
  EXPECT_EQ(f565.BBitCount, 5);
  EXPECT_EQ(f565.RBitMask, 0xF800u);
  EXPECT_EQ(f565.GBitMask, 0x07E0u);
  // Masks at other positions still pack blue lowest.
  TDIBPixelFormat odd = TDIBPixelFormat::FromMasks(0x1F, 0x3E0, 0x7C00);
  // Only the number of bits in each mask survives. Red was given as the low five bits, 0x1F, and
  // ends up in the top five, 0x7C00.
  EXPECT_EQ(odd.RBitMask, 0x7C00u);
  // Pack keeps the top five bits of a channel: 0x80 becomes 0x10. Unpack shifts them back and
  // fills the low three bits from the top ones: 0x10 << 3 is 0x80, plus 0x10 >> 2, which is 4,
  // gives 0x84. That is how 31 comes back as 255 and not as 248.
  TDIBPixelFormat f555 = TDIBPixelFormat::FromCounts(5, 5, 5);
  struct {
    uint8_t r, g, b;
    uint32_t packed;
    uint8_t ur, ug, ub;
  } rows[] = {
      {255, 255, 255, 0x7FFF, 255, 255, 255},
      {0, 0, 0, 0, 0, 0, 0},
      {0x80, 0x40, 0x08, (0x10 << 10) | (0x08 << 5) | 0x01, 0x84, 0x42, 0x08},  // top bits repeat down
  };
  for (auto& r : rows) {
    EXPECT_EQ(f555.Pack(r.r, r.g, r.b), r.packed);
    uint8_t R, G, B;
    f555.Unpack(r.packed, R, G, B);
    EXPECT_EQ(R, r.ur);
    EXPECT_EQ(G, r.ug);
    EXPECT_EQ(B, r.ub);
  }
  TDIBPixelFormat f888;
  EXPECT_EQ(f888.Pack(1, 2, 3), 0x010203u);
}

TEST(DIBSurface, ConversionToTrueColour) {
  TDIB d(3, 1, 8);
  TColorTable t{};
  // The quad lists blue first, so {10, 20, 30} is red 30, green 20, blue 10 and reads back as
  // 0x1E140A. Its fourth byte is 0, yet the 32-bit pixel comes out opaque.
  t[1] = TRGBQuad{10, 20, 30, 0};
  t[2] = TRGBQuad{200, 100, 50, 0};
  d.SetColorTable(t);
  d.Buffer()[0] = 1, d.Buffer()[1] = 2, d.Buffer()[2] = 0;
  d.SetBitCount(32);
  EXPECT_EQ(d.BitCount(), 32);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF1E140Au);
  EXPECT_EQ(d.GetPixel(1, 0), 0xFF3264C8u);
  EXPECT_EQ(d.GetPixel(2, 0), 0xFF000000u);
  // Going down to 24 bits drops the alpha byte, and GetPixel then leaves the top eight bits zero.
  d.SetBitCount(24);
  EXPECT_EQ(d.GetPixel(1, 0), 0x3264C8u);

  // Channels of 8 bits cannot pack into 16: a new 16-bit picture is 5-5-5.
  TDIB p(1, 1, 16);
  EXPECT_EQ(p.PixelFormat().RBitCount, 5);
  EXPECT_EQ(TDIB(1, 1, 32).PixelFormat().RBitCount, 8);
}

TEST(DIBSurface, OriginAndClip) {
  TDIB d(10, 8, 32);
  d.FillRect(d.ClientRect(), 0);
  d.SetClipRect(TRect{2, 2, 6, 6});
  // The clip stays on the same buffer pixels when the origin moves, so its coordinates shift the
  // other way: {2, 2, 6, 6} less (3, 1) reads {-1, 1, 3, 5}. The oversized fill below therefore
  // still paints just 4 x 4 = 16 pixels.
  d.MoveOrigin(3, 1);
  EXPECT_EQ(d.OffsetX(), 3);
  EXPECT_EQ(d.ClipRect(), (TRect{-1, 1, 3, 5}));
  EXPECT_EQ(d.PixelAddr(0, 0), d.Buffer() + 1 * d.WidthBytes() + 3 * 4);
  d.FillRect(TRect{-100, -100, 100, 100}, 0xFFFFFFFF);
  d.MoveOrigin(-3, -1);
  int count = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) count += d.GetPixel(x, y) != 0;
  EXPECT_EQ(count, 16);
  EXPECT_EQ(d.GetPixel(2, 2), 0xFFFFFFFFu);
  d.MoveOrigin(2, 2);
  // Resetting opens the whole 10 x 8 buffer, expressed from the origin at (2, 2).
  d.ResetClipRect();
  EXPECT_EQ(d.ClipRect(), (TRect{-2, -2, 8, 6}));
  EXPECT_TRUE(d.IntersectClipRect(TRect{0, 0, 3, 3}));
  // The clip is {0, 0, 3, 3} by now and this rectangle misses it. The result is false and the clip
  // is left empty, which is why ClipRectTo then fails for a rectangle that overlapped the earlier
  // clip.
  EXPECT_FALSE(d.IntersectClipRect(TRect{5, 5, 6, 6}));
  TRect r{0, 0, 4, 4};
  EXPECT_FALSE(d.ClipRectTo(r));
}

TEST(DIBSurface, PixelRoutinesByMode) {
  // Adding saturates channel by channel, alpha included: 0xF0 + 0x20 stops at 0xFF. A weight runs
  // from 0 to 256, with 256 meaning the full colour. Falling from 255 to 0 at weight 1 gives
  // floor(-255 / 256) = -1, hence 0xFE; adding 0xFF at weight 128 adds 0x7F, so 0x10 becomes 0x8F.
  struct {
    TDIBPixelMode mode;
    int bits;
    uint32_t dest, colour;
    int weight;  // -1: SetPixel
    uint32_t expect;
  } rows[] = {
      {pmNormal, 32, 0x10203040, 0xF0E0D0C0, -1, 0xF0E0D0C0},
      {pmAdd, 32, 0x10F03040, 0x10203040, -1, 0x20FF6080},
      {pmNormal, 24, 0x203040, 0xAAF0E0D0, -1, 0xF0E0D0},
      {pmAdd, 24, 0x20F040, 0xFF102030, -1, 0x30FF70},
      // D + floor((C - D) * W / 256): going down rounds towards minus infinity.
      {pmNormal, 32, 0x000000FF, 0x00000000, 1, 0x000000FE},
      {pmNormal, 32, 0x00000000, 0xFFFFFFFF, 128, 0x7F7F7F7F},
      {pmNormal, 32, 0x12345678, 0x9ABCDEF0, 256, 0x9ABCDEF0},
      {pmNormal, 32, 0x12345678, 0x9ABCDEF0, 0, 0x12345678},
      {pmAdd, 32, 0xF0000010, 0xFF0000FF, 128, 0xFF00008F},
      {pmAdd, 24, 0x000010, 0x0000FF, 256, 0x0000FF},
  };
  for (auto& r : rows) {
    TDIB d(2, 2, r.bits);
    d.FillRect(d.ClientRect(), r.dest);
    d.SetPixelMode(r.mode);
    if (r.weight < 0)
      d.SetPixel(1, 1, r.colour);
    else
      d.BlendPixel(1, 1, r.colour, r.weight);
    EXPECT_EQ(d.GetPixel(1, 1), r.expect) << r.bits << " mode " << int(r.mode) << " w " << r.weight;
    // The neighbour must keep its fill: a pixel write that spilled over its own bytes would show
    // here.
    EXPECT_EQ(d.GetPixel(0, 0), r.dest & (r.bits == 24 ? 0xFFFFFFu : 0xFFFFFFFFu));
  }
}

TEST(DIBSurface, PutPixelHonoursClip) {
  TDIB d(4, 4, 32);
  d.FillRect(d.ClientRect(), 0);
  // Right and bottom edges are exclusive, so this clip holds columns and rows 1 and 2, and (3, 3)
  // lies outside.
  d.SetClipRect(TRect{1, 1, 3, 3});
  d.PutPixel(0, 0, 0xFFFFFFFF);
  d.PutPixel(3, 3, 0xFFFFFFFF);
  d.PutPixel(2, 2, 0xFFFFFFFF);
  EXPECT_EQ(d.GetPixel(0, 0), 0u);
  EXPECT_EQ(d.GetPixel(3, 3), 0u);
  EXPECT_EQ(d.GetPixel(2, 2), 0xFFFFFFFFu);
}

TEST(DIBSurface, IndexedPixelsStayInsideTheirByte) {
  TDIB d(9, 1, 4);
  // Whole bytes are compared below, so the bits of pixels that are not set must be known to be
  // zero.
  std::memset(d.Buffer(), 0, size_t(d.WidthBytes()));
  d.SetPixel(0, 0, 0xA);
  d.SetPixel(1, 0, 0x5);
  // The leftmost pixel sits in the high half of its byte. Pixel 8 opens byte 4 and gives 0xF0; in
  // the one-bit picture pixel 9 is the second bit from the top of byte 1, 0x40.
  d.SetPixel(8, 0, 0xF);
  EXPECT_EQ(d.Buffer()[0], 0xA5);
  EXPECT_EQ(d.Buffer()[4], 0xF0);
  EXPECT_EQ(d.GetPixel(1, 0), 5u);
  TDIB m(10, 1, 1);
  std::memset(m.Buffer(), 0, 4);
  m.SetPixel(9, 0, 1);
  EXPECT_EQ(m.Buffer()[1], 0x40);
}

TEST(DIBSurface, CreateOnBufferPaintsCallerMemory) {
  std::vector<uint32_t> mem(6 * 3, 0);
  {
    // The fourth argument is the row length in bytes: 24 bytes are six pixels, one more than the
    // width of five. Row 1 therefore starts at mem[6]. The surface is gone before the memory is
    // checked, so destroying it leaves the caller's pixels in place.
    auto d = TDIB::CreateOnBuffer(mem.data(), 5, 3, 24, 32);
    EXPECT_EQ(d->ClipRect(), (TRect{0, 0, 5, 3}));
    d->FillRect(TRect{1, 1, 5, 2}, 0xFF00FF00);
  }
  EXPECT_EQ(mem[6 + 1], 0xFF00FF00u);
  EXPECT_EQ(mem[6 + 4], 0xFF00FF00u);
  EXPECT_EQ(mem[6 + 5], 0u);  // the row padding is left alone
  EXPECT_EQ(mem[0], 0u);
}

TEST(DIBSurface, CreateCopy) {
  TDIB a(3, 2, 24);
  a.FillRect(a.ClientRect(), 0x112233);
  // With true the pixels are copied into an image of b's own, unlike Assign, which shares. With
  // false only the size is relied on here.
  TDIB b(a, true), c(a, false);
  EXPECT_EQ(b.BitCount(), 24);
  EXPECT_EQ(b.GetPixel(2, 1), 0x112233u);
  EXPECT_NE(b.Image(), a.Image());
  EXPECT_EQ(c.Width(), 3);
}

// ----- renderer hook

namespace {
// Stands in behind the opaque TDIBRenderer pointer. It is not a TDIBRenderer, so each hook must
// cast back before touching it.
struct TFakeRenderer {
  int Attaches = 0;
  TRect Clip{};
  int OX = 0, OY = 0;
};
int gCreated = 0, gReleased = 0;
TDIBRenderer* FakeCreate(TDIB&) {
  ++gCreated;
  return reinterpret_cast<TDIBRenderer*>(new TFakeRenderer);
}
void FakeRelease(TDIBRenderer* r) {
  ++gReleased;
  // The cast back matters: the object has to be deleted as the type it was created with.
  delete reinterpret_cast<TFakeRenderer*>(r);
}
// Uses RendererIfMade so that looking at the renderer cannot create one and upset gCreated.
TFakeRenderer* Fake(TDIB& d) { return reinterpret_cast<TFakeRenderer*>(d.RendererIfMade()); }
}  // namespace

TEST(DIBSurface, RendererIsMadeOnRequestAndFollowsTheSurface) {
  // The hooks outlive any one surface, so the test starts from an empty set and puts an empty set
  // back at its end.
  SetRendererHooks(TRendererHooks{});
  {
    TDIB d(4, 4, 32);
    EXPECT_EQ(d.Renderer(), nullptr);  // no factory: vector drawing draws nothing
  }
  TRendererHooks h;
  h.Create = FakeCreate;
  h.Release = FakeRelease;
  h.Attach = [](TDIBRenderer* r, TDIB&) { ++reinterpret_cast<TFakeRenderer*>(r)->Attaches; };
  h.SetClipBox = [](TDIBRenderer* r, const TRect& c) { reinterpret_cast<TFakeRenderer*>(r)->Clip = c; };
  h.SetOrigin = [](TDIBRenderer* r, int32_t x, int32_t y) {
    reinterpret_cast<TFakeRenderer*>(r)->OX = x, reinterpret_cast<TFakeRenderer*>(r)->OY = y;
  };
  SetRendererHooks(h);
  gCreated = gReleased = 0;
  {
    TDIB d(8, 8, 32);
    TDIBRenderer* r = d.Renderer();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(d.Renderer(), r);
    EXPECT_EQ(gCreated, 1);
    // The last argument decides whether the renderer is told. With 1 the change is passed on; the
    // SetClipRect call with 0 below leaves the renderer's box as it was.
    d.MoveOrigin(2, 3, 1);
    EXPECT_EQ(Fake(d)->OX, 2);
    EXPECT_EQ(Fake(d)->OY, 3);
    d.SetClipRect(TRect{0, 0, 2, 2}, 1);
    EXPECT_EQ(Fake(d)->Clip, (TRect{2, 3, 4, 5}));  // buffer coordinates
    d.SetClipRect(TRect{0, 0, 1, 1}, 0);
    EXPECT_EQ(Fake(d)->Clip, (TRect{2, 3, 4, 5}));
    // A new size means a new image; with an Attach hook the same renderer is kept and pointed at
    // it.
    d.SetSize(16, 16, 32);
    EXPECT_EQ(Fake(d)->Attaches, 1);
  }
  EXPECT_EQ(gReleased, 1);
  // Without an attach hook a new image releases the renderer; the next request makes another.
  h.Attach = nullptr;
  SetRendererHooks(h);
  {
    TDIB d(8, 8, 32);
    d.Renderer();
    d.SetSize(9, 9, 32);
    EXPECT_EQ(d.RendererIfMade(), nullptr);
    EXPECT_NE(d.Renderer(), nullptr);
  }
  // The counters run on from the first block: one renderer there, then two here, before and after
  // SetSize. Releases match: one, then one at SetSize and one when d is destroyed.
  EXPECT_EQ(gCreated, 3);
  EXPECT_EQ(gReleased, 3);
  SetRendererHooks(TRendererHooks{});
}

// ----- strips

TEST(DIBStrip, FrameRectangles) {
  TDIBmp s(10, 5, 32);
  // Ten columns do not divide by three. Frames start at 10 * i / 3 rounded up, so 3.33 gives 4 and
  // 6.67 gives 7.
  s.SetQVCount(3);
  EXPECT_EQ(s.FrameWidth(), 4);
  EXPECT_EQ(s.FrameRectOf(0), (TRect{0, 0, 4, 5}));
  EXPECT_EQ(s.FrameRectOf(1).Left, 4);
  EXPECT_EQ(s.FrameRectOf(2).Left, 7);
  // A strip has at least one frame, so a count of zero is raised to one.
  s.SetQVCount(0);
  EXPECT_EQ(s.QVCount(), 1);
}

TEST(DIBStrip, AssignCopiesCountAndMode) {
  TDIBmp a(12, 3, 32), b;
  a.SetQVCount(4);
  a.SetDrawMode(dmAlphaBlend);
  b.Assign(&a);
  EXPECT_EQ(b.QVCount(), 4);
  EXPECT_EQ(b.DrawMode(), dmAlphaBlend);
  EXPECT_EQ(b.Image(), a.Image());
}

TEST(DIBStrip, PixelsPerInch) {
  TDIBmp s(20, 10, 32);
  s.FillRect(s.ClientRect(), 0xFF808080);
  s.SetQVCount(2);
  // The factor is 144 / 96 = 1.5, so 20 x 10 becomes 30 x 15 and each of the two frames is 15
  // wide.
  s.SetPixelsPerInch(144, 0);
  EXPECT_EQ(s.PixelsPerInch(), 144);
  EXPECT_EQ(s.Width(), 30);
  EXPECT_EQ(s.Height(), 15);
  const uint8_t* before = s.Buffer();
  // The strip is already at 144, so a second call must not scale again.
  s.SetPixelsPerInch(144, 0);
  EXPECT_EQ(s.Buffer(), before);  // nothing
  EXPECT_EQ(s.GetPixel(14, 7), 0xFF808080u);

  TDIBmp t(20, 10, 32);
  t.SetPixelsPerInch(72, 0);  // 72 counts as 96: factor 1
  EXPECT_EQ(t.Width(), 20);
  EXPECT_EQ(t.Height(), 10);
}

TEST(DIBStrip, RescaleFrameByFrameKeepsFramesApart) {
  TDIBmp s(8, 4, 32);
  s.SetQVCount(2);
  s.FillRect(TRect{0, 0, 4, 4}, 0xFFFF0000);
  s.FillRect(TRect{4, 0, 8, 4}, 0xFF0000FF);
  // Each four-pixel frame becomes ten pixels wide. Resampling the strip as one picture could blend
  // red and blue across the seam between columns 9 and 10.
  s.Rescale(2.5, 2.5, 0);
  ASSERT_EQ(s.Width(), 20);
  ASSERT_EQ(s.Height(), 10);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(s.GetPixel(9, y), 0xFFFF0000u);   // last column of frame 0: no blue
    EXPECT_EQ(s.GetPixel(10, y), 0xFF0000FFu);  // first column of frame 1: no red
  }
  TDIB empty;
  TDIBmp e;
  e.Rescale(2, 2, 0);
  EXPECT_TRUE(e.Empty());
}

TEST(DIBStrip, AlphaBlendModeComposites) {
  TDIBmp s(2, 1, 32);
  s.SetPixel(0, 0, 0x80800000);  // half-transparent red, premultiplied
  s.SetPixel(1, 0, 0x00000000);
  s.SetDrawMode(dmAlphaBlend);
  TDIB d(2, 1, 32);
  d.FillRect(d.ClientRect(), 0xFF0000FF);
  s.DrawTo(d, 0, 0, s.ClientRect());
  EXPECT_EQ(d.GetPixel(1, 0), 0xFF0000FFu);
  // Source plus what its alpha lets through: blue keeps 255 - 128 = 127 (0x7F), red is 0x80, and
  // alpha is 0x80 + 0x7F = 0xFF.
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF80007Fu);
  // In normal mode pixels are copied as they are, so the clear pixel now overwrites the target.
  s.SetDrawMode(dmNormal);
  s.DrawTo(d, 0, 0, s.ClientRect());
  EXPECT_EQ(d.GetPixel(1, 0), 0u);
}

// ----- scratch pool

TEST(DIBPool, ReusesFreeSurfacesAndGrowsOnly) {
  TDIB* a = AcquireTempDIB(10, 10, false);
  EXPECT_EQ(a->BitCount(), 32);
  EXPECT_EQ(a->ClipRect(), (TRect{0, 0, 10, 10}));
  // Sizes below one are raised to one, as the clip shows.
  TDIB* b = AcquireTempDIB(0, -3, false);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->ClipRect(), (TRect{0, 0, 1, 1}));
  // Released in reverse order on purpose: the next request still gets a, so the pool's own order
  // counts and not the order of release.
  ReleaseTempDIB(b);
  ReleaseTempDIB(a);
  TDIB* c = AcquireTempDIB(5, 5, false);
  EXPECT_EQ(c, a);  // first free in order
  EXPECT_EQ(c->Width(), 10);  // a larger surface keeps its size
  EXPECT_EQ(c->ClipRect(), (TRect{0, 0, 5, 5}));
  // With a in use again, the request goes to b, which was asked for at 1 x 1 and now has to grow
  // to 20 x 4.
  TDIB* d = AcquireTempDIB(20, 4, false);
  EXPECT_EQ(d, b);
  EXPECT_EQ(d->Width(), 20);
  EXPECT_EQ(d->Height(), 4);
  ReleaseTempDIB(c);
  ReleaseTempDIB(d);
  // A memory image never serves a section request; a section serves a memory request.
  TDIB* m = AcquireTempDIB(4, 4, true);
  EXPECT_FALSE(m->Empty());
  ReleaseTempDIB(m);
  TDIB* s1 = AcquireTempDIB(4, 4, false);
  // Taken while s1 is still held, so two different surfaces are checked for being sections.
  TDIB* s2 = AcquireTempDIB(4, 4, false);
  EXPECT_FALSE(s1->MemoryImage());
  EXPECT_FALSE(s2->MemoryImage());
  ReleaseTempDIB(s1);
  ReleaseTempDIB(s2);
  TDIB stranger(1, 1, 32);
  // A surface the pool did not hand out is refused with an exception.
  EXPECT_THROW(ReleaseTempDIB(&stranger), EInvalidDIB);
  try {
    ReleaseTempDIB(&stranger);
  } catch (const EInvalidDIB& e) {
    EXPECT_STREQ(e.what(), "Invalid DIB");
  }
}

TEST(DIBPool, StartsCleanAfterAnotherUser) {
  TDIB* a = AcquireTempDIB(8, 8, false);
  a->MoveOrigin(3, 3);
  a->SetPixelMode(pmAdd);
  ReleaseTempDIB(a);
  TDIB* b = AcquireTempDIB(8, 8, false);
  // The checks below mean something only if this is the very surface that was left with a moved
  // origin and add mode.
  ASSERT_EQ(a, b);
  EXPECT_EQ(b->OffsetX(), 0);
  EXPECT_EQ(b->PixelMode(), pmNormal);
  ReleaseTempDIB(b);
}

TEST(DIBErrors, Messages) {
  EXPECT_STREQ(EInvalidGraphic().what(), "DIB is invalid");
  EXPECT_STREQ(EOutOfResources().what(), "DIB cannot be made");
  // 2^20 x 2^20 pixels of four bytes would be 2^42 bytes; the constructor throws instead of
  // leaving an empty surface.
  EXPECT_THROW(TDIB(1 << 20, 1 << 20, 32), EOutOfResources);
}
