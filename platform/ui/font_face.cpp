/*
 * Loads font files on first use, scales their metrics and renders glyphs into a shared cache.
 * Metrics and glyphs both choose their file through face(), which falls back when a style cannot
 * be read; glyph() also tries a symbol font for characters that file lacks. Each file's loading is
 * guarded by its own once flag, and the glyph cache by mutex_.
 */
#include "platform/ui/font_face.h"

#include <cmath>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"

namespace platform::ui {

// info points into data rather than copying it, so the bytes must stay in place as long as the
// face is used. ascent and descent are in unscaled font units.
struct FontFace::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
};

std::unique_ptr<FontFace::Face> FontFace::load(const std::filesystem::path& path) {
    auto data = readFile(path);
    if (!data) {
        systemLog("FontFace: cannot read " + path.string());
        return nullptr;
    }
    auto face = std::make_unique<FontFace::Face>();
    face->data = std::move(*data);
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

FontFace::FontFace() = default;

FontFace::~FontFace() = default;

const FontFace::Face* FontFace::loaded(LazyFace& slot, const std::filesystem::path& path) {
    // A failed load also uses up the flag: the slot stays null and the file is not tried again.
    std::call_once(slot.loaded, [&] { slot.face = load(path); });
    return slot.face.get();
}

const FontFace::Face* FontFace::regular() const { return loaded(faces_[0], kRegularPath); }

const FontFace::Face* FontFace::symbols() const { return loaded(symbols_, kSymbolPath); }

bool FontFace::available() const { return regular() != nullptr; }

// Bold adds 1 and italic adds 2, so bold italic is 3, matching the order of kPaths in face().
// Medium adds nothing and shares the regular face.
int FontFace::faceIndex(const Font& font) { return (font.bold ? 1 : 0) + (font.italic ? 2 : 0); }

// A face that could not be read falls back to the upright face of its weight, then to the regular one.
const FontFace::Face* FontFace::face(const Font& font) const {
    static const std::filesystem::path* const kPaths[4] = {&kRegularPath, &kBoldPath, &kItalicPath, &kBoldItalicPath};
    const int index = faceIndex(font);
    if (const Face* f = loaded(faces_[index], *kPaths[index])) return f;
    // Bold italic (3) tries bold (1) and then regular (0); plain italic goes straight to regular.
    if (font.bold) {
        if (const Face* f = loaded(faces_[1], kBoldPath)) return f;
    }
    return regular();
}

double FontFace::ascent(double pixelSize, const Font& font) const {
    const Face* f = face(font);
    // Without a font, a 20 pixel size gets ascent 16 and, in descent(), -4, together one full em.
    return f ? f->ascent * stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize)) : 0.8 * pixelSize;
}

double FontFace::descent(double pixelSize, const Font& font) const {
    const Face* f = face(font);
    return f ? f->descent * stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize)) : -0.2 * pixelSize;
}

std::shared_ptr<const GlyphBitmap> FontFace::glyph(char32_t codePoint, double pixelSize, const Font& font) {
    const Face* f = face(font);
    if (!f) return nullptr;
    // Sizes are keyed in sixteenths of a pixel: 17 and 17.02 both give 272 and share the bitmap
    // rendered first.
    const int sizeKey = static_cast<int>(std::lround(pixelSize * 16));
    // Held through rendering, so two queues asking for the same glyph cannot both make it.
    std::lock_guard lock(mutex_);
    const auto key = std::make_tuple(codePoint, sizeKey, faceIndex(font));
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    // Index 0 means the font has no glyph for the character.
    if (stbtt_FindGlyphIndex(&f->info, static_cast<int>(codePoint)) == 0) {
        if (const Face* symbol = symbols()) f = symbol;
    }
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
        // A blank glyph such as a space has no bitmap; it keeps its advance and gets a zero size.
        if (bitmap) {
            made->coverage.assign(bitmap, bitmap + static_cast<size_t>(made->width) * static_cast<size_t>(made->height));
            stbtt_FreeBitmap(bitmap, nullptr);
        } else {
            made->width = made->height = 0;
        }
    }
    // A character found in neither font is cached as null, which spares later calls the search.
    cache_.emplace(key, made);
    return made;
}

}  // namespace platform::ui
