#pragma once
// One Device of a deterministic World with the data layer configured and a member signed in and online,
// plus the cloud-storage helpers the facade and media tests share.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/storage/client.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

class DataLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MyTandivo::configure();
        userId_ = signUp("ana@example.com");
        world_.drain();
        ASSERT_TRUE(MyTandivo::networkManager().isConnected());
    }

    platform::Device& device() { return *device_; }
    MyTD_Data_Manager& data() { return MyTandivo::dataManager(); }
    MyTD_Media_Manager& media() { return *data().mediaManager(); }
    MyTD_Media_DBManager& mediaTable() { return *MyTandivo::dbManager().mediaDBManager(); }

    // Creates the account, signs it in on the Device and answers its uid.
    std::string signUp(const std::string& email) {
        std::string uid;
        device_->shared<platform::cloud::AuthClient>().signUp(email, "secret1", [&](const auto& answer) {
            if (answer.ok()) uid = answer.value->uid;
        });
        world_.drain();
        EXPECT_FALSE(uid.empty()) << "sign-up of " << email;
        return uid;
    }

    // Stores bytes at the full storage path and answers the file's download address.
    std::string storeFile(const std::string& path, const platform::Bytes& bytes) {
        auto& storage = device_->shared<platform::cloud::StorageClient>();
        std::optional<std::string> address;
        storage.put(path, bytes, std::nullopt, nullptr, [&](const auto& stored) {
            ASSERT_TRUE(stored.ok()) << stored.error->text();
            device_->shared<platform::cloud::StorageClient>().downloadAddress(path, [&](const auto& answer) {
                address = answer.value;
            });
        });
        world_.drain();
        EXPECT_TRUE(address) << "no address for " << path;
        return address.value_or("");
    }

    // Whether the storage holds a file at the full path.
    bool storageHasFile(const std::string& path) {
        std::optional<bool> found;
        device_->shared<platform::cloud::StorageClient>().metadata(path, [&](const auto& answer) { found = answer.ok(); });
        world_.drain();
        return found.value_or(false);
    }

    // The bytes served at a download address; none when the download failed.
    std::optional<platform::Bytes> fetch(const std::string& url) {
        std::optional<platform::Bytes> fetched;
        MyTandivo::networkManager().downloadDataFromUrl(url, [&](const std::optional<platform::Bytes>& bytes) {
            fetched = bytes;
        });
        world_.drain();
        return fetched;
    }

    void setStorageRules(const char* rules) {
        ASSERT_FALSE(world_.world().shared<platform::cloud::StorageServer>().setRules(nlohmann::json::parse(rules)));
    }

    // A real picture, so the thumbnail's pixel size can be read back.
    static platform::Bytes png(int width, int height) {
        auto encoded = platform::media::Image(width, height, platform::media::Rgba{10, 20, 30, 255}).encodePng();
        EXPECT_TRUE(encoded.ok());
        return encoded.value.value_or(platform::Bytes{});
    }

    TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> device_ = world_.devicePtr("phone");
    std::optional<platform::DeviceScope> scope_{std::in_place, *device_};
    std::string userId_;
};

}  // namespace tandivo::test
