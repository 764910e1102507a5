#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/font_face.h"

namespace platform::ui {

namespace {

// The picture at (u, v) in pixel centres, blended from its four nearest pixels by their alpha, edges
// repeated.
Color bilinear(const media::Image& image, double u, double v) {
    const int x0 = static_cast<int>(std::floor(u));
    const int y0 = static_cast<int>(std::floor(v));
    const double fx = u - x0;
    const double fy = v - y0;
    double r = 0, g = 0, b = 0, a = 0;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const media::Rgba p = image.pixel(std::clamp(x0 + dx, 0, image.width() - 1),
                                              std::clamp(y0 + dy, 0, image.height() - 1));
            const double alpha = p.a / 255.0 * weight;
            r += p.r / 255.0 * alpha;
            g += p.g / 255.0 * alpha;
            b += p.b / 255.0 * alpha;
            a += alpha;
        }
    }
    if (a <= 0) return Color{0, 0, 0, 0};
    return Color{r / a, g / a, b / a, a};
}

// The pixels of this thread's last canvas, kept for the next one: screens are drawn one after another at
// one size, and memory that large, asked for afresh, costs a page fault for every 4 KB the drawing touches.
thread_local std::vector<float> spareCanvasPixels;

std::vector<float> zeroedPixels(size_t count) {
    std::vector<float> pixels = std::move(spareCanvasPixels);
    spareCanvasPixels = {};
    // Written once whole, whatever the size of the canvas drawn before: a resize would first fill what it adds
    // beyond that size, and the same drawing would cost more or less for what was drawn before it.
    pixels.assign(count, 0.0f);
    return pixels;
}

}  // namespace

Canvas::Canvas(Size size, double scale)
    : width_(std::max(1, static_cast<int>(std::ceil(size.width * scale)))),
      height_(std::max(1, static_cast<int>(std::ceil(size.height * scale)))),
      scale_(scale),
      pixels_(zeroedPixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4)) {}

Canvas::~Canvas() {
    if (pixels_.capacity() > spareCanvasPixels.capacity()) spareCanvasPixels = std::move(pixels_);
}

void Canvas::save() { saved_.push_back(state_); }

void Canvas::restore() {
    if (saved_.empty()) return;
    state_ = std::move(saved_.back());
    saved_.pop_back();
}

void Canvas::translate(double dx, double dy) {
    state_.origin.x += dx;
    state_.origin.y += dy;
}

void Canvas::clip(Rect rect, double radius) { state_.clips.push_back(toDevice(rect, radius)); }

void Canvas::multiplyAlpha(double alpha) { state_.alpha *= std::clamp(alpha, 0.0, 1.0); }

std::optional<Rect> Canvas::clipBounds() const {
    std::optional<Rect> bounds;
    for (const RoundedRect& clip : state_.clips) {
        const Rect box{clip.x0 / scale_, clip.y0 / scale_, (clip.x1 - clip.x0) / scale_, (clip.y1 - clip.y0) / scale_};
        bounds = bounds ? bounds->intersection(box) : box;
    }
    return bounds;
}

bool Canvas::reaches(Rect rect) const {
    const Rect box = rect.offsetBy(state_.origin.x, state_.origin.y);
    Rect open{0, 0, width_ / scale_, height_ / scale_};
    if (const auto clipped = clipBounds()) open = open.intersection(*clipped);
    // Edges that only touch count as meeting: a line of no width still has its place.
    return !open.isEmpty() && box.maxX() >= open.minX() && box.minX() <= open.maxX() && box.maxY() >= open.minY() &&
           box.minY() <= open.maxY();
}

Canvas::RoundedRect Canvas::toDevice(Rect rect, double radius) const {
    const double x0 = (state_.origin.x + rect.minX()) * scale_;
    const double y0 = (state_.origin.y + rect.minY()) * scale_;
    const double x1 = (state_.origin.x + rect.maxX()) * scale_;
    const double y1 = (state_.origin.y + rect.maxY()) * scale_;
    const double limit = std::min(x1 - x0, y1 - y0) / 2;
    return {x0, y0, x1, y1, std::clamp(radius * scale_, 0.0, std::max(0.0, limit))};
}

