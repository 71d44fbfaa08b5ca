#pragma once

// PNG files of the pictures scripts draw, written for speed: 8-bit RGB rows, each with the "Up"
// filter (a curve on a plain page leaves rows of zeros), deflated at a fast level. Lossless like
// any PNG, somewhat larger than the tightest compression, and several times faster than the
// general image writer, which tries every filter on every row.

class QImage;
class QIODevice;

// Writes the picture as a PNG; false when the device does not take the bytes.
bool WriteFastPng(const QImage& image, QIODevice& device);
