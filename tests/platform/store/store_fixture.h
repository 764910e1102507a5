/*
 * Gives each test a fresh folder and a store that can be closed and reopened on the same file,
 * which is how tests tell saved data from pending data. A test calls open first, then works
 * through context, insert and idsWhere.
 */
#pragma once
// A store of messages in a temporary folder, for the store's tests.
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/store/store.h"
#include "platform/store/store_error.h"
#include "tests/support/test_world.h"

namespace platform::store::test {

inline constexpr const char* kMessage = "Message";

inline Entity messageEntity() {
    return Entity{kMessage,
                  {{"messageId", AttributeType::Text},
                   {"ownerId", AttributeType::Text},
                   {"body", AttributeType::Text},
                   {"timestamp", AttributeType::Integer},
                   {"score", AttributeType::Real},
                   {"flag", AttributeType::Boolean},
                   {"payload", AttributeType::Bytes}},
                  {{"ownerId", "messageId"}}};
}

inline Model messageModel() {
    Model model;
    EXPECT_FALSE(model.add(messageEntity()));
    return model;
}

class StoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder_.path() / "objects.sqlite"; }

    // Opens (or reopens, dropping the previous one) the store on the file.
    Store& open(Model model = messageModel()) {
        // The old store must be gone before the new one is built. Assigning alone would construct
        // the second while the first still had the file open. References from an earlier open end
        // here.
        store_.reset();
        store_ = std::make_unique<Store>(file(), std::move(model));
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_FALSE(store_->open());
        return *store_;
    }
    void close() { store_.reset(); }
    // Needs an open store, since store_ is null before open and after close.
    Context& context() { return store_->context(); }

    // Inserts one message with the given attributes.
    Object insert(const std::string& messageId, const std::string& ownerId, std::optional<int64_t> timestamp = {}) {
        auto object = context().insert(kMessage);
        EXPECT_TRUE(object.ok());
        EXPECT_FALSE(object.value->set("messageId", messageId));
        EXPECT_FALSE(object.value->set("ownerId", ownerId));
        if (timestamp) {
            EXPECT_FALSE(object.value->set("timestamp", *timestamp));
        }
        // The object is returned unsaved, so tests decide when to save.
        return *object.value;
    }

    // The messageIds of the objects matching predicate.
    std::set<std::string> idsWhere(std::optional<Predicate> predicate) {
        auto objects = context().fetch(FetchRequest{kMessage, std::move(predicate)});
        EXPECT_TRUE(objects.ok()) << (objects.error ? objects.error->text() : "");
        std::set<std::string> ids;
        if (objects.ok()) {
            // A set hides duplicates: two rows with the same messageId appear as one.
            for (const Object& object : *objects.value) ids.insert(object.text("messageId").value_or("<none>"));
        }
        return ids;
    }

    // Declared before store_ so that it is destroyed after it, and the store is closed while its
    // folder still exists.
    tandivo::test::TempFolder folder_;
    std::unique_ptr<Store> store_;
};

}  // namespace platform::store::test
