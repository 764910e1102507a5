#pragma once
// One conversation: its details, counters and members, mirroring conversations/<cid>/info, plus the
// summary of its newest message, which stays on the device. Besides the record operations it answers what
// the conversation list and screens ask: the logged user's state and notification setting in it, its
// messages and unread count, the administrator test, and its display name and icon by type (the peer's
// for a one-to-one conversation). A plain value holder record (MyTD_Record): a dictionary naming only
// some parts changes only those. Any thread with a Device current, one thread at a time per copy.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversation_Counters.h"
#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Conversation_LastMessage.h"
#include "conversations/MyTD_Conversation_Users.h"
#include "conversations/MyTD_Message.h"
#include "core/MyTD_Record.h"
#include "platform/foundation/error.h"

namespace tandivo {

struct MyTD_Conversation : MyTD_Record<MyTD_Conversation> {
    // (name, none) or (none, the generic error 0).
    using NameCompletion =
        std::function<void(const std::optional<std::string>& name, const std::optional<platform::Error>& error)>;
    using ImageCompletion = MyTD_Conversation_Details::ImageCompletion;

    MyTD_Conversation_Details details;
    MyTD_Conversation_Counters counters;
    MyTD_Conversation_Users users;
    // Written only in DATA_FOR_DATABASE: the summary never goes to the cloud.
    MyTD_Conversation_LastMessage last_message;

    // The logged user's state row of this conversation: its status, "ARCHIVED" without a row; its
    // notification setting, "DISABLED" without a row.
    std::string status() const;
    std::string status_notification() const;
    // Whether the logged user follows this conversation.
    bool isToSynch() const;
    // The logged user's notification switch of this conversation: the row, the cloud and the push topic.
    void disableNotification() const;
    void enableNotification() const;
    // The first 100 stored messages from the oldest on.
    std::vector<MyTD_Message> messages() const;
    int64_t getUnreadMessagesNum() const;
    // With "with_admin" "ENABLED" only the administrator's own id (exactly); otherwise every id.
    bool isAdmin(const std::string& userId) const;

    // Answers the stored name at once. The completion (may be empty) gets the name to show: for "1_V_1"
    // the peer's full name, when the peer's profile answers (before the call returns when it is stored),
    // else (none, generic error 0), also at once when there is no peer; for any other type the stored
    // name, before the call returns.
    std::string getNameWithCompletion(NameCompletion completion) const;
    // The icon's thumbnail (full picture): for "1_V_1" the peer's profile thumbnail (picture), passed on as
    // the profile answers it, or (none, generic error 0) when there is no peer or no profile; for any other
    // type the conversation's own picture from its details. The completion may be empty.
    void getIconThumbnailWithCompletion(ImageCompletion completion) const;
    void getIconWithCompletion(ImageCompletion completion) const;

    static const MyTD_RecordDescriptor<MyTD_Conversation>& descriptor();
    bool operator==(const MyTD_Conversation&) const = default;
};

}  // namespace tandivo
