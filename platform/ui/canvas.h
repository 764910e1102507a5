#pragma once
// The rasteriser behind snapshots: an RGBA bitmap drawn in points at a scale, with a stack of origins,
// clips (rounded rectangles) and opacity; fills and strokes of rounded rectangles and ellipses, images and
// text glyphs placed exactly where TextMetric puts them. Antialiased by coverage. One owner, any thread.
#include <functional>
#include <optional>
#include <vector>

#include "platform/media/image.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_run.h"

namespace platform::ui {

class Canvas {
public:
    // A transparent canvas of size points at scale pixels per point.
    Canvas(Size size, double scale);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }

    void save();
    void restore();
    void translate(double dx, double dy);
    // Narrows drawing to rect (current coordinates) with rounded corners of radius.
    void clip(Rect rect, double radius);
    void multiplyAlpha(double alpha);
    // Where the current coordinates start, in canvas points; the opacity drawing takes now; the box the
    // clips let through, in canvas points (none: nothing clips).
    Point origin() const { return state_.origin; }
    double alpha() const { return state_.alpha; }
    std::optional<Rect> clipBounds() const;
    // Whether rect (current coordinates) meets the canvas inside the clips' box: drawing wholly outside it
    // changes no pixel, so a long text may leave such lines out.
    bool reaches(Rect rect) const;

    void fillRect(Rect rect, Color color, double radius = 0);
    // A border of width drawn inside rect.
    void strokeRect(Rect rect, Color color, double width, double radius = 0);
    void fillEllipse(Rect rect, Color color);
    // The triangle a, b, c (current coordinates), antialiased at its edges.
    void fillTriangle(Point a, Point b, Point c, Color color);
    // How a picture drawn larger than its pixels is sampled: Nearest keeps each pixel a sharp block (a
    // zoomed photo's exact pixels), Linear blends the four nearest (an icon's smooth edges).
    enum class Magnification { Nearest, Linear };
    // The image as shown (orientation applied), stretched to rect.
    void drawImage(const media::Image& image, Rect rect, Magnification magnification = Magnification::Nearest);
    // The layout's lines from the top of box; each line is aligned within box's width.
    void drawText(const TextLayout& layout, const std::vector<TextRun>& runs, Rect box, TextAlignment alignment);
    // Told of every text as drawText places it: each line's box (its glyphs' advances by its height) in
    // canvas points. Empty: nobody is told.
    using TextObserver =
        std::function<void(const TextLayout& layout, const std::vector<TextRun>& runs, const std::vector<Rect>& lines)>;
    void setTextObserver(TextObserver observer) { textObserver_ = std::move(observer); }

    // The pixels drawn so far, at the canvas scale.
    media::Image image() const;

private:
    struct RoundedRect {
        double x0, y0, x1, y1, radius;  // device pixels
    };
    struct State {
        Point origin;
        double alpha = 1;
        std::vector<RoundedRect> clips;
    };
    // Pixels [from, to) of one row.
    struct Span {
        int from = 0;
        int to = 0;
        bool contains(int x) const { return x >= from && x < to; }
    };
    struct PixelBox {
        int x0, y0, x1, y1;
    };

    RoundedRect toDevice(Rect rect, double radius) const;
    static double coverage(const RoundedRect& shape, double px, double py);
    // The run of row py inside [x0, x1) that shape covers fully (coverage exactly 1): coverage only grows
    // towards the shape's centre, so it is found by walking in from both ends.
    static Span fullSpan(const RoundedRect& shape, double py, int x0, int x1);
    double clipCoverage(double px, double py) const;
    // The run of row py inside [x0, x1) that every clip covers fully: there clipCoverage is exactly 1.
    Span clipSpan(double py, int x0, int x1) const;
    // The pixels of the device box that the canvas holds and the clips may reach.
    PixelBox pixelBox(double x0, double y0, double x1, double y1) const;
    void blend(int x, int y, Color color, double coverage);
    // blend() at full coverage for every pixel of span in row y.
    void blendRun(int y, Span span, Color color);
    // Calls paint(x, y, pixelCentreX, pixelCentreY, clipped) for every pixel of the device box that clips
    // allow, except the run of each row that the clips and solid (when given) cover fully: that run goes
    // to fill(y, span) at once.
    template <class Paint, class Fill>
    void forEachPixel(double x0, double y0, double x1, double y1, const RoundedRect* solid, Paint&& paint, Fill&& fill);
    // A mark (a combining character) is centred on the cell of penX and advance, the glyph before it.
    void drawGlyph(char32_t codePoint, const Font& font, double penX, double top, double lineHeight, double advance,
                   Color color, bool mark);

    int width_;
    int height_;
    double scale_;
    std::vector<float> pixels_;  // premultiplied RGBA
    State state_;
    std::vector<State> saved_;
    TextObserver textObserver_;
};

}  // namespace platform::ui
