/*
 * Gives a test its own signed-up account on the cloud database and turns callback-style requests
 * into calls that return their answer. Each operation starts its request inside runAsMain, drains
 * the world so that the callback can run, then returns what the callback stored. The calls that
 * change data share write for that sequence, while read repeats it because its answer carries a
 * value. A request still unanswered after the drain fails the test and comes back as an error with
 * code -1, so silence is not taken for success.
 */
#include "tests/support/cloud_peer.h"

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/database.h"

namespace tandivo::test {
namespace {

platform::cloud::DatabaseReference cloudPeerReference(platform::Device& device, const std::string& path) {
    return platform::cloud::Database::of(device).reference(path);
}

}  // namespace

CloudPeer::CloudPeer(TestWorld& world, const std::string& name) : world_(world), device_(world.device(name)) {
    device_.runAsMain([&] {
        device_.shared<platform::cloud::AuthClient>().signUp(
            name + "@example.com", "cloud-peer-pass", [this](const platform::Result<platform::cloud::AuthUser>& user) {
                if (user.ok()) {
                    uid_ = user.value->uid;
                } else {
                    ADD_FAILURE() << "sign-up: " << user.error->text();
                }
            });
    });
    // The sign-up callback fills uid_ through this, so it is drained before the constructor
    // returns. A refused sign-up marks the test failed, but construction still completes, without
    // a uid from the server.
    world_.drain();
}

platform::OptionalError CloudPeer::write(
    const std::function<void(std::function<void(const platform::OptionalError&)>)>& start) {
    // Two layers: the outer optional is empty until the callback runs, the inner one is empty when
    // the write succeeded. The callback holds a reference to this local, so the drain must come
    // before the return.
    std::optional<platform::OptionalError> answer;
    device_.runAsMain([&] { start([&answer](const platform::OptionalError& error) { answer = error; }); });
    world_.drain();
    EXPECT_TRUE(answer) << "the write was never answered";
    return answer.value_or(platform::Error{"test", -1, "no answer", nlohmann::json::object()});
}

platform::OptionalError CloudPeer::set(const std::string& path, const nlohmann::json& value) {
    return write([&](auto done) {
        cloudPeerReference(device_, path).setValue(value, [done](const auto& error, const auto&) { done(error); });
    });
}

platform::OptionalError CloudPeer::update(const std::string& path, const nlohmann::json& children) {
    return write([&](auto done) {
        cloudPeerReference(device_, path).updateChildValues(children, [done](const auto& error, const auto&) { done(error); });
    });
}

platform::OptionalError CloudPeer::remove(const std::string& path) {
    return write([&](auto done) {
        cloudPeerReference(device_, path).removeValue([done](const auto& error, const auto&) { done(error); });
    });
}

platform::OptionalError CloudPeer::transaction(const std::string& path,
                                               const std::function<nlohmann::json(const nlohmann::json& current)>& next) {
    // Whatever next returns is passed on as a value to write, and the callback's bool is dropped:
    // callers see only the error.
    return write([&](auto done) {
        cloudPeerReference(device_, path).runTransaction(
            [next](const nlohmann::json& current) -> std::optional<nlohmann::json> { return next(current); },
            [done](const auto& error, bool, const auto&) { done(error); });
    });
}

platform::Result<nlohmann::json> CloudPeer::read(const std::string& path) {
    std::optional<platform::Result<nlohmann::json>> answer;
    device_.runAsMain([&] {
        cloudPeerReference(device_, path)
            .observeSingle(
                platform::cloud::DatabaseEventType::Value,
                [&answer](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
                    answer = platform::Result<nlohmann::json>::success(snapshot.value());
                },
                [&answer](const platform::Error& error) { answer = platform::Result<nlohmann::json>::failure(error); });
    });
    world_.drain();
    EXPECT_TRUE(answer) << "the read of " << path << " was never answered";
    return answer.value_or(platform::Result<nlohmann::json>::failure(platform::Error{"test", -1, "no answer", nlohmann::json::object()}));
}

}  // namespace tandivo::test
