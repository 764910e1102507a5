#pragma once
// Another member acting through nothing but a Device's own authentication and database clients, as a hostile
// member would: none of the application's managers or checks, only what the cloud's rules let through. Signed
// up as <name>@example.com on a Device of its own (the World should lower "auth.pbkdf2Iterations"). Paths are
// full database paths ("test_marsek/mailbox/<uid>/invitations/k1"). Every action runs as the Device's main
// queue, then drains the World.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

class CloudPeer {
public:
    CloudPeer(TestWorld& world, const std::string& name);

    platform::Device& device() { return device_; }
    const std::string& uid() const { return uid_; }

    // The error the server answered the write with; nothing when it was accepted.
    platform::OptionalError set(const std::string& path, const nlohmann::json& value);
    platform::OptionalError update(const std::string& path, const nlohmann::json& children);
    platform::OptionalError remove(const std::string& path);
    // A transaction that writes what next makes of the value it finds.
    platform::OptionalError transaction(const std::string& path,
                                        const std::function<nlohmann::json(const nlohmann::json& current)>& next);
    // The value at path as one read gets it, or the error that refused the read.
    platform::Result<nlohmann::json> read(const std::string& path);

private:
    // Runs start as the Device's main queue with the completion to hand to the client, drains, and answers
    // what the completion received.
    platform::OptionalError write(const std::function<void(std::function<void(const platform::OptionalError&)>)>& start);

    TestWorld& world_;
    platform::Device& device_;
    std::string uid_;
};

}  // namespace tandivo::test
