#include "shell/MyLanguageManager.h"

#include <algorithm>
#include <array>

#include "core/MyTD_Utils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"

namespace tandivo {

namespace {

constexpr const char* kMenuLanguageKey = "KEY_MENU_LANGUAGE";

struct Language {
    const char* id;
    const char* nameKey;
    const char* menuIcon;
    const char* icon;
};

constexpr std::array<Language, 5> kLanguages{{
    {"ENGLISH", "strlocLanguageEnglish", "language_menu_icon_english.png", "language_icon_english.png"},
    {"ITALIAN", "strlocLanguageItalian", "language_menu_icon_italian.png", "language_icon_italian.png"},
    {"FRENCH", "strlocLanguageFrench", "language_menu_icon_french.png", "language_icon_french.png"},
    {"GERMAN", "strlocLanguageGerman", "language_menu_icon_german.png", "language_icon_german.png"},
    {"SPANISH", "strlocLanguageSpanish", "language_menu_icon_spanish.png", "language_icon_spanish.png"},
}};

const Language* find(const std::string& languageId) {
    const auto found = std::find_if(kLanguages.begin(), kLanguages.end(),
                                    [&](const Language& language) { return languageId == language.id; });
    return found == kLanguages.end() ? nullptr : &*found;
}

}  // namespace

MyLanguageManager& MyLanguageManager::instance() { return platform::Device::current().shared<MyLanguageManager>(); }

const std::vector<std::string>& MyLanguageManager::getAllLanguageIDs() const {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> all;
        for (const Language& language : kLanguages) all.emplace_back(language.id);
        return all;
    }();
    return ids;
}

std::string MyLanguageManager::getLocalizedString(const std::string& languageId) const {
    const Language* language = find(languageId);
    return language ? platform::localizedString(language->nameKey) : std::string();
}

std::string MyLanguageManager::getMenuIcon(const std::string& languageId) const {
    const Language* language = find(languageId);
    return language ? language->menuIcon : std::string();
}

std::string MyLanguageManager::getIcon(const std::string& languageId) const {
    const Language* language = find(languageId);
    return language ? language->icon : std::string();
}

size_t MyLanguageManager::getLanguageIndex(const std::string& languageId) const {
    const Language* language = find(languageId);
    return language ? static_cast<size_t>(language - kLanguages.data()) : 0;
}

std::string MyLanguageManager::setDefaultMenuLanguage() const { return MyTD_Utils::getDefaultLanguage(); }

std::string MyLanguageManager::getMenuLanguage() const {
    platform::assertMainQueue("MyLanguageManager::getMenuLanguage");
    return platform::UserDefaults::current().stringValue(kMenuLanguageKey).value_or(setDefaultMenuLanguage());
}

void MyLanguageManager::changeMenuLanguage(const std::optional<std::string>& languageId) {
    platform::assertMainQueue("MyLanguageManager::changeMenuLanguage");
    if (!languageId) return;
    platform::UserDefaults& defaults = platform::UserDefaults::current();
    if (auto error = defaults.setString(kMenuLanguageKey, *languageId)) return platform::systemLog("MyLanguageManager: " + error->text());
    // The value stays set for this run even when the write to disk fails.
    if (auto error = defaults.synchronize()) platform::systemLog("MyLanguageManager: " + error->text());
}

}  // namespace tandivo
