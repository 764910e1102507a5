#pragma once
// One Device of a deterministic World with its local store and table managers, and a switch for who is
// logged in, for the users' table tests.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "tests/support/test_world.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_DBManager.h"

namespace tandivo::test {

class UsersTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().initialize();
        logIn("ana");
    }

    MyTD_DBManager& db() { return MyTandivo::dbManager(); }
    MyTD_CoreDataManager& coreData() { return MyTandivo::coreDataManager(); }
    MyTD_Users_Public_DBManager& publicTable() { return *db().usersPublicDBManager(); }
    MyTD_Users_Private_DBManager& privateTable() { return *db().usersPrivateDBManager(); }

    // Who the owner-scoped tables read and write for; none is nobody.
    void logIn(std::optional<std::string> userId) {
        db().setLoggedUserIdFunction([userId] { return userId; });
    }

    // Every row of the entity, whoever it belongs to.
    std::vector<platform::store::Object> allRows(const char* entityName) {
        return coreData().fetchAllEntitiesOfType(entityName).value_or(std::vector<platform::store::Object>{});
    }

    TestWorld world_;
    std::shared_ptr<platform::Device> device_ = world_.devicePtr("phone");
    platform::DeviceScope scope_{*device_};
};

}  // namespace tandivo::test
