/*
 * Reads and changes the records of the member who is logged in, through the public and private
 * tables. A record is stored before it is written to the cloud. Where a row is read, altered and
 * put back, _synchObject covers those steps and is released before the cloud write starts. The
 * users network manager may be absent: the local change then stays, and a completion, where there
 * is one, gets an error. Conversation writes that carry the read mark go through
 * writeConversationRow, which compares marks at the server; the others are plain updates of chosen
 * keys.
 */
#include "users/MyTD_User_Logged_Manager.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Message.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_Users_NetworkManager.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_Manager.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo {
namespace {

using Lock = std::lock_guard<platform::RankedMutex>;
using platform::cloud::DatabaseReference;

constexpr MyTD_MethodLog log{"MyTD_User_Logged_Manager:"};

// The tables are asked for at each use and must exist by then, as the pointers are dereferenced at
// once.
MyTD_Users_Public_DBManager& publicTable() { return *MyTandivo::dbManager().usersPublicDBManager(); }
MyTD_Users_Private_DBManager& privateTable() { return *MyTandivo::dbManager().usersPrivateDBManager(); }

// May be none, so callers keep the pointer in a local, test it and hold it for the length of their
// call.
std::shared_ptr<MyTD_Users_NetworkManager> users() { return MyTandivo::networkManager().usersNetworkManager(); }

// Writes values below the reference (or answers its id's error); the completion (may be empty) gets the
// answer's error.
void send(const MyTD_Users_NetworkManager::Reference& ref, nlohmann::json values,
          const MyTD_User_Logged_Manager::Completion& completion) {
    // Nothing is written through an unusable reference. value_or covers one that came without an
    // error of its own, so the completion cannot take this for success.
    if (!ref.ok() || !ref.value) {
        if (completion) completion(ref.error.value_or(MyTD_Utils::createGenericErrorWithCode(0)));
        return;
    }
    MyTandivo::networkManager().updateChildValuesOnRef(
        *ref.value,
        std::move(values), [completion](const std::optional<platform::Error>& error, const DatabaseReference&) {
            if (completion) completion(error);
        });
}

// Only the named keys of a row's update-mode dictionary: a write of one field never reverts another.
template <class Row>
nlohmann::json onlyKeys(const Row& row, std::initializer_list<const char*> keys) {
    const nlohmann::json all = row.getDictionary(DATA_FOR_SERVER_UPDATE);
    nlohmann::json picked = nlohmann::json::object();
    for (const char* key : keys) {
        // all is const, and operator[] on a const json is undefined for a missing key, so the test
        // comes first. A key the row does not give is left out of the write, not sent as null.
        if (all.contains(key)) picked[key] = all[key];
    }
    return picked;
}

// Sets one text field of a row by its dictionary key.
template <class Row>
void setField(Row& row, const std::string& key, const std::string& value) {
    // The field is chosen at run time, hence the way through the dictionary: for key "like" and
    // value "YES" that one entry is replaced, and the row is filled again from the whole
    // dictionary, which carries the other fields along.
    nlohmann::json dictionary = row.getDictionary(DATA_FOR_DATABASE);
    dictionary[key] = value;
    row.setFromDictionary(dictionary);
}

// Runs the completion at once on the calling thread, so it must be called with no lock held.
void fail(const MyTD_User_Logged_Manager::Completion& completion) {
    if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
}

// The stored watermark wins over an older one arriving in row.
void keepNewestWatermark(MyTD_User_Private_Conversation& row, const std::string& userId) {
    // The caller holds _synchObject from before this read until its own insert; otherwise a newer
    // mark stored in between would be overwritten.
    const auto stored = privateTable().getUserPrivateConversationById(userId, row.conversationId);
    // Id and time move together, as they name one message. Stored 200 against an incoming 150 puts
    // both stored values into row; with equal times, or no stored row, the incoming mark stays.
    if (stored && stored->last_message_read_timestamp > row.last_message_read_timestamp) {
        row.last_message_readId = stored->last_message_readId;
        row.last_message_read_timestamp = stored->last_message_read_timestamp;
    }
}

// Writes values into the conversation row at ref as one compare-and-set step at the server, so that the
// read mark never goes back there, whichever Device writes last: a cloud mark newer than the one in
// values stays. With onlyTheMark such a write is dropped whole; otherwise the other keys still go in.
// The completion (may be empty) gets the write's error.
void writeConversationRow(const MyTD_Users_NetworkManager::Reference& ref, nlohmann::json values, bool onlyTheMark,
                          const MyTD_User_Logged_Manager::Completion& completion) {
    if (!ref.ok() || !ref.value) {
        if (completion) completion(ref.error.value_or(MyTD_Utils::createGenericErrorWithCode(0)));
        return;
    }
    const auto mark = values.find("last_message_read_timestamp");
    // Taken here because values is moved into the handler below. Without a numeric mark it is 0,
    // so a cloud mark above 0 counts as newer and is left alone.
    const int64_t readTime = mark != values.end() && mark->is_number() ? mark->get<int64_t>() : 0;
    ref.value->runTransaction(
        [values = std::move(values), readTime, onlyTheMark](const nlohmann::json& current) -> std::optional<nlohmann::json> {
            // Where the cloud holds no row yet, the merge starts from an empty object; there is no
            // stored mark to compare, so the incoming keys all go in.
            nlohmann::json next = current.is_object() ? current : nlohmann::json::object();
            const auto stored = next.find("last_message_read_timestamp");
            const bool cloudNewer = stored != next.end() && stored->is_number() && stored->get<int64_t>() > readTime;
            // With 200 in the cloud and 150 incoming, a mark-only write returns none here and
            // changes nothing. A whole row goes on without its two mark keys. Equal marks are not
            // newer, so the incoming one is written.
            if (cloudNewer && onlyTheMark) return std::nullopt;
            // The captured values are const and must be the same should the handler run again, so
            // keys are removed from a copy.
            nlohmann::json incoming = values;
            if (cloudNewer) {
                incoming.erase("last_message_read_timestamp");
                incoming.erase("last_message_readId");
            }
            // Replaces the top-level keys named in incoming and keeps the others the cloud has.
            next.update(incoming);
            return next;
        },
        [completion](const platform::OptionalError& error, bool, const platform::cloud::DataSnapshot&) {
            if (completion) completion(error);
        });
}

// The completion of a joining write: the row as the cloud holds it (its joining time the cloud's) stored
// first, read back from the cloud, which the listeners may not have delivered yet. A failed read leaves
// the row to the listeners.
MyTD_User_Logged_Manager::Completion storeRowBack(const MyTD_Users_NetworkManager::Reference& ref,
                                                  MyTD_User_Logged_Manager::Completion completion) {
    // ref is copied in, as it must outlast the call that starts the write. Its value is used below
    // without a test: writeConversationRow, given the same ref, answers an unusable one with an
    // error, which ends here first.
    return [ref, completion = std::move(completion)](const std::optional<platform::Error>& error) {
        if (error) {
            if (completion) completion(error);
            return;
        }
        MyTandivo::networkManager().readValueOnce(
            *ref.value, "MyTD_User_Logged_Manager:joinUserPrivateConversation",
            [completion](const std::optional<platform::cloud::DataSnapshot>& snapshot,
                         const std::optional<platform::Error>& readError) {
                if (!readError && snapshot->exists()) {
                    MyTD_User_Private_Conversation row;
                    row.setFromDictionary(snapshot->value());
                    // Saved through the manager, which takes the lock and keeps a newer local read
                    // mark. A row without an id has nothing to be stored under and is skipped.
                    if (!row.conversationId.empty()) loggedManager().saveUserPrivateConversation(row);
                }
                // None even when reading back failed: the write itself succeeded, and that is what
                // the caller asked for.
                if (completion) completion(std::nullopt);
            });
    };
}

// What the profile save tells its caller: the account's e-mail and the user id where the given record has
// none.
void completeCallersDetails(MyTD_User_Public_Details& details, const std::string& userId) {
    // Fills in empty fields only; an e-mail given by the caller stays.
    if (MyTD_Utils::isStringEmptyOrNull(details.email)) details.email = MyTandivo::loginManager().getUserLoggedEmail();
    if (details.userId.empty()) details.userId = userId;
}

}  // namespace

