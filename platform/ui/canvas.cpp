#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/font_face.h"

namespace platform::ui {

Canvas::Canvas(Size size, double scale)
    : width_(std::max(1, static_cast<int>(std::ceil(size.width * scale)))),
      height_(std::max(1, static_cast<int>(std::ceil(size.height * scale)))),
      scale_(scale),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0.0f) {}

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

Canvas::RoundedRect Canvas::toDevice(Rect rect, double radius) const {
    const double x0 = (state_.origin.x + rect.minX()) * scale_;
    const double y0 = (state_.origin.y + rect.minY()) * scale_;
    const double x1 = (state_.origin.x + rect.maxX()) * scale_;
    const double y1 = (state_.origin.y + rect.maxY()) * scale_;
    const double limit = std::min(x1 - x0, y1 - y0) / 2;
    return {x0, y0, x1, y1, std::clamp(radius * scale_, 0.0, std::max(0.0, limit))};
}

// Coverage of the pixel centred at (px, py) from the signed distance to the rounded rectangle.
double Canvas::coverage(const RoundedRect& s, double px, double py) {
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return 0;
    const double cx = (s.x0 + s.x1) / 2;
    const double cy = (s.y0 + s.y1) / 2;
    const double qx = std::abs(px - cx) - ((s.x1 - s.x0) / 2 - s.radius);
    const double qy = std::abs(py - cy) - ((s.y1 - s.y0) / 2 - s.radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    const double distance = outside + std::min(std::max(qx, qy), 0.0) - s.radius;
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

double Canvas::clipCoverage(double px, double py) const {
    double c = 1;
    for (const RoundedRect& clip : state_.clips) {
        c *= coverage(clip, px, py);
        if (c <= 0) return 0;
    }
    return c;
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

template <class Paint>
void Canvas::forEachPixel(double x0, double y0, double x1, double y1, Paint&& paint) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)));
    const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double clipped = clipCoverage(px, py);
            if (clipped > 0) paint(x, y, px, py, clipped);
        }
    }
}

void Canvas::fillRect(Rect rect, Color color, double radius) {
    const RoundedRect shape = toDevice(rect, radius);
    forEachPixel(shape.x0, shape.y0, shape.x1, shape.y1, [&](int x, int y, double px, double py, double clipped) {
        blend(x, y, color, clipped * coverage(shape, px, py));
    });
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
                 std::max({p0.y, p1.y, p2.y}), [&](int x, int y, double px, double py, double clipped) {
                     const double d = std::min({inside(p0, p1, px, py), inside(p1, p2, px, py), inside(p2, p0, px, py)});
                     blend(x, y, color, clipped * std::clamp(d + 0.5, 0.0, 1.0));
                 });
}

void Canvas::strokeRect(Rect rect, Color color, double width, double radius) {
    const RoundedRect outer = toDevice(rect, radius);
    const RoundedRect inner = toDevice(rect.inset({width, width, width, width}), std::max(0.0, radius - width));
    forEachPixel(outer.x0, outer.y0, outer.x1, outer.y1, [&](int x, int y, double px, double py, double clipped) {
        blend(x, y, color, clipped * std::max(0.0, coverage(outer, px, py) - coverage(inner, px, py)));
    });
}

void Canvas::fillEllipse(Rect rect, Color color) {
    const RoundedRect box = toDevice(rect, 0);
    const double rx = (box.x1 - box.x0) / 2;
    const double ry = (box.y1 - box.y0) / 2;
    if (rx <= 0 || ry <= 0) return;
    forEachPixel(box.x0, box.y0, box.x1, box.y1, [&](int x, int y, double px, double py, double clipped) {
        const double nx = (px - box.x0 - rx) / rx;
        const double ny = (py - box.y0 - ry) / ry;
        const double distance = (std::hypot(nx, ny) - 1) * std::min(rx, ry);
        blend(x, y, color, clipped * std::clamp(0.5 - distance, 0.0, 1.0));
    });
}

void Canvas::drawImage(const media::Image& image, Rect rect) {
    if (image.empty()) return;
    const media::Image upright = image.upright();
    const RoundedRect box = toDevice(rect, 0);
    const double sx = upright.width() / (box.x1 - box.x0);
    const double sy = upright.height() / (box.y1 - box.y0);
    forEachPixel(box.x0, box.y0, box.x1, box.y1, [&](int x, int y, double px, double py, double clipped) {
        const int ux = std::clamp(static_cast<int>((px - box.x0) * sx), 0, upright.width() - 1);
        const int uy = std::clamp(static_cast<int>((py - box.y0) * sy), 0, upright.height() - 1);
        const media::Rgba p = upright.pixel(ux, uy);
        const double edge = coverage(box, px, py);
        blend(x, y, {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0}, clipped * edge);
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
    for (int gy = 0; gy < glyph->height; ++gy) {
        const int y = originY + gy;
        if (y < 0 || y >= height_) continue;
        for (int gx = 0; gx < glyph->width; ++gx) {
            const int x = originX + gx;
            if (x < 0 || x >= width_) continue;
            const uint8_t c = glyph->coverage[static_cast<size_t>(gy) * static_cast<size_t>(glyph->width) + static_cast<size_t>(gx)];
            if (c == 0) continue;
            const double clipped = clipCoverage(x + 0.5, y + 0.5);
            if (clipped > 0) blend(x, y, color, clipped * c / 255.0);
        }
    }
}

void Canvas::drawText(const TextLayout& layout, const std::vector<TextRun>& runs, Rect box, TextAlignment alignment) {
    double top = box.minY();
    for (const TextLine& line : layout.lines) {
        double left = box.minX();
        if (alignment == TextAlignment::Center) left += (box.width() - line.width) / 2;
        if (alignment == TextAlignment::Right) left += box.width() - line.width;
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
}

media::Image Canvas::image() const {
    std::vector<uint8_t> rgba(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        const float a = pixels_[i + 3];
        const auto channel = [&](float premultiplied) {
            return static_cast<uint8_t>(std::lround(std::clamp(a > 0 ? premultiplied / a : 0.0f, 0.0f, 1.0f) * 255));
        };
        rgba[i] = channel(pixels_[i]);
        rgba[i + 1] = channel(pixels_[i + 1]);
        rgba[i + 2] = channel(pixels_[i + 2]);
        rgba[i + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
    media::Image out(width_, height_, std::move(rgba));
    out.setScale(scale_);
    return out;
}

}  // namespace platform::ui
