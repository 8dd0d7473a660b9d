// BMP data blocks, run-length expansion, TGA files, the clipboard format and colour tables.
// Every reader bounds sizes before it allocates and builds the new image aside, so bad data
// leaves the surface as it was.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "graphics/DIBInternal.h"
#include "graphics/DIBPlatform.h"
#include "graphics/DIBmp.h"
#include "graphics/Palettes.h"

namespace rz {

namespace {

// Sizes a reader accepts: far beyond any picture the toolkit uses, small enough to allocate.
constexpr int32_t kMaxSide = 32768;
constexpr int64_t kMaxReadBytes = int64_t(256) << 20;

void ReadExact(TByteStream& s, void* p, size_t n) {
  if (s.Read(p, n) != n) throw EInvalidGraphic();
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

struct TImageHolder {
  TDIBSharedImage* P = nullptr;
  ~TImageHolder() {
    if (P) P->Release();
  }
  TDIBSharedImage* Take() {
    TDIBSharedImage* r = P;
    P = nullptr;
    return r;
  }
};

std::string UpperExt(const std::filesystem::path& f) {
  std::string e = f.extension().string();
  for (char& c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
  return e;
}

}  // namespace

// ---------------------------------------------------------------- BMP data

void TDIB::ReadData(TByteStream& Stream) {
  ReadDataImpl(Stream);
}

void TDIB::ReadDataImpl(TByteStream& Stream) {
  uint8_t sizeBytes[4];
  size_t got = Stream.Read(sizeBytes, 4);
  if (got == 0) {
    SetImage(dib::EmptySharedImage());
    Changed();
    return;
  }
  if (got != 4) throw EInvalidGraphic();
  uint32_t headerSize = Le32(sizeBytes);
  int32_t width, height, bits;
  uint32_t compression = 0, clrUsed = 0, sizeImage = 0;
  bool core = headerSize == 12;
  if (core) {
    uint8_t h[8];
    ReadExact(Stream, h, 8);
    width = Le16(h), height = Le16(h + 2), bits = Le16(h + 6);
  } else if (headerSize == 40) {
    uint8_t h[36];
    ReadExact(Stream, h, 36);
    width = int32_t(Le32(h));
    height = int32_t(Le32(h + 4));
    bits = Le16(h + 10);
    compression = Le32(h + 12);
    sizeImage = Le32(h + 16);
    clrUsed = Le32(h + 28);
  } else {
    throw EInvalidGraphic();
  }
  if (compression > biBitFields) throw EInvalidGraphic();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) throw EInvalidGraphic();
  if ((compression == biRle8 && bits != 8) || (compression == biRle4 && bits != 4) ||
      (compression == biBitFields && bits != 16 && bits != 32))
    throw EInvalidGraphic();
  bool topDown = height < 0;
  int64_t absHeight = height < 0 ? -int64_t(height) : height;
  if (width < 1 || absHeight < 1 || width > kMaxSide || absHeight > kMaxSide) throw EInvalidGraphic();
  int64_t wb = ((int64_t(width) * bits + 31) / 32) * 4;
  if (wb * absHeight > kMaxReadBytes) throw EInvalidGraphic();

  TDIBPixelFormat format;
  if (compression == biBitFields) {
    uint8_t m[12];
    ReadExact(Stream, m, 12);
    format = TDIBPixelFormat::FromMasks(Le32(m), Le32(m + 4), Le32(m + 8));
  } else if (bits == 16) {
    format = TDIBPixelFormat::FromCounts(5, 5, 5);
  }
  uint32_t n = clrUsed;
  if (n == 0 && bits <= 8) n = 1u << bits;
  n = std::min(n, 256u);
  TColorTable table{};
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t e[4] = {0, 0, 0, 0};
    ReadExact(Stream, e, core ? 3 : 4);
    table[i] = TRGBQuad{e[0], e[1], e[2], core ? uint8_t(0) : e[3]};
  }
  bool compressed = compression == biRle8 || compression == biRle4;
  // Uncompressed pixels must be there: a lying size is caught before the allocation.
  int64_t remaining = Stream.Remaining();
  if (!compressed && remaining >= 0 && remaining < wb * absHeight) throw EInvalidGraphic();
  if (compressed && (int64_t(sizeImage) > kMaxReadBytes || (remaining >= 0 && remaining < int64_t(sizeImage))))
    throw EInvalidGraphic();

