#include "ui/Pictures.h"

#include <QPainter>

#include "resources/LittleEndian.h"
#include "resources/Resources.h"

// The embedded bitmaps are plain uncompressed BMPs; reading them here spares start-up the
// search through the image plugins that a general decoder begins with.
QImage DecodeBitmap(const unsigned char* data, std::size_t size) {
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return {};
  const std::uint32_t pixels = ReadLe(data + 10, 4), header = ReadLe(data + 14, 4);
  const auto width = static_cast<std::int32_t>(ReadLe(data + 18, 4));
  const auto height = static_cast<std::int32_t>(ReadLe(data + 22, 4));
  const std::uint32_t bits = ReadLe(data + 28, 2), compression = ReadLe(data + 30, 4);
  std::uint32_t colours = ReadLe(data + 46, 4);
  if (header < 40 || compression != 0 || width <= 0 || height == 0 || width > 4096 || height > 4096 || height < -4096)
    return {};
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t paletteAt = 14 + header;
  if (bits <= 8 && (colours > (1u << bits) || paletteAt + 4 * colours > size)) return {};
  if (pixels > size || stride * rows > size - pixels) return {};
  // 32 bits carry a coverage beside the colour, which is straight, not premultiplied.
  QImage image(width, static_cast<int>(rows), bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // The palette as the image's own colours, an index past its end taking the first: one look-up
  // a pixel. A loop of its own for each depth, since the board's pictures are read before the
  // window's first paint.
  QRgb palette[256] = {};
  for (std::uint32_t i = 0; bits <= 8 && i < (1u << bits); ++i) {
    const unsigned char* c = data + paletteAt + 4 * (i < colours ? i : 0);
    palette[i] = qRgb(c[2], c[1], c[0]);
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const unsigned char* src = data + pixels + stride * (height > 0 ? rows - 1 - r : r);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(r)));
    switch (bits) {
      case 32:
        for (std::int32_t x = 0; x < width; ++x)
          dst[x] = qRgba(src[4 * x + 2], src[4 * x + 1], src[4 * x], src[4 * x + 3]);
        break;
      case 24:
        for (std::int32_t x = 0; x < width; ++x) dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        break;
      case 8:
        for (std::int32_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
        break;
      default:
        for (std::int32_t x = 0; x < width; ++x) dst[x] = palette[x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 0x0F];
        break;
    }
  }
  return image;
}

QImage LoadBitmapResource(const char* name) {
  const TResource res = FindResource(name);
  return res ? DecodeBitmap(res.Data, res.Size) : QImage();
}

QImage LoadBitmapResource(const char* name, qreal ratio) {
  if (TakesTwiceSize(ratio)) {
    QImage twice = LoadBitmapResource(TwiceSizeName(name).c_str());
    if (!twice.isNull()) return twice;
  }
  return LoadBitmapResource(name);
}

int TImageList::AddMasked(const QImage& picture, QRgb transparent, qreal ratio) {
  QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = transparent | 0xFF000000u;
  const int width = image.width(), height = image.height();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      if ((row[x] | 0xFF000000u) == key) row[x] = 0;
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(ratio);
  Images_.push_back(pixmap);
  return static_cast<int>(Images_.size()) - 1;
}

void TImageList::Draw(QPainter& canvas, int index, int x, int y) const {
  if (index < 0 || index >= Count()) return;
  canvas.drawPixmap(x, y, Images_[index]);
}

namespace {
constexpr QRgb kPureYellow = qRgb(255, 255, 0);
}  // namespace

void TPictures::Load() {
  Background = QPixmap::fromImage(LoadBitmapResource(kBackgroundResource));
  Steine.Clear();
  for (const char* name : kStoneResources) Steine.AddMasked(LoadBitmapResource(name), kPureYellow);
}

// The pictures at twice the size, made only once a screen of ratio 2 asks for them.
void TPictures::LoadTwice() const {
  if (TwiceLoaded_) return;
  TwiceLoaded_ = true;
  Background2 = QPixmap::fromImage(LoadBitmapResource(TwiceSizeName(kBackgroundResource).c_str()));
  Background2.setDevicePixelRatio(2.0);
  Steine2.Clear();
  for (const char* name : kStoneResources) {
    const QImage twice = LoadBitmapResource(TwiceSizeName(name).c_str());
    if (!twice.isNull()) Steine2.AddMasked(twice, kPureYellow, 2.0);
  }
}

const QPixmap& TPictures::BackgroundFor(qreal ratio) const {
  if (!TakesTwiceSize(ratio)) return Background;
  LoadTwice();
  return Background2.isNull() ? Background : Background2;
}

const TImageList& TPictures::SteineFor(qreal ratio) const {
  if (!TakesTwiceSize(ratio)) return Steine;
  LoadTwice();
  return Steine2.Count() == 4 ? Steine2 : Steine;
}
