/*
 * Resizes a bitmap in two passes, first across and then down, with float values in between.
 * tapsFor works out once per axis which source pixels feed each target pixel and with what
 * weights, and resample applies those lists to each row and then each column. Colours are
 * multiplied by alpha on the way in and divided by it on the way out. Both bitmaps need sides of
 * at least 1, which Image::redrawn checks before calling.
 */
#include "platform/media/image_resampler.h"

#include <algorithm>
#include <cmath>

namespace platform::media {

namespace {

// radius is the distance, in source pixels before any stretching, beyond which weight returns 0.
struct Filter {
    double radius;
    // Stretch the filter over every source pixel that a smaller target pixel covers.
    bool widenWhenShrinking;
    double (*weight)(double distance);
};

double triangle(double d) {
    d = std::abs(d);
    return d < 1.0 ? 1.0 - d : 0.0;
}

// Catmull-Rom: passes through every source pixel and keeps edges sharper than the triangle.
double cubic(double d) {
    d = std::abs(d);
    if (d < 1.0) return 1.5 * d * d * d - 2.5 * d * d + 1.0;
    // This stretch goes negative, for example -0.0625 at 1.5, which sharpens edges but lets
    // results overshoot the byte range. Hence the clamping at the end of resample.
    if (d < 2.0) return -0.5 * d * d * d + 2.5 * d * d - 4.0 * d + 2.0;
    return 0.0;
}

Filter filterFor(Interpolation quality) {
    switch (quality) {
        case Interpolation::None:
        // The reach stays at one pixel even when shrinking: from 8 pixels to 2, the centres 1.5
        // and 5.5 blend pixels 1, 2 and 5, 6 and skip the rest. tapsFor handles None before asking
        // for a filter.
        case Interpolation::Low: return {1.0, false, triangle};
        case Interpolation::Medium: return {1.0, true, triangle};
        case Interpolation::High: return {2.0, true, cubic};
    }
    return {1.0, false, triangle};
}

// The source pixels one target pixel takes, and their weights (summing to 1).
struct Taps {
    // weights[t] belongs to source pixel first + t. tapsFor keeps that whole range inside the
    // source, and the passes index by it unchecked.
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> tapsFor(int sourceSize, int targetSize, Interpolation quality) {
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    std::vector<Taps> all(static_cast<size_t>(targetSize));
    if (quality == Interpolation::None) {
        for (int i = 0; i < targetSize; ++i) {
            // Takes the pixel under the target's centre: 10 pixels to 4 picks 1, 3, 6 and 8.
            all[static_cast<size_t>(i)] = {std::min(sourceSize - 1, static_cast<int>((i + 0.5) * ratio)), {1.0f}};
        }
        return all;
    }
    const Filter filter = filterFor(quality);
    const double stretch = filter.widenWhenShrinking ? std::max(1.0, ratio) : 1.0;
    const double reach = filter.radius * stretch;
    for (int i = 0; i < targetSize; ++i) {
        // Pixel centres lie at half positions, so 0.5 is added before scaling and removed after.
        // At equal sizes the centre is exactly i and each pixel maps to itself.
        const double centre = (i + 0.5) * ratio - 0.5;
        const int low = static_cast<int>(std::ceil(centre - reach));
        const int high = static_cast<int>(std::floor(centre + reach));
        Taps& taps = all[static_cast<size_t>(i)];
        taps.first = std::clamp(low, 0, sourceSize - 1);
        // Sized for the clamped range. With High from 100 pixels to 25, target 0 has centre 1.5
        // and reach 8, so s runs from -6 to 9 but just pixels 0 to 9 get a slot.
        taps.weights.assign(static_cast<size_t>(std::clamp(high, 0, sourceSize - 1) - taps.first + 1), 0.0f);
        double sum = 0;
        for (int s = low; s <= high; ++s) {
            const double w = filter.weight((s - centre) / stretch);
            // Beyond the edges the edge pixel repeats.
            taps.weights[static_cast<size_t>(std::clamp(s, 0, sourceSize - 1) - taps.first)] += static_cast<float>(w);
            sum += w;
        }
        // Protects the division below from a zero total by taking the nearest pixel whole.
        if (sum == 0) {
            taps = {std::clamp(static_cast<int>(std::lround(centre)), 0, sourceSize - 1), {1.0f}};
            continue;
        }
        // Sampled weights need not add up to 1, and without this step flat areas would change
        // brightness.
        for (float& w : taps.weights) w = static_cast<float>(w / sum);
    }
    return all;
}

uint8_t toByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))); }

}  // namespace

Image resample(const Image& source, int width, int height, Interpolation quality) {
    const std::vector<Taps> columns = tapsFor(source.width(), width, quality);
    const std::vector<Taps> rows = tapsFor(source.height(), height, quality);

    // Pass 1: every source row narrowed (or widened) to the target width, premultiplied.
    const size_t across = static_cast<size_t>(width) * 4;
    std::vector<float> narrowed(across * static_cast<size_t>(source.height()));
    std::vector<float> premultiplied(source.stride());
    for (int y = 0; y < source.height(); ++y) {
        const uint8_t* in = source.row(y);
        for (size_t x = 0; x < premultiplied.size(); x += 4) {
            // Colour 200 at alpha 51 becomes 40, so faint pixels weigh little in the blend. Alpha
            // itself stays on the 0 to 255 scale.
            const float alpha = in[x + 3] / 255.0f;
            premultiplied[x] = in[x] * alpha;
            premultiplied[x + 1] = in[x + 1] * alpha;
            premultiplied[x + 2] = in[x + 2] * alpha;
            premultiplied[x + 3] = in[x + 3];
        }
        float* out = narrowed.data() + across * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            const Taps& taps = columns[static_cast<size_t>(x)];
            const float* from = premultiplied.data() + static_cast<size_t>(taps.first) * 4;
            float* to = out + static_cast<size_t>(x) * 4;
            for (size_t t = 0; t < taps.weights.size(); ++t) {
                // Adds onto the zeros that narrowed was created with.
                for (size_t c = 0; c < 4; ++c) to[c] += taps.weights[t] * from[t * 4 + c];
            }
        }
    }

    // Pass 2: columns to the target height, then back to straight alpha.
    Image result(width, height);
    std::vector<float> sum(across);
    for (int y = 0; y < height; ++y) {
        // The buffer is reused for each target row, so the previous row's sums must go first.
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Taps& taps = rows[static_cast<size_t>(y)];
        for (size_t t = 0; t < taps.weights.size(); ++t) {
            const float* from = narrowed.data() + across * (static_cast<size_t>(taps.first) + t);
            for (size_t i = 0; i < across; ++i) sum[i] += taps.weights[t] * from[i];
        }
        uint8_t* out = result.row(y);
        for (size_t x = 0; x < across; x += 4) {
            const float alpha = std::clamp(sum[x + 3], 0.0f, 255.0f);
            const uint8_t a = toByte(alpha);
            // Also keeps an alpha of 0 out of the division below.
            if (a == 0) continue;  // fully transparent: colour means nothing, keep zeros
            // Undoes the premultiplying with the unrounded alpha: 40 at alpha 51 returns to 200.
            // Colour that overshot its alpha is capped at 255, and toByte lifts negative values to
            // 0.
            for (size_t c = 0; c < 3; ++c) out[x + c] = toByte(std::min(sum[x + c], alpha) * 255.0f / alpha);
            out[x + 3] = a;
        }
    }
    return result;
}

}  // namespace platform::media