// First local records ------------------------------------------------------------------------------------

void MyTD_User_Logged_Manager::initialize() {
    log("initialize");
    const auto userId = loggedUserId();
    if (!userId) return;
    // Held over each test and its insert, so two calls cannot both find a row missing. The public
    // and the private row are tested apart: a user who lacks one gets just that one, and a later
    // log-in resets nothing already stored.
    const Lock lock(_synchObject);
    if (!publicTable().getDBUserById(*userId)) {
        MyTD_User_Public record;
        MyTD_User_Public_Details& details = record.details;
        details.userId = *userId;
        details.email = MyTandivo::loginManager().getUserLoggedEmail();
        // Without a log-in record the row is still stored, with the id and e-mail alone filled in.
        if (const auto login = MyTandivo::loginManager().loginUser()) {
            // The log-in record keeps the names as typed; the profile holds them as they read, so that the
            // name is claimed, and spoken in notices, in the one form that reads as it.
            details.firstname = MyTD_Utils::foldSpaces(login->getName(*userId));
            details.lastname = MyTD_Utils::foldSpaces(login->getSurname(*userId));
            details.city = login->getCity(*userId);
            details.affiliation = login->getAffiliation(*userId);
            details.specialization = login->getSpecialization(*userId);
        }
        publicTable().insertUpdateUserPublic(*userId, record.getDictionary(DATA_FOR_DATABASE));
    }
    if (!privateTable().getDBUser(*userId)) {
        MyTD_User_Private record;
        record.details.language = MyTD_Utils::getDefaultLanguage();
        privateTable().insertUpdateUserPrivate(*userId, record.getDictionary(DATA_FOR_DATABASE));
        // The posts and the conversations each start with one row under the same fixed id, so
        // neither is without a row for a new user.
        MyTD_User_Private_Posts posts;
        posts.elements.push_back(MyTD_User_Private_Post{.postId = kUserPrivateInitializationRowId, .status = "NONE"});
        privateTable().insertUpdateUserPrivatePosts(*userId, posts);
        MyTD_User_Private_Conversations conversations;
        MyTD_User_Private_Conversation sentinel;
        sentinel.conversationId = kUserPrivateInitializationRowId;
        sentinel.status = "DELETED";
        conversations.elements.push_back(sentinel);
        privateTable().insertUpdateUserPrivateConversations(*userId, conversations);
    }
}

