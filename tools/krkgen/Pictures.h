#pragma once
// The pictures, drawn from code. Each is described in its own design units (300 for the
// board, 75 for a stone, 32 for the icon) and rendered at the wanted pixel size, so the
// double-size pictures are drawn again from the same geometry.
#include <functional>

#include "Raster.h"

// How a stone looks: its shape as a signed distance (negative inside, in stone units), its
// rounded relief, its outline and its filling.
struct StoneLook {
  std::function<double(double, double)> Sdf;
  double Profile;  // radius of the rounded cross-section
  double Outline;  // width of the dark outline
  Rgb OutlineColour;
  std::function<Rgb(double, double)> Fill;
  double Gloss;
  double Relief = 1;  // 0 draws the stone flat
};

// The three fillings of the computer's cross.
Rgb StripesFill(double x, double y);
Rgb DotsFill(double x, double y);
Rgb MarbleFill(double x, double y);

// The computer's cross with the given filling, and the player's ring.
StoneLook CrossLook(std::function<Rgb(double, double)> fill, double outline = 2.6);
StoneLook RingLook(double outline = 2.6);

// The board at `scale` pixels per unit: paper with the grid drawn in red crayon.
Picture Board(int scale);
// A stone of the given look at `scale` pixels per unit, transparent round its shape.
Picture Stone(const StoneLook& look, int scale);
// The program icon at `size` pixels; `hard` leaves its edges unsmoothed, for the 16 colours
// of the icon file.
Picture Icon(int size, bool hard = false);
// Krakelino himself for the About box, 50 pixels square at scale 1.
Picture About(int scale = 1);
// The OK button's glyph, normal on the left and greyed on the right, in the 16 standard
// colours, two images of 16 pixels square at scale 1: set pixel by pixel there, and drawn from
// the same shapes at scale 2.
Indexed OkGlyph(int scale = 1);
// The message boxes' pictures, 48 pixels square at scale 1, transparent round their disc: a
// red disc with a white cross for an error, a blue one with a white "i" for information.
Picture ErrorIcon(int scale);
Picture InformationIcon(int scale);