  TImageHolder img;
  img.P = TDIBSharedImage::Create(width, int32_t(absHeight), bits, format, &table, FImage->MemoryImage, compressed);
  if (compressed) {
    if (sizeImage > 0) {
      // Read in pieces so a lying size on a stream of unknown length costs only what arrives.
      std::vector<uint8_t> data;
      size_t left = sizeImage;
      uint8_t buf[65536];
      while (left) {
        size_t k = Stream.Read(buf, std::min(left, sizeof(buf)));
        if (k == 0) throw EInvalidGraphic();
        data.insert(data.end(), buf, buf + k);
        left -= k;
      }
      auto* bytes = static_cast<uint8_t*>(std::malloc(data.size()));
      if (!bytes) throw EOutOfResources();
      std::memcpy(bytes, data.data(), data.size());
      img.P->AdoptBits(bytes, int32_t(data.size()));
    }
  } else if (topDown) {
    ReadExact(Stream, img.P->Bits, size_t(img.P->PixelSize));
  } else {
    for (int64_t y = absHeight - 1; y >= 0; --y) ReadExact(Stream, img.P->Bits + y * wb, size_t(wb));
  }
  SetImage(img.Take());
  Changed();
}

void TDIB::WriteData(TByteStream& Stream) {
  if (Empty()) return;
  if (!FImage->MemoryImage) dibplatform::Flush();
  std::vector<uint8_t> header = FImage->HeaderBlock;
  if (FImage->Compressed) {
    // Run-length pixels are bottom-up by definition; other readers reject a negative height.
    int32_t h = FImage->Height;
    std::memcpy(header.data() + 8, &h, 4);
  }
  Stream.Write(header.data(), header.size());
  Stream.Write(FImage->Bits, size_t(FImage->PixelSize));
}

void TDIB::LoadFromStream(TByteStream& Stream) {
  uint8_t fh[14];
  size_t got = Stream.Read(fh, 14);
  if (got == 0) return;
  if (got != 14 || Le16(fh) != 0x4D42) throw EInvalidGraphic();
  ReadData(Stream);
}

void TDIB::SaveToStream(TByteStream& Stream) {
  if (Empty()) return;
  uint32_t headerSize = uint32_t(FImage->HeaderBlock.size());
  uint32_t size = 14 + headerSize + uint32_t(FImage->PixelSize), off = 14 + headerSize;
  uint8_t fh[14] = {'B', 'M'};
  std::memcpy(fh + 2, &size, 4);
  std::memcpy(fh + 10, &off, 4);
  Stream.Write(fh, 14);
  WriteData(Stream);
}

void TDIB::LoadFromFile(const std::filesystem::path& FileName) {
  std::string ext = UpperExt(FileName);
  if (ext == ".PNG") return LoadFromPngFile(FileName);
  if (ext == ".TGA") return LoadFromTgaFile(FileName);
  if (ext == ".BMP") {
    TFileByteStream f(FileName, TFileByteStream::fmRead);
    return LoadFromStream(f);
  }
  // No picture class here: any other file is told by its first bytes.
  uint8_t sig[8] = {};
  {
    TFileByteStream f(FileName, TFileByteStream::fmRead);
    f.Read(sig, 8);
  }
  if (sig[0] == 0x89 && sig[1] == 'P' && sig[2] == 'N' && sig[3] == 'G') {
    LoadFromPngFile(FileName);
  } else if (sig[0] == 'B' && sig[1] == 'M') {
    TFileByteStream f(FileName, TFileByteStream::fmRead);
    LoadFromStream(f);
    NeedMemoryImage();
  } else {
    throw EInvalidGraphic();
  }
}

void TDIB::SaveToFile(const std::filesystem::path& FileName) {
  if (UpperExt(FileName) == ".PNG") return SaveToPngFile(FileName, 0);
  TFileByteStream f(FileName, TFileByteStream::fmCreate);
  SaveToStream(f);
}

// ---------------------------------------------------------------- run-length expansion

namespace dib {

bool ExpandRle(const uint8_t* Data, size_t Size, int32_t BitCount, uint8_t* Rows, int64_t WidthBytes, int32_t Width,
               int32_t Height) {
  bool four = BitCount == 4;
  int64_t x = 0, line = 0;
  size_t i = 0;
  auto put = [&](uint8_t v) {
    if (x < Width && line < Height) {
      uint8_t* row = Rows + (Height - 1 - line) * WidthBytes;
      if (four) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
      } else {
        row[x] = v;
      }
    }
    ++x;
  };
  while (i + 2 <= Size && line < Height) {
    uint8_t n = Data[i], v = Data[i + 1];
    i += 2;
    if (n > 0) {
      // Pixels past the right edge are dropped, never wrapped into the next line.
      for (int32_t k = 0; k < n; ++k) put(four ? uint8_t((k & 1) ? v & 0x0F : v >> 4) : v);
      continue;
    }
    if (v == 0) {
      x = 0, ++line;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      if (i + 2 > Size) return false;
      x += Data[i], line += Data[i + 1];
      i += 2;
    } else {
      size_t bytes = four ? (size_t(v) + 1) / 2 : v;
      if (i + bytes > Size) return false;
      for (int32_t k = 0; k < v; ++k) {
        uint8_t b = Data[i + (four ? size_t(k) / 2 : size_t(k))];
        put(four ? uint8_t((k & 1) ? b & 0x0F : b >> 4) : b);
      }
      i += bytes + (bytes & 1);
    }
  }
  return false;
}

}  // namespace dib

