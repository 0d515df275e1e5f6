// A decoded picture as the browser lays it out, fitted onto the output as zat import fits
// it: shared by the import worker's program and the fitting workers' (fitter_module.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "import/import.h"

// `info` holds the picture's format (0 I420, 1 I420A, 2 I422, 3 I444, 4 NV12, 5 RGBA,
// 6 RGBX, 7 BGRA, 8 BGRX), width, height, the offset and stride of each of its four planes
// from `data`, its matrix (0 BT.601, 1 BT.709, 2 FCC, 3 SMPTE 240M, 4 BT.2020) and whether it
// is full range; its pixels are `pixelAspect` times as wide as high. `rgb` gets the output
// frame (settings.width x settings.height red-green-blue), black where the fit leaves room.
void FitPicture(const std::uint8_t* data, const int* info, double pixelAspect,
                const zatimport::Settings& settings, std::vector<std::uint8_t>& rgb);
