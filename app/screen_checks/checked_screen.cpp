/*
 * Draws the screens once into both a picture and a record of the drawn views, so each problem
 * reported can be looked up in the PNG of the same moment. A PNG that cannot be written adds its
 * line first, and the checks still run.
 */
#include "app/screen_checks/checked_screen.h"

#include <nlohmann/json.hpp>

#include "app/screen_checks/known_words.h"
#include "app/screen_checks/screen_check.h"
#include "platform/foundation/locale_settings.h"
#include "platform/ui/application.h"
#include "platform/ui/drawn_scene.h"
#include "platform/ui/snapshot.h"

namespace tandivo::screen_checks {

using namespace platform::ui;

namespace {

constexpr const char* kTablesLanguage = "it";

}  // namespace

std::vector<std::string> writeCheckedScreen(Application& application, const std::filesystem::path& png,
                                            const nlohmann::json& data, const std::vector<std::string>& ids) {
    application.layoutNow();
    DrawnScene drawn;
    const platform::media::Image picture = Snapshot::renderScreen(application, &drawn);
    std::vector<std::string> problems;
    if (auto error = Snapshot::writePng(picture, png)) problems.push_back(error->text());
    // In any language but the tables' own this stays empty, data and ids go unused, and the null
    // pointer passed below turns the word check off.
    std::optional<KnownWords> words;
    if (platform::LocaleSettings::current().get().languageCode() == kTablesLanguage) {
        words = KnownWords::ofDevice();
        words->addAll(data);
        for (const std::string& id : ids) words->addId(id);
    }
    for (const ScreenProblem& problem : screenProblems(application, drawn, words ? &*words : nullptr)) {
        problems.push_back(problem.text());
    }
    return problems;
}

}  // namespace tandivo::screen_checks
