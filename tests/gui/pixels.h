// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks of window pictures by colour.

#include <QImage>

namespace varnel::testing {

// How many pixels of the picture have exactly this colour.
inline int PixelsOfColour(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

}  // namespace varnel::testing