// Reads -----------------------------------------------------------------------------------------------------

MyTD_User MyTD_User_Logged_Manager::getUserLogged() { return getUserNewInstance(); }

// A new MyTD_User holds both parts with default values; the assignments replace them, so a part
// that is not stored becomes none. userId is left none. The parts are read one after the other
// without the lock, so a change between the reads may show in one of them only.
MyTD_User MyTD_User_Logged_Manager::getUserNewInstance() {
    log("getUserNewInstance");
    MyTD_User user;
    user.userPublic = getUserLoggedPublic();
    user.userPrivate = getUserLoggedPrivate();
    return user;
}

// None means either that nobody is logged in or that no public row is stored; the caller cannot
// tell which.
std::optional<MyTD_User_Public> MyTD_User_Logged_Manager::getUserLoggedPublic() {
    log("getUserLoggedPublic");
    const auto userId = loggedUserId();
    return userId ? publicTable().getUserPublicById(*userId) : std::nullopt;
}

// Loads the whole public record and returns a copy of one part, as do the two getters that follow.
std::optional<MyTD_User_Public_Status> MyTD_User_Logged_Manager::getUserLoggedPublicStatus() {
    if (auto userPublic = getUserLoggedPublic()) return userPublic->status;
    return std::nullopt;
}

std::optional<MyTD_User_Public_Details> MyTD_User_Logged_Manager::getUserLoggedPublicDetails() {
    if (auto userPublic = getUserLoggedPublic()) return userPublic->details;
    return std::nullopt;
}

std::optional<MyTD_User_Public_Counters> MyTD_User_Logged_Manager::getUserLoggedPublicCounters() {
    if (auto userPublic = getUserLoggedPublic()) return userPublic->counters;
    return std::nullopt;
}

std::optional<MyTD_User_Private> MyTD_User_Logged_Manager::getUserLoggedPrivate() {
    log("getUserLoggedPrivate");
    const auto userId = loggedUserId();
    if (!userId) return std::nullopt;
    // This row decides: without it the result is none, even if conversations or posts are stored.
    // Those two are read separately and attached to it.
    auto userPrivate = privateTable().getUserPrivateById(*userId);
    if (!userPrivate) return std::nullopt;
    userPrivate->conversations = privateTable().getUserPrivateConversationsById(*userId);
    userPrivate->posts = privateTable().getUserPrivatePostsById(*userId);
    return userPrivate;
}

