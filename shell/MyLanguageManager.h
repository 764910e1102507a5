#pragma once
// The five menu languages with their names and icons, and the menu language the member chose, kept in the
// user defaults. Nothing in the application makes it yet. One per Device (instance()); main queue only.
#include <optional>
#include <string>
#include <vector>

namespace tandivo {

class MyLanguageManager {
public:
    MyLanguageManager() = default;
    MyLanguageManager(const MyLanguageManager&) = delete;
    MyLanguageManager& operator=(const MyLanguageManager&) = delete;

    static MyLanguageManager& instance();

    // "ENGLISH", "ITALIAN", "FRENCH", "GERMAN", "SPANISH", in that order.
    const std::vector<std::string>& getAllLanguageIDs() const;
    // The language's name from the string table; the empty text for an identifier outside the five.
    std::string getLocalizedString(const std::string& languageId) const;
    // Image names of the language's menu icon and plain icon; the empty text outside the five.
    std::string getMenuIcon(const std::string& languageId) const;
    std::string getIcon(const std::string& languageId) const;
    // The position in getAllLanguageIDs(); 0 for an identifier outside the five.
    size_t getLanguageIndex(const std::string& languageId) const;

    // The Device's language among the five (ENGLISH when it is none of them). Stores nothing.
    std::string setDefaultMenuLanguage() const;
    // The stored choice, or setDefaultMenuLanguage() when nothing is stored.
    std::string getMenuLanguage() const;
    // Stores the identifier as given (it is never checked against the five) and writes the defaults out at
    // once; nothing is ignored.
    void changeMenuLanguage(const std::optional<std::string>& languageId);
};

}  // namespace tandivo
