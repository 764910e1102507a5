// The server half of the member search: ordered queries over the search copies, filtered on the device.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_Utils.h"
#include "platform/cloud/database/snapshot.h"
#include "platform/foundation/log.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo {
namespace {

using platform::cloud::DataSnapshot;

// The fields each query orders by, in the order the queries start.
constexpr const char* kOrderedFields[] = {"lastname", "firstname", "city", "specialization"};
// The fields a copy is kept for when one of them contains the keyword.
constexpr const char* kMatchedFields[] = {"firstname", "lastname", "city", "affiliation", "specialization"};

bool containsKeyword(const DataSnapshot& copy, const std::string& keyword) {
    for (const char* field : kMatchedFields) {
        const nlohmann::json value = copy.child(field).value();
        if (value.is_string() && value.get_ref<const std::string&>().find(keyword) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void MyTD_Users_NetworkManager::getUsersWithKeyword(const std::string& keyword, SearchCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:getUsersWithKeyword");
    // The copies are lower-case; the keyword is lower-cased to meet them but keeps its blanks.
    const std::string lower = MyTD_Utils::lowerString(keyword);
    for (const char* field : kOrderedFields) {
        searchUserWithQuery(getUsersSearchPath().orderByChild(field).startAt(lower).limitToFirst(kUserSearchQueryLimit),
                            lower, completion);
    }
}

void MyTD_Users_NetworkManager::searchUserWithQuery(const platform::cloud::DatabaseQuery& query,
                                                    const std::string& keyword, SearchCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:searchUserWithQuery");
    const auto answer = [completion](const std::optional<std::vector<std::string>>& userIds,
                                     const std::optional<platform::Error>& error) {
        if (completion) completion(userIds, error);
    };
    // Both answers come on the main queue, where the database calls back; the caller always hears once.
    query.observeSingle(
        platform::cloud::DatabaseEventType::Value,
        [keyword, answer](const DataSnapshot& snapshot, const auto&) {
            MyTD_Utils::logCurrentMethod("MyTD_Users_NetworkManager:searchUserWithQuery:response");
            if (!snapshot.exists()) {
                return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(kUserNodeMissingCode));
            }
            std::vector<std::string> userIds;
            for (const DataSnapshot& copy : snapshot.children()) {
                if (containsKeyword(copy, keyword)) userIds.push_back(copy.key().value_or(""));
            }
            answer(userIds, std::nullopt);
        },
        [answer](const platform::Error& error) {
            platform::systemLog("MyTD_Users_NetworkManager:searchUserWithQuery with error: " + error.description);
            answer(std::nullopt, error);
        });
}

}  // namespace tandivo
