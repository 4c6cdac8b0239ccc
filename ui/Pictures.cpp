#include "ui/Pictures.h"

#include <QPainter>

#include "resources/Resources.h"

QImage LoadBitmapResource(const char* name) {
  const TResource res = FindResource(name);
  if (!res) return {};
  QImage image;
  image.loadFromData(res.Data, static_cast<int>(res.Size), "BMP");
  return image;
}

int TImageList::AddMasked(const QImage& picture, QRgb transparent, qreal ratio) {
  QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = transparent | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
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

void TPictures::Load() {
  Background = QPixmap::fromImage(LoadBitmapResource("BACKGROUND"));
  Background2 = QPixmap::fromImage(LoadBitmapResource("BACKGROUND@2"));
  Background2.setDevicePixelRatio(2.0);
  Steine.Clear();
  Steine2.Clear();
  constexpr QRgb kPureYellow = qRgb(255, 255, 0);
  for (const char* name : {"STEIN1", "STEIN2", "STEIN3", "STEINSP"}) {
    Steine.AddMasked(LoadBitmapResource(name), kPureYellow);
    const QImage twice = LoadBitmapResource((std::string(name) + "@2").c_str());
    if (!twice.isNull()) Steine2.AddMasked(twice, kPureYellow, 2.0);
  }
}
