/*
 * Decides which rows a post has, in display order, and shortens long messages for lists. Header
 * and footer are always there, so a plan has at least two rows.
 */
#include "posts_ui/MyPostRowPlan.h"

#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/ui/utf16.h"

namespace tandivo {

std::vector<MyPostRowPlan::Part> MyPostRowPlan::of(const MyTD_Post& post) {
    std::vector<Part> parts{Part::Header};
    if (!MyUtils::isStringEmptyOrNull(post.main.title)) parts.push_back(Part::Title);
    if (!MyUtils::isStringEmptyOrNull(post.main.message)) parts.push_back(Part::Message);
    if (!post.main.medias.elements.empty()) parts.push_back(Part::Media);
    parts.push_back(Part::Footer);
    return parts;
}

std::vector<MyPostRowPlan::Part> MyPostRowPlan::ofPage(const MyTD_Post& post) {
    auto parts = of(post);
    // Attachments leave the page's plan; the order of the other parts stays.
    std::erase(parts, Part::Media);
    return parts;
}

std::string MyPostRowPlan::messagePreview(const std::string& message) {
    const std::u16string units = platform::ui::utf16::fromUtf8(message);
    if (units.size() <= kMessagePreviewUnits) return message;
    // If a surrogate pair fills units cut - 1 and cut, the cut moves back by one, so the pair is
    // dropped whole and never split.
    size_t cut = kMessagePreviewUnits;
    // The unit after the cut belongs to the character that starts before it: stop before that character.
    if (platform::ui::utf16::isLowSurrogate(units[cut])) cut = platform::ui::utf16::previousCodePointStart(units, cut + 1);
    return platform::format("%@...", {platform::ui::utf16::toUtf8(std::u16string_view(units).substr(0, cut))});
}

}  // namespace tandivo
