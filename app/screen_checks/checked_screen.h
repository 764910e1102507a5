#pragma once
// A screens walk's picture of one step: the screen drawn into a PNG and checked as drawn (screen_check.h).
// On a Device that speaks the string tables' language (Italian) its words are checked too, against the
// tables, the toolkit's texts and, as data, every text inside data: what the screens were given to show
// (shown_fields.h), never every value stored; ids are those the screens show on purpose, each passing only
// whole. Both screens walks take their pictures here. Main queue only.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform::ui {
class Application;
}  // namespace platform::ui

namespace tandivo::screen_checks {

// The problems found, each as a line naming the view; a picture that could not be written is one of them.
std::vector<std::string> writeCheckedScreen(platform::ui::Application& application, const std::filesystem::path& png,
                                            const nlohmann::json& data, const std::vector<std::string>& ids);

}  // namespace tandivo::screen_checks
