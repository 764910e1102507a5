#pragma once
// A member acting through its own raw cloud clients, past every manager of the application: a Device of its
// own signed in under the member's uid (a custom token; signed out for ""), whose database and storage
// clients write (sets, updates, transactions), read, upload and delete whatever the member chooses. What a hostile member can do is what
// the World's rules let this peer do. Each call drains the World and answers what the server answered.
#include <functional>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/storage/client.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

class CloudPeer {
public:
    CloudPeer(TestWorld& world, const std::string& uid) : world_(world), device_(world.device("peer " + uid)), uid_(uid) {
        if (uid.empty()) return;
        auto& auth = world.world().shared<platform::cloud::AuthServer>();
        const auto session = auth.signInWithCustomToken(*auth.mintCustomToken(uid).value);
        EXPECT_TRUE(session.ok()) << uid;
        if (session.ok()) device_.credentials().set({uid, session.value->idToken});
    }
    CloudPeer(const CloudPeer&) = delete;
    CloudPeer& operator=(const CloudPeer&) = delete;

    const std::string& uid() const { return uid_; }
    platform::Device& device() { return device_; }

    // ---- Database ----
    // Sets (or, with merge, updates the children of) path; answers the refusal, if any.
    platform::OptionalError write(const std::string& path, const nlohmann::json& value, bool merge = false) {
        std::optional<platform::OptionalError> answer;
        const auto done = [&answer](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) { answer = error; };
        auto ref = platform::cloud::Database::of(device_).reference(path);
        merge ? ref.updateChildValues(value, done) : ref.setValue(value, done);
        return settled(answer, path);
    }
    // A transaction at path writing what next makes of the value it finds; answers the refusal, if any.
    platform::OptionalError transaction(const std::string& path, const std::function<nlohmann::json(const nlohmann::json&)>& next) {
        std::optional<platform::OptionalError> answer;
        platform::cloud::Database::of(device_).reference(path).runTransaction(
            [next](const nlohmann::json& current) -> std::optional<nlohmann::json> { return next(current); },
            [&answer](const platform::OptionalError& error, bool, const platform::cloud::DataSnapshot&) { answer = error; });
        return settled(answer, path);
    }
    // Whether a single read of path is answered (not refused).
    bool mayRead(const std::string& path) { return !read(path); }
    // A single read of path: nothing when answered, else why not.
    platform::OptionalError read(const std::string& path) {
        std::optional<platform::OptionalError> answer;
        platform::cloud::Database::of(device_).reference(path).observeSingle(
            platform::cloud::DatabaseEventType::Value, [&answer](const auto&, const auto&) { answer.emplace(); },
            [&answer](const platform::Error& error) { answer = error; });
        return settled(answer, path);
    }

    // ---- Storage ----
    // Uploads a file of the declared type at path: text whose first bytes are the type's signature, so the
    // file keeps text's size (or the signature's, when longer); answers the refusal, if any.
    platform::OptionalError put(const std::string& path, const std::string& text, const std::string& contentType = "image/jpeg") {
        platform::Bytes bytes = platform::bytesOf(text);
        sign(bytes, contentType);
        return upload(path, std::move(bytes), contentType);
    }
    // The same with a file of size bytes, built in place: the storage bounds are a hundred megabytes.
    platform::OptionalError putOfSize(const std::string& path, size_t size, const std::string& contentType) {
        platform::Bytes bytes(size, 'x');
        sign(bytes, contentType);
        return upload(path, std::move(bytes), contentType);
    }
    // Uploads exactly these bytes, whatever they are, under the declared type.
    platform::OptionalError putBytes(const std::string& path, const std::string& bytes, const std::string& contentType) {
        return upload(path, platform::bytesOf(bytes), contentType);
    }
    platform::OptionalError remove(const std::string& path) {
        std::optional<platform::OptionalError> answer;
        device_.shared<platform::cloud::StorageClient>().remove(path, [&answer](const platform::OptionalError& error) { answer = error; });
        return settled(answer, path);
    }
    // The file's download address as the storage service answers this member, or the refusal.
    platform::Result<std::string> address(const std::string& path) {
        std::optional<platform::Result<std::string>> answer;
        device_.shared<platform::cloud::StorageClient>().downloadAddress(
            path, [&answer](const platform::Result<std::string>& address) { answer = address; });
        world_.drain();
        EXPECT_TRUE(answer.has_value()) << "no answer for " << path;
        return answer.value_or(platform::Result<std::string>::failure(platform::Error{"test", -1, "no answer"}));
    }
    // Whether the member may learn the file's address and its metadata.
    bool mayReadFile(const std::string& path) { return !readFile(path); }
    // Asks for the file's metadata and address, which answer alike: nothing when answered, else why not.
    platform::OptionalError readFile(const std::string& path) {
        std::optional<platform::OptionalError> described;
        device_.shared<platform::cloud::StorageClient>().metadata(
            path, [&described](const platform::Result<platform::cloud::StorageMetadata>& metadata) { described = metadata.error; });
        const platform::OptionalError addressed = address(path).error;
        EXPECT_EQ(described.has_value() && described->has_value(), addressed.has_value())
            << path << ": the metadata and the address answer alike";
        return addressed;
    }

private:
    // The first bytes of a file of type written over the start of bytes.
    static void sign(platform::Bytes& bytes, const std::string& type) {
        static const std::map<std::string, std::string> starts = {
            {"image/jpeg", "\xFF\xD8\xFF"},     {"image/jpg", "\xFF\xD8\xFF"}, {"image/png", "\x89PNG\r\n\x1A\n"},
            {"image/gif", "GIF89a"},               {"application/pdf", "%PDF-"},    {"video/mp4", std::string("\0\0\0\x18" "ftyp", 8)},
            {"video/quicktime", std::string("\0\0\0\x14" "ftyp", 8)}};
        const auto start = starts.find(type);
        if (start == starts.end()) return;
        const std::string& head = start->second;
        if (bytes.size() < head.size()) bytes.resize(head.size());
        std::copy(head.begin(), head.end(), bytes.begin());
    }

    platform::OptionalError upload(const std::string& path, platform::Bytes bytes, const std::string& contentType) {
        std::optional<platform::OptionalError> answer;
        device_.shared<platform::cloud::StorageClient>().put(
            path, std::move(bytes), contentType, nullptr,
            [&answer](const platform::Result<platform::cloud::StorageMetadata>& stored) { answer = stored.error; });
        return settled(answer, path);
    }

    platform::OptionalError settled(std::optional<platform::OptionalError>& answer, const std::string& path) {
        world_.drain();
        EXPECT_TRUE(answer.has_value()) << "no answer for " << path;
        return answer.value_or(platform::Error{"test", -1, "no answer"});
    }

    TestWorld& world_;
    platform::Device& device_;
    std::string uid_;
};

}  // namespace tandivo::test