// ---------------------------------------------------------------- TGA

void TDIB::LoadFromTgaFile(const std::filesystem::path& FileName) {
  Clear();
  TFileByteStream f(FileName, TFileByteStream::fmRead);
  LoadFromTgaStream(f);
}

void TDIB::LoadFromTgaStream(TByteStream& f) {
  Clear();
  uint8_t h[18];
  if (f.Read(h, 18) != 18) throw EInOutError("Read beyond end of file");
  int32_t type = h[2], width = Le16(h + 12), height = Le16(h + 14), depth = h[16];
  int32_t bpp = (depth == 15 || depth == 16) ? 2 : depth == 24 ? 3 : depth == 32 ? 4 : 1;
  // A 15-bit file holds 5-5-5 pixels in two bytes: a 16-bit surface of that format.
  int32_t bits = depth == 15 ? 16 : depth;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) throw EInvalidGraphic();
  if (width < 1 || height < 1) return;  // stays empty
  if (int64_t(width) * height * 4 > kMaxReadBytes) throw EInvalidGraphic();
  // Sized before the rows are read, so a short file keeps the rows read so far; only a large
  // picture that the file cannot hold is refused before its allocation (also for the kinds
  // whose pixels are not read: sizing a huge empty surface serves nobody).
  int64_t remaining = f.Remaining();
  size_t row = size_t(width) * size_t(bpp);
  // The pixels follow the identification field (its length at offset 0) and a colour map,
  // which a true-colour file may carry unused (type at 1, entry count at 5, entry bits at 7).
  const size_t skip = size_t(h[0]) + (h[1] == 1 ? size_t(Le16(h + 5)) * ((size_t(h[7]) + 7) / 8) : 0);
  int64_t need = int64_t(row) * height + int64_t(type == 2 ? skip : 0);
  if (remaining >= 0 && need > remaining && need > (int64_t(16) << 20))
    throw EInOutError("Read beyond end of file");
  FFormat = bits == 16 ? TDIBPixelFormat::FromCounts(5, 5, 5) : TDIBPixelFormat{};
  SetSize(width, height, bits);
  std::memset(FBuffer, 0, size_t(FImage->PixelSize));
  if (type == 2) {
    // Descriptor bit 5: the first row in the file is the top row (else the bottom one).
    const bool topFirst = (h[17] & 0x20) != 0;
    uint8_t waste[256];
    for (size_t left = skip; left > 0;) {
      const size_t n = std::min(left, sizeof waste);
      if (f.Read(waste, n) != n) {
        Changed();
        throw EInOutError("Read beyond end of file");
      }
      left -= n;
    }
    for (int32_t i = 0; i < height; ++i)
      if (f.Read(FBuffer + (topFirst ? i : height - 1 - i) * FWidthBytes, row) != row) {
        Changed();
        throw EInOutError("Read beyond end of file");
      }
  }
  Changed();
}

// ---------------------------------------------------------------- clipboard

void TDIB::LoadFromClipboardFormat(uint16_t, const void* Data, size_t Size, uintptr_t) {
  if (!Data) throw EInvalidGraphic();
  TViewByteStream s(Data, Size);
  ReadData(s);
}

void TDIB::SaveToClipboardFormat(uint16_t& Format, std::vector<uint8_t>& Data, uintptr_t& Palette) {
  Format = 8;  // CF_DIB
  Palette = 0;
  TMemoryByteStream m;
  WriteData(m);
  Data = std::move(m.Data);
}

// ---------------------------------------------------------------- colour tables and palettes

uintptr_t TDIB::GetPalette() {
  if (FImage->ColorCount == 0) return 0;
  if (FImage->PaletteChanged) {
    FImage->PaletteChanged = false;
    PaletteManager().ReleasePalette(FImage->Palette);
    FImage->Palette = PaletteManager().AcquirePalette(FImage->ColorTable.data(), FImage->ColorCount);
  }
  return FImage->Palette;
}

void TDIB::SetPalette(uintptr_t Palette) {
  if (!Palette) return;
  uint8_t e[256][4] = {};
  int32_t n = dibplatform::ReadPalette(Palette, e);
  dibplatform::DeletePalette(Palette);
  TColorTable t{};
  for (int32_t i = 0; i < n; ++i) t[size_t(i)] = TRGBQuad{e[i][2], e[i][1], e[i][0], 0};
  SetColorTable(t);
}

void TDIB::SetColorTable(const TColorTable& Table) {
  MakeUnique(true);
  if (FImage == dib::EmptySharedImage()) return;  // the shared empty image is never written
  FImage->ColorTable = Table;
  FImage->PaletteChanged = true;
  if (!Empty() && FImage->ColorCount > 0) {
    std::memcpy(FImage->HeaderColors(), Table.data(), size_t(FImage->ColorCount) * 4);
    dibplatform::SetSectionColors(*FImage, FImage->ColorCount);
  }
}

}  // namespace rz
