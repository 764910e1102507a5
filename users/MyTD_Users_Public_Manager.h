#pragma once
// Other members' profiles as the screens show them: answered from the local store first, read from the
// cloud when the store has none, and then kept live by the member's public listeners. Also where the users'
// cloud manager stores other members' public parts, where every member's avatar (the logged user's too)
// gets its media-cache record, and where the member search starts. Holds nothing of its own. Held by the
// data manager (MyTandivo dataManager usersPublicManager); any thread may call it.
#include <string>
#include <vector>

#include "users/MyTD_User_Public.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo {

class MyTD_Users_Public_Manager {
public:
    using PublicCompletion = MyTD_Users_NetworkManager::PublicCompletion;
    using SearchCompletion = MyTD_Users_NetworkManager::SearchCompletion;

    MyTD_Users_Public_Manager() = default;
    MyTD_Users_Public_Manager(const MyTD_Users_Public_Manager&) = delete;
    MyTD_Users_Public_Manager& operator=(const MyTD_Users_Public_Manager&) = delete;

    // A stored profile: the completion runs at once, on the calling thread. Otherwise the member's public
    // node is read (and stored) and the completion runs on the background global queue: the record, or
    // the generic error (code 0) when the node does not exist or the read failed. Then the member's
    // public listeners are attached, also for a node that does not exist yet (so it arrives by itself
    // once made), but not after a failed read. The completion may be empty.
    void getUserPublic(const std::string& userId, PublicCompletion completion);
    // Attaches the member's public status, counters and details listeners unless they are attached.
    void synchUserPublic(const std::string& userId);

    // Stores a member's part in the public users table; the details also refresh the avatar's record.
    void saveUserPublicDetails(const MyTD_User_Public_Details& details, const std::string& userId);
    void saveUserPublicStatus(const MyTD_User_Public_Status& status, const std::string& userId);
    void saveUserPublicCounters(const MyTD_User_Public_Counters& counters, const std::string& userId);
    // The member's avatar record in the media cache follows the details: a changed picture or thumbnail
    // address marks that cached file not valid (fetched again on demand), the same address keeps it; a
    // new record starts with both not valid. Nothing is downloaded here.
    void checkMedia(const MyTD_User_Public_Details& details, const std::string& userId);

    // The stored members whose last name, first name, city or specialization contains the keyword, at
    // once on the calling thread when there is any, then each answer of the cloud search (up to four, on
    // the main queue): ids, or error 99 for a query that found no copy. The same id may come several times.
    void getUsersWithKeyword(const std::string& keyword, SearchCompletion completion);
    // Every available stored member but the logged user, by last name from Z to A.
    std::vector<MyTD_User_Public> getAllUsersOnDBExceptMyUser();
};

}  // namespace tandivo
