// The preview buffer of host command 35: packed bottom-up BGR rows sized by the result.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/EditorPreview.h"

namespace rz {
namespace {

// Each pixel of the picture encodes its place, so a misplaced row or column shows.
uint32_t Code(int X, int Y) { return 0xFF000000u | (static_cast<uint32_t>(Y & 0xFF) << 16) | (static_cast<uint32_t>(X & 0xFF) << 8) | 0x5Au; }

std::unique_ptr<TDIB> Picture(int W, int H) {
  auto d = std::make_unique<TDIB>(W, H, 32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d->SetPixel(x, y, Code(x, y));
  return d;
}

struct Case {
  int PicW, PicH, MaxW, MaxH, WantW, WantH;
};

TEST(EditorPreview, PackedBottomUpRowsSizedByTheResult) {
  // 297: an aligned 24-bit row is one byte longer than 3 x 297 and would run past the buffer.
  for (const Case c : {Case{297, 211, 297, 211, 297, 211}, Case{300, 200, 100, 80, 100, 80}, Case{50, 30, 64, 64, 50, 30},
                       Case{7, 3, 7, 3, 7, 3}}) {
    SCOPED_TRACE(testing::Message() << c.PicW << "x" << c.PicH << " into " << c.MaxW << "x" << c.MaxH);
    auto pic = Picture(c.PicW, c.PicH);
    const size_t size = size_t{3} * c.MaxW * c.MaxH;
    std::vector<uint8_t> buf(size + 64, 0xEE);  // guard bytes after the host's buffer
    TPlugPreview rec{buf.data(), c.MaxW, c.MaxH, 0, 0, 0};
    int32_t w = 0, h = 0;
    ASSERT_TRUE(PreviewResultSize(rec, c.PicW, c.PicH, w, h));
    CopyPreviewPicture(*pic, rec, w, h);
    EXPECT_EQ(rec.Width, c.WantW);
    EXPECT_EQ(rec.Height, c.WantH);
    const size_t used = size_t{3} * w * h;
    for (size_t i = used; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << "written past the result at byte " << i;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = buf.data() + size_t{3} * (size_t(h - 1 - y) * w + x);
        const uint32_t want = Code(x, y);
        ASSERT_EQ(p[0], want & 0xFF) << x << "," << y;
        ASSERT_EQ(p[1], (want >> 8) & 0xFF) << x << "," << y;
        ASSERT_EQ(p[2], (want >> 16) & 0xFF) << x << "," << y;
      }
  }
}

TEST(EditorPreview, NothingWhenASideIsZeroOrLess) {
  uint8_t px[12] = {};
  for (const Case c : {Case{10, 10, 0, 4, 0, 0}, Case{10, 10, 4, -3, 0, 0}, Case{0, 10, 4, 4, 0, 0}, Case{10, -1, 4, 4, 0, 0}}) {
    TPlugPreview rec{px, c.MaxW, c.MaxH, 0, 0, 0};
    int32_t w = 0, h = 0;
    EXPECT_FALSE(PreviewResultSize(rec, c.PicW, c.PicH, w, h)) << c.PicW << "x" << c.PicH << " / " << c.MaxW << "x" << c.MaxH;
    EXPECT_EQ(rec.Width, 0);
    EXPECT_EQ(rec.Height, 0);
  }
  TPlugPreview none{nullptr, 10, 10, 0, 0, 0};
  int32_t w = 0, h = 0;
  EXPECT_FALSE(PreviewResultSize(none, 10, 10, w, h)) << "no buffer";
}

}  // namespace
}  // namespace rz