// Reads the private row alone; going through getUserLoggedPrivate would also load the
// conversations and posts for nothing.
std::optional<MyTD_User_Private_Details> MyTD_User_Logged_Manager::getUserLoggedPrivateDetails() {
    const auto userId = loggedUserId();
    if (!userId) return std::nullopt;
    if (auto userPrivate = privateTable().getUserPrivateById(*userId)) return userPrivate->details;
    return std::nullopt;
}

std::optional<MyTD_User_Private_Counters> MyTD_User_Logged_Manager::getUserLoggedPrivateCounters() {
    const auto userId = loggedUserId();
    if (!userId) return std::nullopt;
    if (auto userPrivate = privateTable().getUserPrivateById(*userId)) return userPrivate->counters;
    return std::nullopt;
}

MyTD_User_Private_Conversations MyTD_User_Logged_Manager::getUserLoggedPrivateConversations() {
    const auto userId = loggedUserId();
    return userId ? privateTable().getUserPrivateConversationsById(*userId) : MyTD_User_Private_Conversations{};
}

std::optional<MyTD_User_Private_Conversation> MyTD_User_Logged_Manager::getUserLoggedPrivateConversation(
    const std::string& conversationId) {
    const auto userId = loggedUserId();
    return userId ? privateTable().getUserPrivateConversationById(*userId, conversationId) : std::nullopt;
}

MyTD_User_Private_Posts MyTD_User_Logged_Manager::getUserLoggedPrivatePosts() {
    const auto userId = loggedUserId();
    return userId ? privateTable().getUserPrivatePostsById(*userId) : MyTD_User_Private_Posts{};
}

std::optional<MyTD_User_Private_Post> MyTD_User_Logged_Manager::getUserLoggedPrivatePost(const std::string& postId) {
    const auto userId = loggedUserId();
    return userId ? privateTable().getUserPrivatePostById(*userId, postId) : std::nullopt;
}

// Roles -----------------------------------------------------------------------------------------------------

bool MyTD_User_Logged_Manager::isAdmin() { return hasRole("ADMIN_EMAILS"); }
bool MyTD_User_Logged_Manager::isSponsor() { return hasRole("SPONSOR_EMAILS"); }

// Answers false whenever something needed is absent: the constants manager, the constant, its
// value or the e-mail.
bool MyTD_User_Logged_Manager::hasRole(const char* constantId) {
    const auto constants = MyTandivo::dataManager().constantsManager();
    const auto constant = constants ? constants->getConstant(constantId) : std::nullopt;
    if (!constant || MyTD_Utils::isStringEmptyOrNull(constant->details.value)) return false;
    const std::string email = MyTandivo::loginManager().getUserLoggedEmail();
    if (email.empty()) return false;
    const std::string& list = constant->details.value;
    // For the list "A,B", of size 3, the first pass ends at 1 and tests "A"; the second starts at
    // 2, finds no comma, so min turns npos into 3, and tests "B"; start becomes 4 and the loop
    // ends. After a trailing comma start equals the size, which substr allows, and the empty part
    // is skipped. Spaces count: "A, B" gives " B", which does not equal "B".
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string part = list.substr(start, end - start);
        if (!MyTD_Utils::isStringEmptyOrNull(part) && part == email) return true;
        start = end + 1;
    }
    return false;
}

// Local saves -----------------------------------------------------------------------------------------------

void MyTD_User_Logged_Manager::saveUserPublicDetails(const MyTD_User_Public_Details& details) {
    // Takes no lock, since updateUserPublicDetails calls it with _synchObject held.
    log("saveUserPublicDetails");
    const auto userId = loggedUserId();
    if (!userId) return;
    publicTable().insertUpdateUserPublicDetails(details, *userId);
    // The member's own avatar record: made on a Device that has none, marked stale when another Device
    // changed the picture.
    if (auto users = MyTandivo::dataManager().usersPublicManager()) users->checkMedia(details, *userId);
}

void MyTD_User_Logged_Manager::saveUserPublicStatus(const MyTD_User_Public_Status& status) {
    log("saveUserPublicStatus");
    if (const auto userId = loggedUserId()) publicTable().insertUpdateUserPublicStatus(status, *userId);
}

void MyTD_User_Logged_Manager::saveUserPublicCounters(const MyTD_User_Public_Counters& counters) {
    log("saveUserPublicCounters");
    if (const auto userId = loggedUserId()) publicTable().insertUpdateUserPublicCounters(counters, *userId);
}

