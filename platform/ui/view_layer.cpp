// The layer side of a view: its keyed animations and its scale transform.
#include "platform/ui/view.h"

namespace platform::ui {

void View::addAnimation(const std::string& key, LayerAnimation animation) {
    // Replacing in place keeps the key's original position: adding "fade", "move" and "fade" again
    // leaves the keys as "fade", "move", with the newer animation under "fade". A linear search
    // suffices to keep keys unique.
    for (auto& [existing, kept] : animations_) {
        if (existing == key) {
            kept = std::move(animation);
            return;
        }
    }
    animations_.emplace_back(key, std::move(animation));
}

std::vector<std::string> View::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : animations_) keys.push_back(entry.first);
    return keys;
}

std::optional<LayerAnimation> View::animation(const std::string& key) const {
    for (const auto& [existing, kept] : animations_) {
        // Hands out a copy, so changing it leaves the view's own animation as it was.
        if (existing == key) return kept;
    }
    return std::nullopt;
}

void View::removeAllAnimations() { animations_.clear(); }

}  // namespace platform::ui
