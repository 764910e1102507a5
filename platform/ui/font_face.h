#pragma once
// The glyph outlines every font is drawn with: DejaVu Sans Mono and its bold face (Debian fonts-dejavu-core),
// its oblique faces for italic (Debian fonts-dejavu-extra), and for what they lack (emoji, symbols) the
// monochrome Symbola (Debian fonts-symbola), rasterised with stb_truetype. One process-wide instance; each
// face is read on its first use (most pictures need neither the oblique faces nor the symbols), and each
// glyph drawn once per size. Thread-safe. Used only by the rasteriser: measuring text never needs it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/ui/font.h"

namespace platform::ui {

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen position to the bitmap's left edge, in pixels
    int top = 0;   // from the baseline to the bitmap's top edge (negative: above), in pixels
    double advance = 0;  // how far the face that drew it moves the pen, in pixels
    std::vector<uint8_t> coverage;  // width × height values from 0 to 255
};

class FontFace {
public:
    static inline const std::filesystem::path kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    static inline const std::filesystem::path kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    static inline const std::filesystem::path kItalicPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf";
    static inline const std::filesystem::path kBoldItalicPath =
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf";
    static inline const std::filesystem::path kSymbolPath = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

    static FontFace& shared();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // False when the font files could not be read (the rasteriser then draws boxes).
    bool available() const;
    // The font's ascent and descent (negative) at pixelSize per em, in pixels.
    double ascent(double pixelSize, const Font& font) const;
    double descent(double pixelSize, const Font& font) const;
    // The glyph of codePoint at pixelSize per em, from the symbol face when the font lacks it, or nullptr
    // when no face has it.
    std::shared_ptr<const GlyphBitmap> glyph(char32_t codePoint, double pixelSize, const Font& font);

private:
    FontFace();
    struct Face;
    static std::unique_ptr<Face> load(const std::filesystem::path& path);
    // Which of faces_ draws font: 0 regular, 1 bold, 2 italic, 3 bold italic.
    static int faceIndex(const Font& font);
    const Face* face(const Font& font) const;

    // Faces are read once, on first use, and never change after.
    struct LazyFace {
        std::once_flag loaded;
        std::unique_ptr<Face> face;
    };
    static const Face* loaded(LazyFace& slot, const std::filesystem::path& path);
    const Face* regular() const;
    const Face* symbols() const;

    mutable LazyFace faces_[4];
    mutable LazyFace symbols_;
    std::mutex mutex_;  // guards cache_
    std::map<std::tuple<char32_t, int, int>, std::shared_ptr<const GlyphBitmap>> cache_;
};

}  // namespace platform::ui