void MyTD_User_Logged_Manager::saveUserPrivateDetails(const MyTD_User_Private_Details& details) {
    log("saveUserPrivateDetails");
    if (const auto userId = loggedUserId()) {
        privateTable().insertUpdateUserPrivateDetails(*userId, details.getDictionary(DATA_FOR_DATABASE));
    }
}

void MyTD_User_Logged_Manager::saveUserPrivateCounters(const MyTD_User_Private_Counters& counters) {
    log("saveUserPrivateCounters");
    if (const auto userId = loggedUserId()) {
        privateTable().insertUpdateUserPrivateCounters(*userId, counters.getDictionary(DATA_FOR_DATABASE));
    }
}

void MyTD_User_Logged_Manager::saveUserPrivateConversations(const MyTD_User_Private_Conversations& conversations) {
    log("saveUserPrivateConversations");
    const auto userId = loggedUserId();
    if (!userId) return;
    const Lock lock(_synchObject);
    // Each row is copied, because keepNewestWatermark changes it and the caller's collection is
    // const. One lock covers the batch, so no mark moves between a row's check and its insert.
    // Stored rows the batch does not name are not touched by this loop.
    for (MyTD_User_Private_Conversation row : conversations.elements) {
        keepNewestWatermark(row, *userId);
        privateTable().insertUpdateUserPrivateConversation(*userId, row);
    }
}

// Takes _synchObject itself, so callers must not hold it.
void MyTD_User_Logged_Manager::saveUserPrivateConversation(const MyTD_User_Private_Conversation& conversation) {
    log("saveUserPrivateConversation");
    const auto userId = loggedUserId();
    if (!userId) return;
    const Lock lock(_synchObject);
    MyTD_User_Private_Conversation row = conversation;
    keepNewestWatermark(row, *userId);
    privateTable().insertUpdateUserPrivateConversation(*userId, row);
}

void MyTD_User_Logged_Manager::saveUserPrivatePosts(const MyTD_User_Private_Posts& posts) {
    log("saveUserPrivatePosts");
    const auto userId = loggedUserId();
    if (!userId) return;
    const Lock lock(_synchObject);  // not between a flag's read and its write
    privateTable().insertUpdateUserPrivatePosts(*userId, posts);
}

void MyTD_User_Logged_Manager::saveUserPrivatePost(const MyTD_User_Private_Post& post) {
    log("saveUserPrivatePost");
    const auto userId = loggedUserId();
    if (!userId) return;
    const Lock lock(_synchObject);  // not between a flag's read and its write
    privateTable().insertUpdateUserPrivatePost(*userId, post);
}

// Writes ------------------------------------------------------------------------------------------------------

void MyTD_User_Logged_Manager::updateUserPublicDetails(MyTD_User_Public_Details& details,
                                                       std::optional<platform::Bytes> image,
                                                       std::optional<platform::Bytes> thumbnail, Completion completion) {
    log("updateUserPublicDetails");
    const auto userId = loggedUserId();
    // One picture without the other is not uploaded; the save goes on through the shorter
    // overload, which also reports the failure when nobody is logged in.
    if (!image || !thumbnail || !userId) return updateUserPublicDetails(details, std::move(completion));
    // The merge after the upload takes the record as given, not the account's e-mail filled in here.
    MyTD_User_Public_Details given = details;
    completeCallersDetails(details, *userId);
    // The callback keeps this, its own copy of the record and the completion, so the manager must
    // outlive the upload, while the caller's details need not.
    MyTandivo::dataManager().uploadSaveNewMedia(
        MyTD_Media_Manager::getUser_MediaId(*userId), "IMAGE", std::move(*image), std::move(*thumbnail),
        MyTD_Media_Manager::getUser_MediaPath_Image(*userId), MyTD_Media_Manager::getUser_MediaPath_Thumbnail(*userId),
        [this, given = std::move(given), completion = std::move(completion)](
            const std::optional<std::string>& imageUrl, const std::optional<std::string>& thumbnailUrl,
            const std::optional<platform::Error>& uploadError) mutable {
            // An address the upload did not bring becomes empty, and the merge skips empty fields,
            // so the stored one stays.
            given.image_url = imageUrl.value_or("");
            given.thumbnail_url = thumbnailUrl.value_or("");
            // The text fields are saved either way; a failed upload is what the member must hear about.
            updateUserPublicDetails(given, [uploadError, completion](const std::optional<platform::Error>& error) {
                // When both the upload and the save fail, the upload's error is the one reported.
                if (completion) completion(uploadError ? uploadError : error);
            });
        });
}

