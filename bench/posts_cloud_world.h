#pragma once
// The World of the posts benchmarks: the application's rules, a number of posts (made by the benchmark's
// node maker, ids "post-1000000" on) and their authors' public records ("author-<n>") in the cloud, and
// new phones, each configured with a new member signed in and current until the next one. The log is
// captured and dropped at every drain.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_CloudRules.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "tests/support/test_world.h"

namespace tandivo {

class PostsCloudWorld {
public:
    using PostNode = std::function<nlohmann::json(const std::string& postId, int n)>;

    PostsCloudWorld(int posts, int authors, const PostNode& node) {
        failed_ = MyTD_CloudRules::loadRules(world_.world()).has_value();
        auto& server = world_.world().shared<platform::cloud::DatabaseServer>();
        nlohmann::json all = nlohmann::json::object();
        for (int n = 0; n < posts; ++n) all[postId(n)] = node(postId(n), n);
        failed_ = failed_ || server.setValue("test_marsek/posts", all).has_value();
        for (int a = 0; a < authors; ++a) {
            failed_ = failed_ || server.setValue("test_marsek/users/" + author(a) + "/public",
                                                 {{"details", {{"userId", author(a)}, {"firstname", "Author"},
                                                               {"lastname", std::to_string(a)}}}})
                                     .has_value();
        }
    }

    static std::string postId(int n) { return "post-" + std::to_string(1'000'000 + n); }
    static std::string author(int n) { return "author-" + std::to_string(n); }

    bool failed() const { return failed_; }

    // A new phone, current until the next one, with a new member signed in.
    platform::Device& newPhone() {
        const std::string name = "phone-" + std::to_string(phones_++);
        scope_.reset();
        device_ = world_.devicePtr(name);
        scope_.emplace(*device_);
        MyTandivo::configure();
        bool signedIn = false;
        device_->shared<platform::cloud::AuthClient>().signUp(name + "@example.com", "secret1",
                                                              [&](const auto& answer) { signedIn = answer.ok(); });
        world_.drain();
        failed_ = failed_ || !signedIn;
        log_.clear();
        return *device_;
    }
    // The current phone ends (after its screens, which the caller closes first).
    void closePhone() {
        scope_.reset();
        device_.reset();
    }

    void drain() {
        world_.drain();
        log_.clear();
    }

private:
    platform::LogCapture log_;
    test::TestWorld world_{{{"auth.pbkdf2Iterations", "2"}}};
    std::shared_ptr<platform::Device> device_;
    std::optional<platform::DeviceScope> scope_;
    int phones_ = 0;
    bool failed_ = false;
};

}  // namespace tandivo
