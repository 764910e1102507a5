#pragma once
// The tables of the application's object store, each as growing with the member's history or as not with why:
// the plans test lets only the first be walked by nothing, and the cost table's index test asks a road slowed
// by each index of the first only (an index of a table that keeps its size whatever the history cannot make a
// road cost more for it).
#include <map>
#include <string>
#include <vector>

namespace tandivo::test {

inline const std::vector<std::string> kApplicationGrowingTables = {
    "DB_Messages", "DB_Conversations", "DB_Posts", "DB_Media", "DB_Invitations", "DB_Users_Private_Conversations",
    "DB_Users_Private_Posts"};

// Table -> why its size does not follow the member's history.
inline const std::map<std::string, std::string> kApplicationBoundedTables = {
    {"DB_Constants", "the few settings the cloud keeps for the application"},
    {"DB_Sections", "the community's sections of news, a few dozen"},
    {"DB_Users_Public", "one row per member of the community, not per message: the directory and its search read "
                        "them all"},
    {"DB_Users_Private", "one row per member signed in on the phone"}};

}  // namespace tandivo::test