void MyTD_User_Logged_Manager::updateUserPublicDetails(MyTD_User_Public_Details& details, Completion completion) {
    log("updateUserPublicDetails");
    const auto userId = loggedUserId();
    if (!userId) return fail(completion);
    MyTD_User_Public_Details stored;
    {
        // Read, merge and save are one step under the lock, so that two saves at the same time
        // cannot drop each other's fields.
        const Lock lock(_synchObject);
        stored = getUserLoggedPublicDetails().value_or(MyTD_User_Public_Details{});
        if (stored.userId.empty()) stored.userId = *userId;
        for (auto field : {&MyTD_User_Public_Details::firstname, &MyTD_User_Public_Details::lastname,
                           &MyTD_User_Public_Details::nickname, &MyTD_User_Public_Details::email,
                           &MyTD_User_Public_Details::details, &MyTD_User_Public_Details::specialization,
                           &MyTD_User_Public_Details::affiliation, &MyTD_User_Public_Details::city,
                           &MyTD_User_Public_Details::image_url, &MyTD_User_Public_Details::thumbnail_url}) {
            // An empty field means not given. With first name Ann and city Rome stored, a record
            // holding just the city Oslo gives Ann and Oslo. A field can therefore be replaced
            // here but not cleared.
            if (!MyTD_Utils::isStringEmptyOrNull(details.*field)) stored.*field = details.*field;
        }
        // Folded after the merge, so that names stored earlier in another form are folded too.
        stored.firstname = MyTD_Utils::foldSpaces(stored.firstname);
        stored.lastname = MyTD_Utils::foldSpaces(stored.lastname);
        saveUserPublicDetails(stored);
    }
    // Before the cloud write starts, because the completion may run at once on this thread and the
    // caller's record must be filled in by then.
    completeCallersDetails(details, *userId);
    // This call is handed no record, so the merged details have to be in the store before it. If
    // it cannot be made, the stored change stays and the completion alone tells of the failure.
    if (auto manager = users()) manager->updateMyUserPublicDetailsWithCompletion(completion);
    else fail(completion);
    setOnlineNow();
}

void MyTD_User_Logged_Manager::updateUserPrivateConversation(const MyTD_User_Private_Conversation& conversation,
                                                             Completion completion) {
    log("updateUserPrivateConversation");
    writeUserPrivateConversation(conversation, false, std::move(completion));
}

void MyTD_User_Logged_Manager::joinUserPrivateConversation(const MyTD_User_Private_Conversation& conversation,
                                                           Completion completion) {
    log("joinUserPrivateConversation");
    writeUserPrivateConversation(conversation, true, std::move(completion));
}

void MyTD_User_Logged_Manager::writeUserPrivateConversation(const MyTD_User_Private_Conversation& conversation,
                                                            bool joining, Completion completion) {
    const auto userId = loggedUserId();
    if (!userId || conversation.conversationId.empty()) return fail(completion);
    // Stored before the connection is looked at, so the change is kept on this device even when
    // the cloud write fails. The save takes the lock and releases it before returning.
    saveUserPrivateConversation(conversation);
    // Not the caller's whole row: its read mark may be older than one another Device already wrote.
    const auto manager = users();
    // Without a connection the failure is reported at once and no compare-and-set step is started,
    // as that step needs the server's current row.
    if (!manager || !MyTandivo::networkManager().isConnected()) {
        fail(completion);
    } else {
        const auto ref = manager->getUserPrivateConversationPath(*userId, conversation.conversationId);
        nlohmann::json values = conversation.getDictionary(DATA_FOR_SERVER_UPDATE);
        // The member's phones start the conversation's messages at the joining time, so it is the cloud's
        // own, set by joining alone: a phone's clock ahead would have them skip what was sent meanwhile.
        if (joining) {
            // The server puts its own time in place of this value. The device does not learn that
            // time from the write, which is why storeRowBack reads the row again.
            values["timestamp_joined"] = serverTimestampPlaceholder();
        } else {
            // With the key gone, the merge in writeConversationRow leaves the cloud's joining time
            // in place.
            values.erase("timestamp_joined");
        }
        // false lets the other keys in even when the cloud's mark is newer. On joining, the
        // caller's completion waits for the row to be read back; otherwise it gets the write's own
        // answer.
        writeConversationRow(ref, std::move(values), false, joining ? storeRowBack(ref, completion) : completion);
    }
    setOnlineNow();
}

