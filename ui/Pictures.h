#pragma once
// The board picture and the image list of the four stones, loaded from the embedded bitmaps.
#include <QPixmap>
#include <QVector>

class QPainter;

// Images of one size, each added with a transparent colour: pixels of exactly that colour
// are left out when an image is drawn.
class TImageList {
 public:
  void Clear() { Images_.clear(); }
  // Adds `picture` with `transparent` left out; returns the new image's index.
  int AddMasked(const QImage& picture, QRgb transparent, qreal ratio = 1.0);
  void Draw(QPainter& canvas, int index, int x, int y) const;
  int Count() const { return static_cast<int>(Images_.size()); }

 private:
  QVector<QPixmap> Images_;
};

// Both sets of pictures: the 8-bit bitmaps for ordinary screens, and the ones drawn at twice
// the size for screens of device pixel ratio 2.
struct TPictures {
  QPixmap Background;
  TImageList Steine;
  QPixmap Background2;
  TImageList Steine2;

  void Load();
  const QPixmap& BackgroundFor(qreal ratio) const { return ratio > 1.5 && !Background2.isNull() ? Background2 : Background; }
  const TImageList& SteineFor(qreal ratio) const { return ratio > 1.5 && Steine2.Count() == 4 ? Steine2 : Steine; }
};

// Picture from an embedded bitmap; a null image when the resource is missing.
QImage LoadBitmapResource(const char* name);
