#pragma once
// Redraws an upright bitmap at another size through a separable filter picked by the interpolation
// quality, blending in premultiplied alpha so transparent pixels leave no dark fringes. Used by Image.
#include "platform/media/image.h"

namespace platform::media {

// source is drawn upright; width and height are at least 1. The result has scale 1.
Image resample(const Image& source, int width, int height, Interpolation quality);

}  // namespace platform::media