namespace {

// How far the pixel centre lies beyond the straight sides of the shape's edges along x (negative: inside
// them). Every caller works it out alike, so the same pixel always gets the same value.
double beyondSidesX(double x0, double x1, double radius, double px) {
    return std::abs(px - (x0 + x1) / 2) - ((x1 - x0) / 2 - radius);
}

// The fill of forEachPixel for shapes drawn pixel by pixel.
constexpr auto kNoRun = [](int, auto) {};

// A pixel coordinate held to [-1, limit + 1] before conversion, so that far-off shapes stay in range.
// A limit left of the canvas (a span of a shape drawn wholly off its left edge) still bounds from -1.
int floorWithin(double value, int limit) {
    return static_cast<int>(std::floor(std::clamp(value, -1.0, std::max(-1.0, limit + 1.0))));
}
int ceilWithin(double value, int limit) {
    return static_cast<int>(std::ceil(std::clamp(value, -1.0, std::max(-1.0, limit + 1.0))));
}

}  // namespace

// Coverage of the pixel centred at (px, py) from the signed distance to the rounded rectangle.
double Canvas::coverage(const RoundedRect& s, double px, double py) {
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return 0;
    const double qx = beyondSidesX(s.x0, s.x1, s.radius, px);
    const double qy = beyondSidesX(s.y0, s.y1, s.radius, py);
    // The distance beyond the corner's circle; off the corners it is one axis's, as hypot(q, 0) is |q|.
    double outside = 0;
    if (qx > 0 && qy > 0) outside = std::hypot(qx, qy);
    else if (qx > 0) outside = qx;
    else if (qy > 0) outside = qy;
    const double distance = outside + std::min(std::max(qx, qy), 0.0) - s.radius;
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

// Between the straight left and right sides (qx <= 0) a row's coverage depends on qx alone and never falls
// as qx does; and a pixel between two others has a qx no larger than the larger of theirs. So every pixel
// between two fully covered ones is fully covered too, and walking in from each end finds the run. Pixels
// left out of it are drawn one by one, exactly as before: a shorter run is never wrong, only slower.
Canvas::Span Canvas::fullSpan(const RoundedRect& s, double py, int x0, int x1) {
    const Span none{x1, x1};
    // A fully covered pixel lies half a pixel inside every edge: no pixel of a thinner shape or an edge row does.
    if (s.x1 - s.x0 < 0.999 || s.y1 - s.y0 < 0.999 || py < s.y0 + 0.499 || py > s.y1 - 0.499) return none;
    const double cx = (s.x0 + s.x1) / 2;
    const auto full = [&](int x) {
        const double px = x + 0.5;
        return beyondSidesX(s.x0, s.x1, s.radius, px) <= 0 && coverage(s, px, py) >= 1;
    };
    // A row with no such pixel up to its middle is not worth walking further.
    int from = std::max(x0, floorWithin(s.x0, x1));
    while (from < x1 && from + 0.5 <= cx && !full(from)) ++from;
    if (from >= x1 || !full(from)) return none;
    int to = std::max(from + 1, std::min(x1, ceilWithin(s.x1, x1)));
    while (to - 1 > from && !full(to - 1)) --to;
    return {from, to};
}

double Canvas::clipCoverage(double px, double py) const {
    double c = 1;
    for (const RoundedRect& clip : state_.clips) {
        c *= coverage(clip, px, py);
        if (c <= 0) return 0;
    }
    return c;
}

Canvas::Span Canvas::clipSpan(double py, int x0, int x1) const {
    Span span{x0, x1};
    for (const RoundedRect& clip : state_.clips) {
        const Span full = fullSpan(clip, py, span.from, span.to);
        if (full.from >= full.to) return {x1, x1};
        span = full;
    }
    return span;
}

// A pixel whose centre lies more than a pixel outside a clip's box gets nothing from it.
Canvas::PixelBox Canvas::pixelBox(double x0, double y0, double x1, double y1) const {
    PixelBox box{std::max(0, floorWithin(x0, width_)), std::max(0, floorWithin(y0, height_)),
                 std::min(width_, ceilWithin(x1, width_)), std::min(height_, ceilWithin(y1, height_))};
    for (const RoundedRect& clip : state_.clips) {
        box.x0 = std::max(box.x0, floorWithin(clip.x0, width_) - 1);
        box.y0 = std::max(box.y0, floorWithin(clip.y0, height_) - 1);
        box.x1 = std::min(box.x1, ceilWithin(clip.x1, width_) + 1);
        box.y1 = std::min(box.y1, ceilWithin(clip.y1, height_) + 1);
    }
    return box;
}

void Canvas::blend(int x, int y, Color color, double cover) {
    const double a = color.a * cover * state_.alpha;
    if (a <= 0) return;
    float* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    const auto keep = static_cast<float>(1 - a);
    p[0] = static_cast<float>(color.r * a) + p[0] * keep;
    p[1] = static_cast<float>(color.g * a) + p[1] * keep;
    p[2] = static_cast<float>(color.b * a) + p[2] * keep;
    p[3] = static_cast<float>(a) + p[3] * keep;
}

void Canvas::blendRun(int y, Span span, Color color) {
    const double a = color.a * 1.0 * state_.alpha;
    if (a <= 0 || span.from >= span.to) return;
    const auto keep = static_cast<float>(1 - a);
    const auto r = static_cast<float>(color.r * a);
    const auto g = static_cast<float>(color.g * a);
    const auto b = static_cast<float>(color.b * a);
    const auto alpha = static_cast<float>(a);
    float* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(span.from)) * 4];
    if (keep == 0) {
        // Opaque: what was there counts for nothing (at most the sign of a zero, which no byte shows).
        const float opaque[4] = {r, g, b, alpha};
        for (int x = span.from; x < span.to; ++x, p += 4) std::memcpy(p, opaque, sizeof opaque);
        return;
    }
    for (int x = span.from; x < span.to; ++x, p += 4) {
        p[0] = r + p[0] * keep;
        p[1] = g + p[1] * keep;
        p[2] = b + p[2] * keep;
        p[3] = alpha + p[3] * keep;
    }
}