void MyTD_User_Logged_Manager::updateUserPrivatePost(const MyTD_User_Private_Post& post, Completion completion) {
    log("updateUserPrivatePost");
    const auto userId = loggedUserId();
    if (!userId || post.postId.empty()) return fail(completion);
    // The whole row is stored and handed on, unlike in the flag setters, so an old copy passed in
    // brings its old flags with it. Callers should start from the stored row.
    saveUserPrivatePost(post);
    if (auto manager = users()) manager->updateMyUserPrivatePost(post, completion);
    else fail(completion);
    setOnlineNow();
}

void MyTD_User_Logged_Manager::updateUserPrivateDetails(MyTD_User_Private_Details details, Completion completion) {
    log("updateUserPrivateDetails");
    const auto userId = loggedUserId();
    if (!userId) return fail(completion);
    // Whatever the caller put in these two fields is replaced, and before the save, so that the
    // store holds the current values when the cloud write starts. details is this method's own
    // copy; the caller's record does not change.
    details.language = MyTD_Utils::getDefaultLanguage();
    details.push_token = MyTandivo::pushManager().getPushToken();
    saveUserPrivateDetails(details);
    if (auto manager = users()) manager->updateMyUserPrivateDetailsWithCompletion(completion);
    else fail(completion);
    setOnlineNow();
}

void MyTD_User_Logged_Manager::updateUserPublicStatus(const MyTD_User_Public_Status& /*status*/, Completion completion) {
    log("updateUserPublicStatus");
    // The given status is not read. The completion gets none at once and says nothing about
    // whether the presence reached the cloud.
    setOnlineNow();
    if (completion) completion(std::nullopt);
}

void MyTD_User_Logged_Manager::setOnlineNow() {
    log("setOnlineNow");
    // Takes no lock and reports nothing back; without a network manager it does nothing.
    if (auto manager = users()) manager->setOnline();
}

// Conversation state ------------------------------------------------------------------------------------------

void MyTD_User_Logged_Manager::disableNotificationForConversation(const std::string& conversationId) {
    log("disableNotificationForConversation");
    setNotifications(conversationId, "DISABLED");
}

void MyTD_User_Logged_Manager::enableNotificationForConversation(const std::string& conversationId) {
    log("enableNotificationForConversation");
    setNotifications(conversationId, "ENABLED");
}

void MyTD_User_Logged_Manager::setNotifications(const std::string& conversationId, const std::string& value) {
    const auto userId = loggedUserId();
    if (!userId) return;
    // Declared outside the block, because the cloud write uses the row after the lock is released.
    MyTD_User_Private_Conversation row;
    {
        const Lock lock(_synchObject);
        auto stored = privateTable().getUserPrivateConversationById(*userId, conversationId);
        if (!stored) return;  // no row: nothing to switch, no cloud path to write
        row = std::move(*stored);
        row.status_notifications = value;
        privateTable().insertUpdateUserPrivateConversation(*userId, row);
    }
    if (auto manager = users()) {
        // A plain update is enough, since these keys leave the read mark out. No completion is
        // given, so a failed write goes unreported and the local switch stays.
        send(manager->getUserPrivateConversationPath(*userId, conversationId),
             onlyKeys(row, {"conversationId", "status_notifications", "timestamp_update"}), nullptr);
    }
    setOnlineNow();
    // Reached without a network manager too, so that pushes follow the stored switch. A value
    // other than "ENABLED" disables them.
    auto& conversations = *MyTandivo::dataManager().conversationsManager();
    if (value == "ENABLED") conversations.enablePushForConversation(conversationId);
    else conversations.disablePushForConversation(conversationId);
}

