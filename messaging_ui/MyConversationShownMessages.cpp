/*
 * Keeps two views of one list in step: rows_ holds the messages in order and places_ maps each id
 * to a place. A row is that place less firstPlace_, so a prepend only lowers firstPlace_ and no
 * stored place changes. Each method that adds or clears rows has to update both.
 */
#include "messaging_ui/MyConversationShownMessages.h"

#include <utility>

#include "platform/foundation/work_count.h"

namespace tandivo {

const MyTD_Message& MyConversationShownMessages::Row::message() const {
    platform::countWork(platform::Work::ShownMessagesRead);
    return message_;
}

const MyTD_Message& MyConversationShownMessages::at(size_t row) const { return rows_.at(row).message(); }

std::vector<MyTD_Message> MyConversationShownMessages::all() const {
    std::vector<MyTD_Message> messages;
    messages.reserve(rows_.size());
    for (const Row& row : rows_) messages.push_back(row.message());
    return messages;
}

std::optional<size_t> MyConversationShownMessages::rowOf(const std::string& messageId) const {
    const auto found = places_.find(messageId);
    if (found == places_.end()) return std::nullopt;
    // After three appends to an empty list and a prepend of two, firstPlace_ is -2, so the id at
    // place 1 is in row 3.
    return static_cast<size_t>(found->second - firstPlace_);
}

// Walks the page backwards because each emplace_front lands before the last: for A, B, B takes
// place -1 and then A takes -2 and row 0. The id is read before the message is moved from.
void MyConversationShownMessages::prepend(std::vector<MyTD_Message> messages) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        places_[message->details.messageId] = --firstPlace_;
        rows_.emplace_front(std::move(*message));
    }
}

void MyConversationShownMessages::append(const std::vector<MyTD_Message>& messages) {
    int64_t place = firstPlace_ + static_cast<int64_t>(rows_.size());
    for (const MyTD_Message& message : messages) {
        places_[message.details.messageId] = place++;
        rows_.emplace_back(message);
    }
}

bool MyConversationShownMessages::replace(const MyTD_Message& message) {
    const auto row = rowOf(message.details.messageId);
    if (!row) return false;
    rows_[*row].replace(message);
    return true;
}

void MyConversationShownMessages::clear() {
    rows_.clear();
    places_.clear();
    firstPlace_ = 0;
}

std::vector<MyTD_Message> MyConversationShownMessages::atOldestEdge() const {
    return atEdge(MyTD_MessagesPageBound::End::Oldest);
}

std::vector<MyTD_Message> MyConversationShownMessages::atNewestEdge() const {
    return atEdge(MyTD_MessagesPageBound::End::Newest);
}

// Feeds shownAtEnd one row per call, null once all are read, so rows it does not ask for are not
// read. Of three rows, the newest end gives 2, 1, 0.
std::vector<MyTD_Message> MyConversationShownMessages::atEdge(MyTD_MessagesPageBound::End end) const {
    const bool newest = end == MyTD_MessagesPageBound::End::Newest;
    size_t read = 0;
    const auto next = [&]() -> const MyTD_Message* {
        if (read == rows_.size()) return nullptr;
        ++read;
        return &at(newest ? rows_.size() - read : read - 1);
    };
    return MyTD_MessagesPageBound::shownAtEnd(end, next);
}

}  // namespace tandivo
