/*
 * Holds one Device's text size category and looks up names and body sizes in a fixed table. A
 * change is stored before it is announced, so the setting already has the new value when observers
 * hear of it.
 */
#include "platform/ui/text_size_setting.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"

namespace platform::ui {

namespace {

struct CategoryEntry {
    const char* name;
    double bodySize;
};

// In the order of TextSizeCategory.
constexpr std::array<CategoryEntry, 12> kCategories{{
    {"ExtraSmall", 14},
    {"Small", 15},
    {"Medium", 16},
    {"Large", 17},
    {"ExtraLarge", 19},
    {"ExtraExtraLarge", 21},
    {"ExtraExtraExtraLarge", 23},
    {"AccessibilityMedium", 28},
    {"AccessibilityLarge", 33},
    {"AccessibilityExtraLarge", 40},
    {"AccessibilityExtraExtraLarge", 47},
    {"AccessibilityExtraExtraExtraLarge", 53},
}};

// The enum's value is the table index: Large is 3 and gives 17 points. A new category needs the
// same place in both; a value outside the table throws.
const CategoryEntry& entry(TextSizeCategory category) { return kCategories.at(static_cast<size_t>(category)); }

}  // namespace

TextSizeSetting::TextSizeSetting(Device& device) : device_(device) {}

void TextSizeSetting::setCategory(TextSizeCategory category) {
    assertMainQueue("TextSizeSetting::setCategory");
    // The exchange stores the new value and returns the old one, so comparing and storing are a
    // single step.
    if (category_.exchange(category) == category) return;
    device_.shared<NotificationCenter>().post(kDidChange, {{kNewValueKey, name(category)}});
}

double TextSizeSetting::bodyPointSize(TextSizeCategory category) { return entry(category).bodySize; }

const char* TextSizeSetting::name(TextSizeCategory category) { return entry(category).name; }

Font TextSizeSetting::preferredBodyFont() {
    return Font::system(bodyPointSize(Device::current().shared<TextSizeSetting>().category()));
}

}  // namespace platform::ui
