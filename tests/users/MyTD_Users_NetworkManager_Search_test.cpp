// The server half of the member search: four ordered queries over the search copies, filtered on the phone.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// Twelve copies "u01".."u12" whose last names "rossi01".."rossi12" sort first to last, all with the same
// first name, city, affiliation and specialization.
json copies() {
    json all = json::object();
    for (int i = 1; i <= 12; ++i) {
        const std::string id = (i < 10 ? "0" : "") + std::to_string(i);
        all["u" + id] = {{"userId", "u" + id},
                         {"firstname", "ana"},
                         {"lastname", "rossi" + id},
                         {"city", "milano"},
                         {"affiliation", "molinette"},
                         {"specialization", "tutte"},
                         {"availability_status", ""},
                         {"timestamp_update", 1}};
    }
    return all;
}

const std::string kFirstTen = "u01 u02 u03 u04 u05 u06 u07 u08 u09 u10";

class UsersCloudSearch : public UsersCloudTest {
protected:
    void SetUp() override {
        startPhone("a", "ana@example.com");
        setCloud("users_search", copies());
    }

    // Every answer of one search, each as "99", "error <code>" or its ids joined by blanks, sorted (the
    // queries answer in any order); each checked to have come once, later, on the main queue.
    std::vector<std::string> search(const std::string& keyword) {
        std::vector<std::string> answers;
        bool calling = true;
        users().getUsersWithKeyword(keyword, [&](const auto& userIds, const auto& error) {
            EXPECT_FALSE(calling);
            EXPECT_EQ(platform::Queue::current(), mainQueue());
            if (isMissing(error)) return answers.push_back("99");
            if (error) return answers.push_back("error " + std::to_string(error->code));
            std::string joined;
            for (const auto& id : *userIds) joined += (joined.empty() ? "" : " ") + id;
            answers.push_back(joined);
        });
        calling = false;
        world_.drain();
        std::sort(answers.begin(), answers.end());
        return answers;
    }
};

TEST_F(UsersCloudSearch, EachQueryAnswersOnceWithAtMostTenCopiesThatContainTheKeyword) {
    struct Case {
        const char* keyword;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        // Last names and specializations sort at or after "rossi": ten copies each; first names and cities
        // sort before it: those queries find nothing.
        {"rossi", {"99", "99", kFirstTen, kFirstTen}},
        {"ROSSI", {"99", "99", kFirstTen, kFirstTen}},
        // Copies come back, but none contains the keyword: empty lists, not 99.
        {"q", {"", "", "99", "99"}},
        // Found through the affiliation only when the copies are among those an ordered query returns.
        {"molinette", {"99", "99", kFirstTen, kFirstTen}},
        // Not trimmed: a blank sorts before every letter and occurs in no copy.
        {" rossi", {"", "", "", ""}},
        {"zzz", {"99", "99", "99", "99"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(search(c.keyword), c.answers);
    }
}

TEST_F(UsersCloudSearch, ARefusedQueryAnswersItsErrorOnce) {
    ASSERT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
    const std::string denied =
        "error " + std::to_string(static_cast<int>(platform::cloud::DatabaseError::PermissionDenied));
    EXPECT_EQ(search("rossi"), std::vector<std::string>(4, denied));
}

}  // namespace
}  // namespace tandivo::test
