#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/checked_records.h"

namespace {

// A list of three notes under a head, as its owner writes it.
std::string threeNotes() {
    return platform::checkedListText({{"version", 2}, {"count", 3}}, "notes", 3, [](size_t i) { return nlohmann::json{{"note", i + 1}}; });
}

struct Read {
    std::vector<int> notes;
    platform::CheckedListRead list;
};

Read readNotes(const std::string& text) {
    Read read;
    read.list = platform::readCheckedList(
        text, "notes", [](const nlohmann::json& head) { return head.value("version", 0) == 2; },
        [&](const nlohmann::json& record) {
            if (!record.contains("note")) return false;
            read.notes.push_back(record["note"].get<int>());
            return true;
        });
    return read;
}

// What the disk may leave of a list, each line of it read alone: the whole records are kept, and the list
// is damaged wherever a line of it is missing, cut or changed.
TEST(CheckedRecords, AListKeepsEveryWholeRecordAndIsDamagedWhereverALineIsMissingOrChanged) {
    const std::string whole = threeNotes();
    const size_t afterHead = whole.find('\n') + 1;
    const size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    const size_t secondNote = whole.find("\"note\":2");
    std::string changed = whole;
    changed[secondNote + 7] = '7';  // still JSON, its check no longer matches
    // A number of the head raised: still JSON, and a head its owner takes, but its check no longer matches.
    std::string headChanged = whole;
    headChanged[whole.find("\"count\":3") + 8] = '9';
    // As an older version wrote it, without its head's check.
    const std::string olderHead = "{\"count\":3,\"version\":2,\"notes\":[\n" + whole.substr(afterHead);
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> notes;
        size_t unreadable;
        bool whole;
        bool damaged;
    };
    const Case cases[] = {
        {"whole", whole, {1, 2, 3}, 0, true, false},
        {"cut between its last record and its end", whole.substr(0, lastLine), {1, 2, 3}, 0, false, true},
        {"without its head", whole.substr(afterHead), {1, 2, 3}, 0, false, true},
        {"without its last line break", whole.substr(0, whole.size() - 1), {1, 2, 3}, 0, false, true},
        {"a byte of a record changed", changed, {1, 3}, 1, true, true},
        {"a byte of the head changed", headChanged, {1, 2, 3}, 1, false, true},
        {"a head without its check, as an older version wrote it", olderHead, {1, 2, 3}, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readNotes(c.text);
        EXPECT_EQ(read.notes, c.notes);
        EXPECT_EQ(read.list.unreadable, c.unreadable);
        EXPECT_EQ(read.list.whole, c.whole);
        EXPECT_EQ(read.list.damaged(), c.damaged);
    }
}

}  // namespace
