#pragma once
// The Device's text size setting (Device::shared<TextSizeSetting>()): the size category a person picks in
// the phone's settings and the body font that follows it, 17 points at the default. Any queue may read it
// (layouts measure off the main queue); only the main queue changes it, and each change posts kDidChange
// once on the Device's notification centre.
#include <atomic>

#include "platform/ui/font.h"

namespace platform {
class Device;
}

namespace platform::ui {

enum class TextSizeCategory {
    ExtraSmall,
    Small,
    Medium,
    Large,  // the default
    ExtraLarge,
    ExtraExtraLarge,
    ExtraExtraExtraLarge,
    AccessibilityMedium,
    AccessibilityLarge,
    AccessibilityExtraLarge,
    AccessibilityExtraExtraLarge,
    AccessibilityExtraExtraExtraLarge,  // the largest
};

class TextSizeSetting {
public:
    static constexpr const char* kDidChange = "ContentSizeCategoryDidChangeNotification";
    // The user information's key for the new category's name.
    static constexpr const char* kNewValueKey = "ContentSizeCategoryNewValueKey";

    explicit TextSizeSetting(Device& device);
    TextSizeSetting(const TextSizeSetting&) = delete;
    TextSizeSetting& operator=(const TextSizeSetting&) = delete;

    TextSizeCategory category() const { return category_.load(); }
    // Main queue. Setting the category it already has changes nothing and posts nothing.
    void setCategory(TextSizeCategory category);

    // The body text's point size in a category.
    static double bodyPointSize(TextSizeCategory category);
    static const char* name(TextSizeCategory category);
    // The body font of the current Device's setting; any queue.
    static Font preferredBodyFont();

private:
    Device& device_;
    std::atomic<TextSizeCategory> category_{TextSizeCategory::Large};
};

}  // namespace platform::ui
