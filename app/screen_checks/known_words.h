#pragma once
// The words a screen may show on a Device: those of every string table, of the toolkit's own texts and of
// the Device's names of months and days, and those of the data the screen was given, which the caller adds,
// with the ids the screen shows on purpose. A text passes when each of its words is one of them, case aside,
// once every id it shows whole is taken out: a format's placeholders are no words, so they hold any data
// that passes on its own, and one shown unfilled ("%@") fails. A word is a run of letters and digits, joined
// by '-' or '_' between them; a number (digits alone: a time, a count) is data, but for one of 13 digits or
// more (a raw timestamp), and a record shown raw ('{' and a quoted key) fails; a word with a letter is
// checked whatever digits it holds, so that a conversation's id, a member's uid, a constant's name or a
// string table's key shown fails unless the screen was given it as an id. Made on the Device's main queue;
// a value.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tandivo::screen_checks {

class KnownWords {
public:
    // The words of the string tables, of the toolkit's texts in the Device's language and of its calendar.
    static KnownWords ofDevice();

    // Adds the words of text, or of every text inside value (keys aside). An address in them (a word holding
    // "://") passes whole, as an id; of its own words only those without a digit are added, so that the ids
    // in its path pass only inside it.
    void add(std::string_view text);
    void addAll(const nlohmann::json& value);
    // Adds an id the screen shows on purpose (a group's, on its information screen): it passes shown whole,
    // standing apart from the words around it; a piece of it is checked as words.
    void addId(std::string_view id);

    // The words of text that are not known, in order, each once; none when it passes.
    std::vector<std::string> unknown(std::string_view text) const;

private:
    std::unordered_set<std::u32string> words_;
    std::vector<std::u32string> ids_;
};

}  // namespace tandivo::screen_checks
