#include "ui/LineMark.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small integer hash, so that the same line wobbles the same way on every paint.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

double Unit(std::uint32_t seed) { return (Hash(seed) & 0xFFFFFF) / double(0x1000000); }

// The crayon's grain: the ink colour, its cover varying from pixel to pixel as the paper's tooth
// takes it, at the screen's own pixels.
QBrush Grain(const QColor& ink, qreal ratio) {
  const int size = static_cast<int>(std::lround(64 * ratio));
  QImage grain(size, size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Two scales of speckle: fine tooth, and softer blotches of pressure.
      const double fine = Unit(std::uint32_t(y * size + x) * 2654435761U);
      const double coarse = Unit(std::uint32_t((y / 3) * 977 + (x / 3)) * 40503U + 17);
      const double cover = std::clamp(0.50 + 0.32 * fine + 0.28 * coarse, 0.0, 1.0);
      QColor c = ink;
      c.setAlphaF(cover * ink.alphaF());
      grain.setPixel(x, y, qPremultiply(c.rgba()));
    }
  QPixmap pixmap = QPixmap::fromImage(grain);
  pixmap.setDevicePixelRatio(ratio);
  return QBrush(pixmap);
}

// Where the hand is, at t from 0 to 1 along the line from `from` to `to`: a little to either side
// of the straight way, the same for the same seed.
struct THand {
  QPointF From, Along, Normal;
  double Wander, Bow, Phase1, Phase2;
  THand(QPointF from, QPointF to, std::uint32_t seed, double wander)
      : From(from),
        Along(to - from),
        Normal(QPointF(-(to - from).y(), (to - from).x()) / std::hypot((to - from).x(), (to - from).y())),
        Wander(wander),
        Bow((Unit(seed + 2) - 0.5) * 2 * wander),
        Phase1(2 * kPi * Unit(seed)),
        Phase2(2 * kPi * Unit(seed + 1)) {}
  double Off(double t) const {
    return Bow * std::sin(kPi * t) + 0.6 * Wander * std::sin(2 * kPi * 1.3 * t + Phase1) +
           0.3 * Wander * std::sin(2 * kPi * 3.7 * t + Phase2);
  }
  QPointF At(double t) const { return From + Along * t + Normal * Off(t); }
  int Steps() const { return std::max(2, static_cast<int>(std::hypot(Along.x(), Along.y()) / 3)); }
};

// The hand's way as a line, for a pen to follow.
QPainterPath HandPath(const THand& hand) {
  QPainterPath path(hand.At(0));
  for (int i = 1, n = hand.Steps(); i <= n; ++i) path.lineTo(hand.At(double(i) / n));
  return path;
}

// The crayon's trace along the hand's way: `width` wide, pressed lighter where it sets down
// and lifts off, and a little unevenly in between.
QPainterPath CrayonTrace(const THand& hand, double width, std::uint32_t seed) {
  const int n = hand.Steps();
  QPolygonF left, right;
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n;
    const double ends = std::min(1.0, std::min(t, 1 - t) * 9);
    const double pressure = 1 + 0.12 * std::sin(2 * kPi * (2.1 * t + Unit(seed + 5)));
    const double half = 0.5 * width * pressure * (0.45 + 0.55 * std::sqrt(ends));
    // The side to side direction of the way here, from its neighbours.
    const QPointF ahead = hand.At(std::min(1.0, t + 0.01)) - hand.At(std::max(0.0, t - 0.01));
    const QPointF normal = QPointF(-ahead.y(), ahead.x()) / std::hypot(ahead.x(), ahead.y());
    left << hand.At(t) + normal * half;
    right.prepend(hand.At(t) - normal * half);
  }
  QPainterPath trace;
  trace.addPolygon(left + right);
  trace.closeSubpath();
  return trace;
}

}  // namespace

void DrawLineMark(QPainter& canvas, std::uint8_t line, int first, int last, bool playerWon) {
  const TPoint a = CellCentre(first), b = CellCentre(last);
  const QPointF from(a.X, a.Y), to(b.X, b.Y);
  const QPointF along = to - from;
  const QPointF unit = along / std::hypot(along.x(), along.y());
  // The stroke reaches past the outer stones' edges; the glow, wider, stops short of them, and
  // both keep off the board's outermost pixels.
  const QPointF start = from - unit * 40, end = to + unit * 40;
  const std::uint32_t seed = 0x4C696E65U + line * 97U;

  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  // The glow: a soft band of warm light along the line, fading out to its edges.
  canvas.setBrush(Qt::NoBrush);
  const QPainterPath glow = HandPath(THand(from - unit * 20, to + unit * 20, seed, 1.5));
  for (int i = 0; i < 10; ++i) {
    canvas.setPen(QPen(QColor(255, 196, 56, 28), 48 - 3.6 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.drawPath(glow);
  }
  // The stroke: two passes of a crayon in the winner's colour, not quite on top of each other:
  // the player's blue, Krakelino's deep plum, which no red of the board shares.
  QPainterPath passes[2];
  for (std::uint32_t pass = 0; pass < 2; ++pass) {
    const QPointF shift = QPointF(-unit.y(), unit.x()) * (pass == 0 ? -1.0 : 1.3);
    const QPointF lead = unit * (5.0 * Unit(seed + 10 + pass));
    const THand hand(start + shift + lead, end + shift - lead, seed + 20 * (pass + 1), 2.6);
    passes[pass] = CrayonTrace(hand, pass == 0 ? 7.0 : 5.0, seed + 30 * pass);
  }
  // Under it, a thin edge of pale chalk that follows the crayon: it parts the stroke from the
  // red grid lines it crosses and from the crosses' red.
  const QColor chalk(255, 250, 235, 210);
  canvas.setPen(QPen(chalk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  canvas.setBrush(chalk);
  for (const QPainterPath& trace : passes) canvas.drawPath(trace);
  const QColor ink = playerWon ? QColor(28, 84, 196, 240) : QColor(92, 20, 84, 240);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(Grain(ink, canvas.device()->devicePixelRatioF()));
  for (const QPainterPath& trace : passes) canvas.drawPath(trace);
  canvas.restore();
}