template <class Paint, class Fill>
void Canvas::forEachPixel(double x0, double y0, double x1, double y1, const RoundedRect* solid, Paint&& paint,
                          Fill&& fill) {
    const PixelBox box = pixelBox(x0, y0, x1, y1);
    for (int y = box.y0; y < box.y1; ++y) {
        const double py = y + 0.5;
        const Span clipped = clipSpan(py, box.x0, box.x1);
        Span full = solid ? fullSpan(*solid, py, clipped.from, clipped.to) : Span{box.x1, box.x1};
        if (full.from >= full.to) full = {box.x1, box.x1};
        for (int x = box.x0; x < box.x1; ++x) {
            if (x == full.from) {
                fill(y, full);
                x = full.to - 1;
                continue;
            }
            const double px = x + 0.5;
            const double cover = clipped.contains(x) ? 1.0 : clipCoverage(px, py);
            if (cover > 0) paint(x, y, px, py, cover);
        }
    }
}

void Canvas::fillRect(Rect rect, Color color, double radius) {
    const RoundedRect shape = toDevice(rect, radius);
    forEachPixel(
        shape.x0, shape.y0, shape.x1, shape.y1, &shape,
        [&](int x, int y, double px, double py, double clipped) { blend(x, y, color, clipped * coverage(shape, px, py)); },
        [&](int y, Span run) { blendRun(y, run, color); });
}

void Canvas::fillTriangle(Point a, Point b, Point c, Color color) {
    const auto device = [&](Point p) { return Point{(state_.origin.x + p.x) * scale_, (state_.origin.y + p.y) * scale_}; };
    const Point p0 = device(a);
    const Point p1 = device(b);
    const Point p2 = device(c);
    const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (area == 0) return;
    const double sign = area > 0 ? 1 : -1;
    // Signed distance of the pixel centre inside each edge, in pixels: the smallest gives the coverage.
    const auto inside = [&](Point from, Point to, double px, double py) {
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        return sign * ((to.x - from.x) * (py - from.y) - (to.y - from.y) * (px - from.x)) / length;
    };
    forEachPixel(std::min({p0.x, p1.x, p2.x}), std::min({p0.y, p1.y, p2.y}), std::max({p0.x, p1.x, p2.x}),
                 std::max({p0.y, p1.y, p2.y}), nullptr,
                 [&](int x, int y, double px, double py, double clipped) {
                     const double d = std::min({inside(p0, p1, px, py), inside(p1, p2, px, py), inside(p2, p0, px, py)});
                     blend(x, y, color, clipped * std::clamp(d + 0.5, 0.0, 1.0));
                 },
                 kNoRun);
}

void Canvas::strokeRect(Rect rect, Color color, double width, double radius) {
    const RoundedRect outer = toDevice(rect, radius);
    const RoundedRect inner = toDevice(rect.inset({width, width, width, width}), std::max(0.0, radius - width));
    // Where the inner shape covers a pixel fully the border leaves it alone.
    forEachPixel(
        outer.x0, outer.y0, outer.x1, outer.y1, &inner,
        [&](int x, int y, double px, double py, double clipped) {
            blend(x, y, color, clipped * std::max(0.0, coverage(outer, px, py) - coverage(inner, px, py)));
        },
        kNoRun);
}

