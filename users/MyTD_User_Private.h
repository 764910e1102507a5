#pragma once
// The private part of a member (users/<uid>/private), used only by the member's own device: one state row
// per conversation and per post, private counters, language and push token. A plain value holder record
// (MyTD_Record): a dictionary naming only some parts changes only those. One thread at a time per copy.
#include "core/MyTD_Record.h"
#include "users/MyTD_User_Private_Conversations.h"
#include "users/MyTD_User_Private_Counters.h"
#include "users/MyTD_User_Private_Details.h"
#include "users/MyTD_User_Private_Posts.h"

namespace tandivo {

// The id of the conversation row ("DELETED") and the post row ("NONE") every new logged user's private
// tables start with. Nothing lists them: no conversation of that id is ever "OPEN" and no post has it.
inline constexpr const char* kUserPrivateInitializationRowId = "___INITIALIZATION___";

struct MyTD_User_Private : MyTD_Record<MyTD_User_Private> {
    MyTD_User_Private_Conversations conversations;
    MyTD_User_Private_Posts posts;
    MyTD_User_Private_Counters counters;
    MyTD_User_Private_Details details;

    static const MyTD_RecordDescriptor<MyTD_User_Private>& descriptor();
    bool operator==(const MyTD_User_Private&) const = default;
};

}  // namespace tandivo
