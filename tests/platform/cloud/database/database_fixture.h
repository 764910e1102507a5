#pragma once
// What the database tests of this folder share: a World with two Devices on the JSON link, and a recorder of
// what listeners and completions receive.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "tests/support/test_world.h"

namespace platform::cloud::test {

// Writes down everything listeners and completions receive, as lines of text in arrival order.
struct Recorder {
    std::vector<std::string> lines;

    EventCallback on(const std::string& label) {
        return [this, label](const DataSnapshot& snapshot, const std::optional<std::string>& previous) {
            std::string line = label + " " + snapshot.key().value_or("/") + " " + snapshot.value().dump();
            if (previous) line += " after " + *previous;
            lines.push_back(line);
        };
    }
    CancelCallback cancelled(const std::string& label) {
        return [this, label](const Error& error) { lines.push_back(label + " cancelled " + std::to_string(error.code)); };
    }
    WriteCompletion done(const std::string& label) {
        return [this, label](const OptionalError& error, const DatabaseReference&) {
            lines.push_back(label + (error ? " failed " + std::to_string(error->code) : " done"));
        };
    }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

class DatabaseClientTest : public ::testing::Test {
protected:
    tandivo::test::TestWorld world{{{"database.wire", "json"}, {"auth.pbkdf2Iterations", "2"}}};
    Device& a = world.device("a");
    Device& b = world.device("b");
    Recorder recorder;

    DatabaseReference at(Device& device, std::string_view path) { return Database::of(device).reference(path); }
    DatabaseServer& server() { return world.world().shared<DatabaseServer>(); }
    // Signs uid in on device through a custom token (an account without an e-mail address).
    void signIn(Device& device, const std::string& uid) {
        auto& auth = world.world().shared<AuthServer>();
        auto session = auth.signInWithCustomToken(*auth.mintCustomToken(uid).value);
        ASSERT_TRUE(session.ok());
        device.credentials().set({uid, session.value->idToken});
    }
    // Signs a new account with email up on device and answers its uid.
    std::string signUp(Device& device, const std::string& email) {
        auto session = world.world().shared<AuthServer>().signUp(email, "secret1");
        EXPECT_TRUE(session.ok());
        if (!session.ok()) return "";
        device.credentials().set({session.value->user.uid, session.value->idToken});
        return session.value->user.uid;
    }
    // The same, the account's owner having proved the address with the code mailed to it.
    std::string signUpProved(Device& device, const std::string& email) {
        auto& auth = world.world().shared<AuthServer>();
        const std::string uid = signUp(device, email);
        EXPECT_FALSE(auth.sendEmailVerification(email));
        EXPECT_FALSE(auth.confirmEmailVerification(auth.emailVerificationOutbox().back().code));
        auto session = auth.signIn(email, "secret1");
        EXPECT_TRUE(session.ok());
        if (session.ok()) device.credentials().set({uid, session.value->idToken});
        return uid;
    }
};

}  // namespace platform::cloud::test
