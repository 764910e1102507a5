#include "platform/ui/font_face.h"

#include <cmath>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow=local"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include "platform/foundation/log.h"

namespace platform::ui {

struct FontFace::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
};

std::unique_ptr<FontFace::Face> FontFace::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        systemLog("FontFace: cannot read " + path.string());
        return nullptr;
    }
    auto face = std::make_unique<FontFace::Face>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        systemLog("FontFace: not a font file: " + path.string());
        return nullptr;
    }
    int lineGap = 0;
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &lineGap);
    return face;
}

FontFace& FontFace::shared() {
    static FontFace instance;
    return instance;
}

FontFace::FontFace()
    : faces_{load(kRegularPath), load(kBoldPath), load(kItalicPath), load(kBoldItalicPath)}, symbols_(load(kSymbolPath)) {}

FontFace::~FontFace() = default;

bool FontFace::available() const { return faces_[0] != nullptr; }

int FontFace::faceIndex(const Font& font) { return (font.bold ? 1 : 0) + (font.italic ? 2 : 0); }

// A face that could not be read falls back to the upright face of its weight, then to the regular one.
const FontFace::Face* FontFace::face(const Font& font) const {
    const int index = faceIndex(font);
    if (faces_[index]) return faces_[index].get();
    if (font.bold && faces_[1]) return faces_[1].get();
    return faces_[0].get();
}

double FontFace::ascent(double pixelSize, const Font& font) const {
    const Face* f = face(font);
    return f ? f->ascent * stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize)) : 0.8 * pixelSize;
}

double FontFace::descent(double pixelSize, const Font& font) const {
    const Face* f = face(font);
    return f ? f->descent * stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize)) : -0.2 * pixelSize;
}

std::shared_ptr<const GlyphBitmap> FontFace::glyph(char32_t codePoint, double pixelSize, const Font& font) {
    const Face* f = face(font);
    if (!f) return nullptr;
    if (stbtt_FindGlyphIndex(&f->info, static_cast<int>(codePoint)) == 0 && symbols_) f = symbols_.get();
    const int sizeKey = static_cast<int>(std::lround(pixelSize * 16));
    std::lock_guard lock(mutex_);
    const auto key = std::make_tuple(codePoint, sizeKey, faceIndex(font));
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    std::shared_ptr<GlyphBitmap> made;
    if (stbtt_FindGlyphIndex(&f->info, static_cast<int>(codePoint)) != 0) {
        made = std::make_shared<GlyphBitmap>();
        const float scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize));
        int advanceWidth = 0;
        int leftBearing = 0;
        stbtt_GetCodepointHMetrics(&f->info, static_cast<int>(codePoint), &advanceWidth, &leftBearing);
        made->advance = advanceWidth * scale;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&f->info, scale, scale, static_cast<int>(codePoint), &made->width,
                                                         &made->height, &made->left, &made->top);
        if (bitmap) {
            made->coverage.assign(bitmap, bitmap + static_cast<size_t>(made->width) * static_cast<size_t>(made->height));
            stbtt_FreeBitmap(bitmap, nullptr);
        } else {
            made->width = made->height = 0;
        }
    }
    cache_.emplace(key, made);
    return made;
}

}  // namespace platform::ui