void Canvas::fillEllipse(Rect rect, Color color) {
    const RoundedRect box = toDevice(rect, 0);
    const double rx = (box.x1 - box.x0) / 2;
    const double ry = (box.y1 - box.y0) / 2;
    if (rx <= 0 || ry <= 0) return;
    forEachPixel(
        box.x0, box.y0, box.x1, box.y1, nullptr,
        [&](int x, int y, double px, double py, double clipped) {
            const double nx = (px - box.x0 - rx) / rx;
            const double ny = (py - box.y0 - ry) / ry;
            const double distance = (std::hypot(nx, ny) - 1) * std::min(rx, ry);
            blend(x, y, color, clipped * std::clamp(0.5 - distance, 0.0, 1.0));
        },
        kNoRun);
}

void Canvas::drawImage(const media::Image& image, Rect rect, Magnification magnification) {
    if (image.empty()) return;
    const media::Image upright = image.upright();
    const RoundedRect box = toDevice(rect, 0);
    const double sx = upright.width() / (box.x1 - box.x0);
    const double sy = upright.height() / (box.y1 - box.y0);
    // Drawn smaller, each device pixel averages the source pixels it covers (alpha-weighted), so edges of
    // icons stay smooth instead of stepped; drawn larger, the nearest source pixel or, filtered, the four
    // nearest blended; at its size, the pixel itself.
    const bool shrunk = sx > 1 || sy > 1;
    const bool blended = !shrunk && magnification == Magnification::Linear && (sx < 1 || sy < 1);
    const auto source = [&](double px, double py) {
        const double u = (px - box.x0) * sx;
        const double v = (py - box.y0) * sy;
        if (blended) return bilinear(upright, u - 0.5, v - 0.5);
        if (!shrunk) {
            const int ux = std::clamp(static_cast<int>(u), 0, upright.width() - 1);
            const int uy = std::clamp(static_cast<int>(v), 0, upright.height() - 1);
            const media::Rgba p = upright.pixel(ux, uy);
            return Color{p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0};
        }
        const int u0 = std::clamp(static_cast<int>(std::floor(u - sx / 2)), 0, upright.width() - 1);
        const int u1 = std::clamp(static_cast<int>(std::ceil(u + sx / 2)), u0 + 1, upright.width());
        const int v0 = std::clamp(static_cast<int>(std::floor(v - sy / 2)), 0, upright.height() - 1);
        const int v1 = std::clamp(static_cast<int>(std::ceil(v + sy / 2)), v0 + 1, upright.height());
        double r = 0, g = 0, b = 0, a = 0;
        for (int y = v0; y < v1; ++y) {
            for (int x = u0; x < u1; ++x) {
                const media::Rgba p = upright.pixel(x, y);
                const double alpha = p.a / 255.0;
                r += p.r / 255.0 * alpha;
                g += p.g / 255.0 * alpha;
                b += p.b / 255.0 * alpha;
                a += alpha;
            }
        }
        const double count = static_cast<double>((u1 - u0) * (v1 - v0));
        if (a <= 0) return Color{0, 0, 0, 0};
        return Color{r / a, g / a, b / a, a / count};
    };
    forEachPixel(
        box.x0, box.y0, box.x1, box.y1, &box,
        [&](int x, int y, double px, double py, double clipped) {
            blend(x, y, source(px, py), clipped * coverage(box, px, py));
        },
        [&](int y, Span run) {
            for (int x = run.from; x < run.to; ++x) blend(x, y, source(x + 0.5, y + 0.5), 1.0);
        });
}

