#pragma once
// The messages the live conversation screen lists, one per row in row order, with each one's row found by
// its id without a walk, and pages put in at either end without moving the rows between: an older page,
// an arriving message or a receipt then costs the same however long the history shown is. Every read of a
// listed message, here too, is counted, so a walk of the rows shows in the work counts.
// Main queue only, as its screen.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_MessagesPageBound.h"

namespace tandivo {

class MyConversationShownMessages {
public:
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    bool contains(const std::string& messageId) const { return places_.count(messageId) > 0; }
    // The message of a row; throws past the last one, as a table asking for a row it was never told of.
    const MyTD_Message& at(size_t row) const;
    // A copy of every row's message: a walk of them all.
    std::vector<MyTD_Message> all() const;
    std::optional<size_t> rowOf(const std::string& messageId) const;

    // Messages not listed yet, in row order, before the first row or after the last.
    void prepend(std::vector<MyTD_Message> messages);
    void append(const std::vector<MyTD_Message>& messages);
    // The listed copy of the same message replaced by a newer one; answers whether it was listed.
    bool replace(const MyTD_Message& message);
    void clear();

    // Those a page of older messages is bounded by, read from the first row inward, and those a page of
    // newer ones is, read from the last row inward.
    std::vector<MyTD_Message> atOldestEdge() const;
    std::vector<MyTD_Message> atNewestEdge() const;

private:
    std::vector<MyTD_Message> atEdge(MyTD_MessagesPageBound::End end) const;

    // A listed message, read only through the counted accessor: a copy of the row reads it too, so a copy
    // of the list counts as a walk; moving it reads nothing.
    class Row {
    public:
        explicit Row(MyTD_Message message) : message_(std::move(message)) {}
        Row(const Row& other) : message_(other.message()) {}
        Row(Row&&) noexcept = default;
        Row& operator=(const Row& other) {
            message_ = other.message();
            return *this;
        }
        Row& operator=(Row&&) noexcept = default;
        ~Row() = default;
        const MyTD_Message& message() const;
        void replace(MyTD_Message message) { message_ = std::move(message); }

    private:
        MyTD_Message message_;
    };

    std::deque<Row> rows_;
    // Each id's place counted from where the first row stood when the list was empty: prepending lowers
    // the first row's place instead of moving every id's.
    std::unordered_map<std::string, int64_t> places_;
    int64_t firstPlace_ = 0;
};

}  // namespace tandivo
