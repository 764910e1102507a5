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

struct ListCase {
    const char* what;
    std::string text;
    std::vector<int> notes;
    size_t unreadable;
    bool whole;
    bool damaged;
};

void expectReads(const std::vector<ListCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readNotes(c.text);
        EXPECT_EQ(read.notes, c.notes);
        EXPECT_EQ(read.list.unreadable, c.unreadable);
        EXPECT_EQ(read.list.whole, c.whole);
        EXPECT_EQ(read.list.damaged(), c.damaged);
    }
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
    expectReads({
        {"whole", whole, {1, 2, 3}, 0, true, false},
        {"cut between its last record and its end", whole.substr(0, lastLine), {1, 2, 3}, 0, false, true},
        {"without its head", whole.substr(afterHead), {1, 2, 3}, 0, false, true},
        {"without its last line break", whole.substr(0, whole.size() - 1), {1, 2, 3}, 0, false, true},
        {"a byte of a record changed", changed, {1, 3}, 1, true, true},
        {"a byte of the head changed", headChanged, {1, 2, 3}, 1, false, true},
        {"a head without its check, as an older version wrote it", olderHead, {1, 2, 3}, 0, true, false},
    });
}

// Damage that falls on a check itself: the record or head it proved is refused, as any other damaged one,
// never read as one an older version wrote without a check.
TEST(CheckedRecords, ARecordOrHeadWhoseCheckTookDamageIsRefused) {
    const std::string whole = threeNotes();
    const size_t headCheck = whole.find("\"check\":\"") + 9;
    const size_t noteCheck = whole.find("\"check\":\"", whole.find("\"note\":2")) + 9;
    const auto edited = [&](size_t at, size_t count, const std::string& with) { return std::string(whole).replace(at, count, with); };
    // An older record whose value holds a member named check of its own, ending the line.
    const size_t secondLine = whole.find("{\"note\":2");
    const std::string olderWithCheck =
        edited(secondLine, whole.find(",\n", secondLine) - secondLine, "{\"about\":{\"a\":1,\"check\":\"ab\"},\"note\":2}");
    expectReads({
        {"a digit of a record's check no digit", edited(noteCheck + 3, 1, "g"), {1, 3}, 1, true, true},
        {"a digit of a record's check deleted", edited(noteCheck + 3, 1, ""), {1, 3}, 1, true, true},
        {"a digit of a record's check doubled", edited(noteCheck + 3, 0, std::string(1, whole[noteCheck + 3])), {1, 3}, 1, true, true},
        {"the quote closing a record's check changed", edited(noteCheck + 16, 1, "x"), {1, 3}, 1, true, true},
        {"a digit of the head's check no digit", edited(headCheck + 5, 1, "G"), {1, 2, 3}, 1, false, true},
        {"a digit of the head's check deleted", edited(headCheck + 5, 1, ""), {1, 2, 3}, 1, false, true},
        {"the quote closing the head's check changed", edited(headCheck + 16, 1, "x"), {1, 2, 3}, 1, false, true},
        {"the quote closing the head's check doubled", edited(headCheck + 16, 0, "\""), {1, 2, 3}, 1, false, true},
        {"an older record holding a check of its own", olderWithCheck, {1, 2, 3}, 0, true, false},
    });
}

// When a list added to is written anew: once its stale records pass half its live ones and 64 more. Without
// the 64 a small list would be written whole at nearly every change; without the half a list would grow
// without end, or be written whole at every change once it is large.
TEST(CheckedRecords, AListIsOutgrownOnceItsStaleRecordsPassHalfTheLiveOnesAndSixtyFour) {
    struct Case {
        size_t stale;
        size_t live;
        bool outgrown;
    };
    const Case cases[] = {
        {0, 0, false},    {64, 0, false},    {65, 0, true},      // nothing live: 64 stale kept
        {64, 1, false},   {65, 1, true},                         // half of one is none
        {114, 100, false}, {115, 100, true}, {115, 101, true},   // 50 and 64
        {115, 102, false}, {116, 102, true},                     // 51 and 64
        {564, 1000, false}, {565, 1000, true},                   // 500 and 64
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::checkedListOutgrown(c.stale, c.live), c.outgrown) << c.stale << " stale, " << c.live << " live";
    }
}

}  // namespace