void Canvas::drawGlyph(char32_t codePoint, const Font& font, double penX, double top, double lineHeight,
                       double advance, Color color, bool mark) {
    FontFace& face = FontFace::shared();
    const double pixelSize = font.size * scale_;
    const double deviceX = (state_.origin.x + penX) * scale_;
    const double deviceTop = (state_.origin.y + top) * scale_;
    const double ascent = face.ascent(pixelSize, font);
    const double descent = face.descent(pixelSize, font);
    const double baseline = deviceTop + (lineHeight * scale_ - (ascent - descent)) / 2 + ascent;
    auto glyph = face.glyph(codePoint, pixelSize, font);
    if (!glyph && mark) return;
    if (!glyph) {
        // Characters no face has (most wide scripts) show as a box filling their advance.
        save();
        state_.origin = {0, 0};
        const double inset = 0.1 * font.size;
        strokeRect({deviceX / scale_ + inset, (baseline - ascent) / scale_ + inset, advance - 2 * inset,
                    (ascent - descent) / scale_ - 2 * inset},
                   color, std::max(1.0 / scale_, 0.06 * font.size));
        restore();
        return;
    }
    // A glyph sits centred in its cell (the metric's advance may differ from the face's); a mark's ink is
    // centred on the glyph before it.
    const int originX = mark ? static_cast<int>(std::lround(deviceX + (advance * scale_ - glyph->width) / 2))
                             : static_cast<int>(std::lround(deviceX + (advance * scale_ - glyph->advance) / 2)) + glyph->left;
    const int originY = static_cast<int>(std::lround(baseline)) + glyph->top;
    const int x0 = std::max(0, originX);
    const int x1 = std::min(width_, originX + glyph->width);
    for (int gy = 0; gy < glyph->height; ++gy) {
        const int y = originY + gy;
        if (y < 0 || y >= height_) continue;
        const Span clipped = clipSpan(y + 0.5, x0, x1);
        const uint8_t* row = glyph->coverage.data() + static_cast<size_t>(gy) * static_cast<size_t>(glyph->width);
        for (int x = x0; x < x1; ++x) {
            const uint8_t c = row[x - originX];
            if (c == 0) continue;
            const double cover = clipped.contains(x) ? 1.0 : clipCoverage(x + 0.5, y + 0.5);
            if (cover > 0) blend(x, y, color, cover * c / 255.0);
        }
    }
}

void Canvas::drawText(const TextLayout& layout, const std::vector<TextRun>& runs, Rect box, TextAlignment alignment) {
    std::vector<Rect> placed;
    double top = box.minY();
    for (const TextLine& line : layout.lines) {
        double left = box.minX();
        if (alignment == TextAlignment::Center) left += (box.width() - line.width) / 2;
        if (alignment == TextAlignment::Right) left += box.width() - line.width;
        if (textObserver_) placed.push_back({state_.origin.x + left, state_.origin.y + top, line.width, line.height});
        for (const PlacedGlyph& glyph : line.glyphs) {
            if (glyph.run < runs.size() && runs[glyph.run].background) {
                fillRect({left + glyph.x, top, glyph.advance, line.height}, *runs[glyph.run].background);
            }
        }
        const PlacedGlyph* base = nullptr;
        for (const PlacedGlyph& glyph : line.glyphs) {
            if (glyph.run >= runs.size()) continue;
            const TextRun& run = runs[glyph.run];
            if (glyph.advance > 0) {
                drawGlyph(glyph.codePoint, run.font, left + glyph.x, top, line.height, glyph.advance, run.color, false);
                base = &glyph;
            } else if (base) {
                drawGlyph(glyph.codePoint, run.font, left + base->x, top, line.height, base->advance, run.color, true);
            }
        }
        top += line.height;
    }
    if (textObserver_) textObserver_(layout, runs, placed);
}

media::Image Canvas::image() const {
    // Rounds half away from zero like lround: a float from 0 to 255 plus a half is exact in a double.
    const auto byte = [](float unit) { return static_cast<uint8_t>(static_cast<double>(unit * 255) + 0.5); };
    std::vector<uint8_t> rgba(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        const float a = pixels_[i + 3];
        if (a == 0) continue;  // transparent black, as the zeros already there
        if (a == 1) {  // dividing by one changes nothing
            rgba[i] = byte(std::clamp(pixels_[i], 0.0f, 1.0f));
            rgba[i + 1] = byte(std::clamp(pixels_[i + 1], 0.0f, 1.0f));
            rgba[i + 2] = byte(std::clamp(pixels_[i + 2], 0.0f, 1.0f));
            rgba[i + 3] = 255;
            continue;
        }
        const auto channel = [&](float premultiplied) {
            return byte(std::clamp(a > 0 ? premultiplied / a : 0.0f, 0.0f, 1.0f));
        };
        rgba[i] = channel(pixels_[i]);
        rgba[i + 1] = channel(pixels_[i + 1]);
        rgba[i + 2] = channel(pixels_[i + 2]);
        rgba[i + 3] = byte(std::clamp(a, 0.0f, 1.0f));
    }
    media::Image out(width_, height_, std::move(rgba));
    out.setScale(scale_);
    return out;
}

}  // namespace platform::ui