void MyTD_User_Logged_Manager::updateLastMessageRead(const MyTD_Message& message) {
    log("updateLastMessageRead");
    const auto userId = loggedUserId();
    const std::string& conversationId = message.details.conversationId;
    // The watermark is the message's creation time, not the moment of reading, so marks set on
    // different devices can be compared.
    const int64_t readTime = message.details.timestamp_creation;
    if (!userId || conversationId.empty()) return;
    MyTD_User_Private_Conversation row;
    {
        const Lock lock(_synchObject);
        auto stored = privateTable().getUserPrivateConversationById(*userId, conversationId);
        // With 200 stored, a message of 150 ends here, with no cloud write and no presence
        // refresh. One of exactly 200 goes on and may replace the id, the same rule as in
        // keepNewestWatermark.
        if (!stored || stored->last_message_read_timestamp > readTime) return;
        row = std::move(*stored);
        row.last_message_readId = message.details.messageId;
        row.last_message_read_timestamp = readTime;
        privateTable().insertUpdateUserPrivateConversation(*userId, row);
    }
    const nlohmann::json changed =
        onlyKeys(row, {"conversationId", "last_message_readId", "last_message_read_timestamp", "timestamp_update"});
    if (const auto manager = users()) {
        // true, because the check above knows only this device's mark. If it moves here from 100
        // to 150 while another device has brought the cloud to 200, the write is dropped and the
        // cloud stays at 200.
        writeConversationRow(manager->getUserPrivateConversationPath(*userId, conversationId), changed, true, nullptr);
    }
    setOnlineNow();
}

// Post flags ----------------------------------------------------------------------------------------------------

void MyTD_User_Logged_Manager::setLikeToPost(const std::string& postId, Completion completion) {
    log("setLikeToPost");
    // false for skipWhenSet: the like and favorite setters write again even when the stored row
    // already holds the value.
    setPostFlag(postId, "like", "YES", false, std::move(completion));
}
void MyTD_User_Logged_Manager::setUnlikeToPost(const std::string& postId, Completion completion) {
    log("setUnlikeToPost");
    setPostFlag(postId, "like", "NO", false, std::move(completion));
}
void MyTD_User_Logged_Manager::setFavoriteToPost(const std::string& postId, Completion completion) {
    log("setFavoriteToPost");
    // The favorite mark lives in the row's status field, so it replaces whatever status was stored
    // there.
    setPostFlag(postId, "status", "FAVORITE", false, std::move(completion));
}
void MyTD_User_Logged_Manager::setUnfavoriteToPost(const std::string& postId, Completion completion) {
    log("setUnfavoriteToPost");
    setPostFlag(postId, "status", "NONE", false, std::move(completion));
}
void MyTD_User_Logged_Manager::setVisualizedPost(const std::string& postId, Completion completion) {
    log("setVisualizedPost");
    // true makes a repeated call cheap: once "YES" is stored, it ends without a cloud write.
    setPostFlag(postId, "visualized", "YES", true, std::move(completion));
}
void MyTD_User_Logged_Manager::setPreviewVisualizedPost(const std::string& postId, Completion completion) {
    log("setPreviewVisualizedPost");
    setPostFlag(postId, "preview_visualized", "YES", true, std::move(completion));
}

void MyTD_User_Logged_Manager::setPostFlag(const std::string& postId, const std::string& key, const std::string& value,
                                           bool skipWhenSet, Completion completion) {
    const auto userId = loggedUserId();
    if (!userId || postId.empty()) return fail(completion);
    MyTD_User_Private_Post row;
    bool alreadySet = false;
    {
        const Lock lock(_synchObject);
        const auto stored = privateTable().getUserPrivatePostById(*userId, postId);
        // A post without a stored row starts from a default one holding just its id, so the first
        // flag creates the row.
        if (stored) row = *stored;
        else row.postId = postId;
        // stored is part of the test so that a missing row is written whatever its defaults are.
        // value gives "" when the dictionary lacks the key.
        alreadySet = skipWhenSet && stored && row.getDictionary(DATA_FOR_DATABASE).value(key, "") == value;
        if (!alreadySet) {
            // Two flags set at the same time follow one another here; without the lock the second
            // could put back a row read before the first was stored.
            setField(row, key, value);
            privateTable().insertUpdateUserPrivatePost(*userId, row);
        }
    }
    // Tested after the block, so that the completion runs without the lock. It gets none, as the
    // wanted value is already there.
    if (alreadySet) {
        if (completion) completion(std::nullopt);
        return;
    }
    const auto manager = users();
    // The flag stays in the local row although the completion gets an error.
    if (!manager) return fail(completion);
    // For a like the keys are postId, like and timestamp_update, so a favorite set on another
    // device is not overwritten. The pointer from key.c_str() is needed only until onlyKeys
    // returns.
    send(manager->getUserPrivatePostPath(*userId, postId), onlyKeys(row, {"postId", key.c_str(), "timestamp_update"}),
         completion);
    setOnlineNow();
}

}  // namespace tandivo
