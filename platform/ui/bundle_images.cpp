/*
 * Turns a picture's name into a bitmap. named checks the name, looks its path up in a process-wide
 * map, and on a miss reads, decodes and stores the file. Any failure falls through to a drawn
 * placeholder, which is not stored, so a failing name is tried, logged and drawn again at each
 * call.
 */
#include "platform/ui/bundle_images.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {
namespace {

constexpr double kPlaceholderSide = 100;

// Letters, digits, '_', '-' and dots, not starting with a dot: never a path out of the folder.
bool isPlainName(const std::string& name) {
    // An empty name would lead to the folder itself. "icon.png" passes, while ".." and "a/b" do
    // not.
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: isalnum is undefined for a negative char, which bytes beyond ASCII can
        // be.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

media::Image placeholder(const std::string& name) {
    Canvas canvas({kPlaceholderSide, kPlaceholderSide}, 1);
    canvas.fillRect({0, 0, kPlaceholderSide, kPlaceholderSide}, Color::rgb(0xFFCC00));
    canvas.strokeRect({0, 0, kPlaceholderSide, kPlaceholderSide}, Color::red(), 2);
    const Font font = Font::system(10);
    // Leaves a margin of 4 on each side, and breaks between characters because a file name seldom
    // has spaces to wrap at.
    const TextLayout layout = TextMetric::layout(name, font, kPlaceholderSide - 8, 0, LineBreak::CharWrap);
    canvas.drawText(layout, {TextRun{name, font, Color::black()}},
                    {4, (kPlaceholderSide - layout.size.height) / 2, kPlaceholderSide - 8, layout.size.height},
                    TextAlignment::Center);
    return canvas.image();
}

// The pictures decoded so far, by path. Files are read and decoded outside the lock.
class DecodedPictures {
public:
    static DecodedPictures& shared() {
        static DecodedPictures pictures;
        return pictures;
    }

    // Returns a copy, so the caller uses the image without holding the lock.
    std::optional<media::Image> find(const std::filesystem::path& path) {
        std::lock_guard lock(mutex_);
        auto it = byPath_.find(path);
        if (it == byPath_.end()) return std::nullopt;
        return it->second;
    }
    media::Image keep(const std::filesystem::path& path, media::Image image) {
        std::lock_guard lock(mutex_);
        // Two threads may miss and decode the same file at once. The first to arrive is stored and
        // the second gets that one back, its own being discarded. Entries are never removed.
        return byPath_.try_emplace(path, std::move(image)).first->second;
    }

private:
    RankedMutex mutex_{lock_rank::kLeaf, "BundleImages"};
    std::map<std::filesystem::path, media::Image> byPath_;  // guarded by mutex_
};

}  // namespace

media::Image BundleImages::named(const std::string& name) {
    if (isPlainName(name)) {
        const auto path = StringTables::resourcesFolder() / "images" / name;
        if (auto known = DecodedPictures::shared().find(path)) return std::move(*known);
        if (auto bytes = readFile(path)) {
            auto image = media::Image::decode(*bytes);
            if (image.ok()) return DecodedPictures::shared().keep(path, std::move(*image.value));
        }
    }
    systemLog("BundleImages: no picture named \"" + name + "\"; a placeholder shows instead");
    return placeholder(name);
}

}  // namespace platform::ui
