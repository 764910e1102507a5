#pragma once
// One Device of a deterministic World with its local store stack, for the store stack's tests.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DB_Messages.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

class StoreStackTest : public ::testing::Test {
protected:
    static constexpr const char* kDeviceName = "phone";

    platform::Device& device() { return *device_; }
    MyTD_CoreDataManager& coreData() { return device_->shared<MyTD_CoreDataManager>(); }
    MyTD_DBManager& db() { return device_->shared<MyTD_DBManager>(); }

    // The application restarts: the Device and its store go, and come back on the same data folder.
    void restart() {
        scope_.reset();
        device_.reset();
        world_.dropDevice(kDeviceName);
        device_ = world_.devicePtr(kDeviceName);
        scope_.emplace(*device_);
    }

    // Stores one message row the way a table write does: under the store lock, then a save.
    void saveMessage(const std::string& messageId, const std::string& ownerId, const std::string& conversationId,
                     std::optional<int64_t> timestamp = {}) {
        std::lock_guard lock(db().dbSynchObject());
        auto row = coreData().createEntity(DB_Messages::kEntityName);
        ASSERT_TRUE(row);
        ASSERT_FALSE(row->set(DB_Messages::messageId, messageId));
        ASSERT_FALSE(row->set(DB_Messages::ownerId, ownerId));
        ASSERT_FALSE(row->set(DB_Messages::conversationId, conversationId));
        if (timestamp) {
            ASSERT_FALSE(row->set(DB_Messages::timestamp_creation, *timestamp));
        }
        coreData().saveWithCompletion([] {});
    }

    static std::set<std::string> messageIds(const std::optional<std::vector<platform::store::Object>>& rows) {
        std::set<std::string> ids;
        EXPECT_TRUE(rows) << "the fetch failed";
        if (rows) {
            for (const auto& row : *rows) ids.insert(row.text(DB_Messages::messageId).value_or("<none>"));
        }
        return ids;
    }

    TestWorld world_;
    std::shared_ptr<platform::Device> device_ = world_.devicePtr(kDeviceName);
    std::optional<platform::DeviceScope> scope_{std::in_place, *device_};
};

}  // namespace tandivo::test
