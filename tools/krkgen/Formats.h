#pragma once
// The files krkgen writes, as bytes: uncompressed BMP, a Windows icon, PNG and RIFF WAVE.
#include <cstdint>
#include <vector>

#include "Raster.h"

using Bytes = std::vector<std::uint8_t>;

// A palette picture of 4 or 8 bits per pixel.
Bytes BmpIndexed(const Indexed& img, int bits);
// A true-colour picture, 24 bits per pixel.
Bytes Bmp24(const Image& img);
// A true-colour picture with its coverage, 32 bits per pixel: blue, green, red and alpha, the
// colour straight (not premultiplied).
Bytes Bmp32(const Picture& pic);
// A Windows icon file holding one 4-bit picture; mask bits mark the
// transparent pixels, whose colour index is 0.
Bytes Ico4(const Indexed& img, const std::vector<bool>& transparent);
// PNG, 8 bits per channel, RGB or (with alpha) RGBA.
Bytes Png(int w, int h, const std::vector<Rgb8>& rgb, const std::vector<std::uint8_t>* alpha);

// Samples per second of every sound.
constexpr int kRate = 22050;

// RIFF WAVE, PCM, mono, 8 bits unsigned; samples in [-1, 1].
Bytes Wav(const std::vector<double>& s);
