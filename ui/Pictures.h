#pragma once
// The board picture and the image list of the four stones, loaded from the embedded bitmaps.
#include <QPixmap>
#include <QVector>
#include <cstddef>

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

// A screen above this device pixel ratio takes the pictures drawn at twice the size.
inline constexpr qreal kTwiceSizeAbove = 1.5;
inline bool TakesTwiceSize(qreal ratio) { return ratio > kTwiceSizeAbove; }

// Both sets of pictures: the 8-bit bitmaps for ordinary screens, and the ones drawn at twice
// the size for screens of device pixel ratio 2.
struct TPictures {
  QPixmap Background;
  TImageList Steine;

  void Load();
  const QPixmap& BackgroundFor(qreal ratio) const;
  const TImageList& SteineFor(qreal ratio) const;

 private:
  void LoadTwice() const;
  mutable bool TwiceLoaded_ = false;
  mutable QPixmap Background2;
  mutable TImageList Steine2;
};

// Picture from an embedded bitmap; a null image when the resource is missing.
QImage LoadBitmapResource(const char* name);

// The picture of that name for a screen of device pixel ratio `ratio`: the one drawn at twice
// the size where the screen takes it and there is one, else the ordinary one; a null image
// when there is neither.
QImage LoadBitmapResource(const char* name, qreal ratio);

// An uncompressed BMP (4, 8 or 24 bits per pixel) as an RGB32 image, or with 32 bits per
// pixel (blue, green, red, alpha) as an ARGB32 one; a null image for anything else or
// anything damaged.
QImage DecodeBitmap(const unsigned char* data, std::size_t size);
