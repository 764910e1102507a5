#pragma once
// The parts of a counters row that a post's footer and a section's counters share: a counter's label, the
// mark beside it and its "(n)" text. Main queue only.
#include <cstdint>
#include <memory>
#include <string>

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

std::shared_ptr<platform::ui::Label> postCounterLabel(const std::string& identifier);
// The bundle picture named picture, fitted into its frame.
std::shared_ptr<platform::ui::ImageView> postCounterMark(const std::string& identifier, const std::string& picture);
std::string postCounterText(int64_t number);

}  // namespace tandivo
