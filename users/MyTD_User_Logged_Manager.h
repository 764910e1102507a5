#pragma once
// The logged user's own records: first local records, reads, local saves of what the users cloud
// listeners bring, the profile save with its picture, conversation and post state written locally and to
// the cloud, the read watermark, roles and presence. Keeps no user in memory: every call works on the
// authenticated user id. Held by the data manager (MyTandivo dataManager userLoggedManager); any thread
// may call it. Read-modify-write of a state row holds `_synchObject` (then the store lock, never the
// reverse); no lock is held while a cloud write starts or a completion runs. Completions run where the
// cloud core answers (main queue, or at once on the calling thread when offline).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "users/MyTD_User.h"

namespace tandivo {

struct MyTD_Message;

class MyTD_User_Logged_Manager {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    MyTD_User_Logged_Manager() = default;
    MyTD_User_Logged_Manager(const MyTD_User_Logged_Manager&) = delete;
    MyTD_User_Logged_Manager& operator=(const MyTD_User_Logged_Manager&) = delete;

    // First step of the log-in start: stores the public record (authenticated e-mail, names, city,
    // affiliation and specialization from the log-in record) when the user has no public row, and the
    // private record (default language) with the post and conversation sentinels when it has no private
    // row. Nothing goes to the cloud.
    void initialize();

    // Reads of the store at the moment of the call; none (or empty) with nobody logged in.
    MyTD_User getUserLogged();
    MyTD_User getUserNewInstance();
    std::optional<MyTD_User_Public> getUserLoggedPublic();
    std::optional<MyTD_User_Public_Status> getUserLoggedPublicStatus();
    std::optional<MyTD_User_Public_Details> getUserLoggedPublicDetails();
    std::optional<MyTD_User_Public_Counters> getUserLoggedPublicCounters();
    std::optional<MyTD_User_Private> getUserLoggedPrivate();
    std::optional<MyTD_User_Private_Details> getUserLoggedPrivateDetails();
    std::optional<MyTD_User_Private_Counters> getUserLoggedPrivateCounters();
    MyTD_User_Private_Conversations getUserLoggedPrivateConversations();
    std::optional<MyTD_User_Private_Conversation> getUserLoggedPrivateConversation(const std::string& conversationId);
    MyTD_User_Private_Posts getUserLoggedPrivatePosts();
    std::optional<MyTD_User_Private_Post> getUserLoggedPrivatePost(const std::string& postId);

    // Roles: the signed-in account's e-mail (from authentication, never the editable profile) equals one
    // of the ","-separated parts of the constant "ADMIN_EMAILS" / "SPONSOR_EMAILS", exactly.
    bool isAdmin();
    bool isSponsor();

    // Local saves, no cloud write. A conversation row never moves the stored read watermark backwards.
    void saveUserPublicDetails(const MyTD_User_Public_Details& details);
    void saveUserPublicStatus(const MyTD_User_Public_Status& status);
    void saveUserPublicCounters(const MyTD_User_Public_Counters& counters);
    void saveUserPrivateDetails(const MyTD_User_Private_Details& details);
    void saveUserPrivateCounters(const MyTD_User_Private_Counters& counters);
    void saveUserPrivateConversations(const MyTD_User_Private_Conversations& conversations);
    void saveUserPrivateConversation(const MyTD_User_Private_Conversation& conversation);
    void saveUserPrivatePosts(const MyTD_User_Private_Posts& posts);
    void saveUserPrivatePost(const MyTD_User_Private_Post& post);

    // Profile save: non-empty given fields merged into the stored details, stored, written to the cloud,
    // presence refreshed. With both image and thumbnail, they are uploaded first; a failed upload is
    // reported to the completion (the text fields are still saved and written). The caller's record gets
    // the account's e-mail and the user id where it has none, before the call returns (the picture's
    // addresses go to the stored details only).
    void updateUserPublicDetails(MyTD_User_Public_Details& details, std::optional<platform::Bytes> image,
                                 std::optional<platform::Bytes> thumbnail, Completion completion);
    void updateUserPublicDetails(MyTD_User_Public_Details& details, Completion completion);
    // Whole-row writes: stored, written to the cloud in update mode, presence refreshed. A conversation
    // row goes to the cloud in one compare-and-set step that never moves the cloud's read mark back.
    // The joining time is never the caller's: these writes leave the cloud's as it is.
    void updateUserPrivateConversation(const MyTD_User_Private_Conversation& conversation, Completion completion);
    // The same write on joining: the joining time becomes the cloud's time of the write, and once written
    // the row is read back and stored before the completion runs, so whatever starts from the joining
    // time on this phone starts from the cloud's.
    void joinUserPrivateConversation(const MyTD_User_Private_Conversation& conversation, Completion completion);
    void updateUserPrivatePost(const MyTD_User_Private_Post& post, Completion completion);
    // Language and push token set on details, stored, written to the cloud, presence refreshed.
    void updateUserPrivateDetails(MyTD_User_Private_Details details, Completion completion);
    // Only refreshes presence, then completes with none.
    void updateUserPublicStatus(const MyTD_User_Public_Status& status, Completion completion);

    // The notification switch of a conversation the user has a row for; nothing without a row.
    void disableNotificationForConversation(const std::string& conversationId);
    void enableNotificationForConversation(const std::string& conversationId);
    // Moves the read watermark of the message's conversation to the message, never backwards (also in
    // the cloud: two Devices end at the newer one).
    void updateLastMessageRead(const MyTD_Message& message);
    // The stored public status with the server time as last-online time.
    void setOnlineNow();

    // Post flags: each sends only its own key (with the row's id and update time), so one flag never
    // reverts another, nor one set on another Device.
    void setLikeToPost(const std::string& postId, Completion completion);
    void setUnlikeToPost(const std::string& postId, Completion completion);
    void setFavoriteToPost(const std::string& postId, Completion completion);
    void setUnfavoriteToPost(const std::string& postId, Completion completion);
    void setVisualizedPost(const std::string& postId, Completion completion);
    void setPreviewVisualizedPost(const std::string& postId, Completion completion);

private:
    // Sets key to value on the stored post row (made when missing) under the lock; unless skipWhenSet and
    // the value is already there, writes only that key to the cloud.
    void setPostFlag(const std::string& postId, const std::string& key, const std::string& value,
                     bool skipWhenSet, Completion completion);
    void setNotifications(const std::string& conversationId, const std::string& value);
    void writeUserPrivateConversation(const MyTD_User_Private_Conversation& conversation, bool joining,
                                      Completion completion);
    bool hasRole(const char* constantId);

    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_User_Logged_Manager._synchObject"};
};

}  // namespace tandivo
