#pragma once
// The in-process transport between a Device's database client and the World's database server. Client messages
// run on the server's queue, server messages on the Device's main queue, each in order and never inside send().
// With jsonWire set every message is written out as JSON text and read back on arrival, as a network transport
// would, so tests prove that nothing but plain values crosses. Made and owned by the DatabaseClient; any thread.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/cloud/database/detail/connection.h"

namespace platform {
class Device;
}

namespace platform::cloud {

class DatabaseServer;

class DatabaseLocalConnection : public DatabaseConnection {
public:
    using Receiver = std::function<void(ServerMessage)>;

    // Opens a link from device to server; receiver gets the server's messages on the Device's main queue.
    static std::shared_ptr<DatabaseLocalConnection> open(DatabaseServer& server, Device& device, Receiver receiver, bool jsonWire);
    ~DatabaseLocalConnection() override;

    void send(ClientMessage message) override;
    void close() override;

    struct State;

private:
    explicit DatabaseLocalConnection(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace platform::cloud
