#include "platform/cloud/database/detail/local_connection.h"

#include <deque>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace platform::cloud {
namespace {

// The message as the far side would read it off the wire: written out as JSON text and read back.
template <class Message, class Read>
std::optional<Message> overTheWire(Message message, bool jsonWire, Read read) {
    if (!jsonWire) return message;
    // Both ends refuse text that is not UTF-8 before it becomes a message; should some slip through, it
    // crosses with replacement characters rather than throwing out of send().
    const std::string text = toJson(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto back = read(parseBoundedJson(text));
    if (!back.ok()) {
        systemLog("database: a message did not survive the wire: " + back.error->text());
        return std::nullopt;
    }
    return std::move(*back.value);
}

}  // namespace

struct DatabaseLocalConnection::State : DatabaseServerLink, std::enable_shared_from_this<State> {
    DatabaseServer& server;
    std::weak_ptr<Device> device;
    Receiver receiver;
    bool jsonWire;
    std::mutex mutex;
    bool closed = false;               // guarded by mutex
    uint64_t session = 0;              // guarded by mutex; 0 until the server accepted the link
    std::deque<ServerMessage> queued;  // guarded by mutex: from the server, not yet delivered

    State(DatabaseServer& s, std::weak_ptr<Device> d, Receiver r, bool json)
        : server(s), device(std::move(d)), receiver(std::move(r)), jsonWire(json) {}

    bool isClosed() {
        std::lock_guard lock(mutex);
        return closed;
    }

    // Server to client.
    void queue(ServerMessage message) override {
        std::lock_guard lock(mutex);
        if (!closed) queued.push_back(std::move(message));
    }
    void announce() override {
        // Held here, outside the server's lock: the last hold on a Device destroys it, and its clients' locks
        // rank before the server's.
        auto target = device.lock();
        if (!target || isClosed()) return;
        DeviceScope scope(*target);
        target->mainQueue().async([self = shared_from_this()] { self->deliverOldest(); });
    }
    // Whichever announcement's task runs first takes the oldest message: the order the server queued them in.
    void deliverOldest() {
        std::optional<ServerMessage> message;
        {
            std::lock_guard lock(mutex);
            if (closed || queued.empty()) return;
            message.emplace(std::move(queued.front()));
            queued.pop_front();
        }
        auto arrived = overTheWire(std::move(*message), jsonWire, serverMessageFromJson);
        if (arrived) receiver(std::move(*arrived));
    }
};

std::shared_ptr<DatabaseLocalConnection> DatabaseLocalConnection::open(DatabaseServer& server, Device& device, Receiver receiver,
                                                                       bool jsonWire) {
    auto state = std::make_shared<State>(server, device.weak_from_this(), std::move(receiver), jsonWire);
    server.queue().async([state] {
        if (state->isClosed()) return;
        const uint64_t session = state->server.accept(state);
        bool closedMeanwhile;
        {
            std::lock_guard lock(state->mutex);
            state->session = session;
            closedMeanwhile = state->closed;
        }
        // Closed while the server was accepting: close() found no session to drop, so the drop happens here.
        if (closedMeanwhile) state->server.drop(session);
    });
    return std::shared_ptr<DatabaseLocalConnection>(new DatabaseLocalConnection(std::move(state)));
}

DatabaseLocalConnection::~DatabaseLocalConnection() { close(); }

void DatabaseLocalConnection::send(ClientMessage message) {
    if (state_->isClosed()) return;
    auto arrived = overTheWire(std::move(message), state_->jsonWire, clientMessageFromJson);
    if (!arrived) return;
    state_->server.queue().async([state = state_, message = std::move(*arrived)] {
        uint64_t session;
        {
            std::lock_guard lock(state->mutex);
            if (state->closed) return;
            session = state->session;
        }
        state->server.receive(session, message);
    });
}

void DatabaseLocalConnection::close() {
    uint64_t session;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return;
        state_->closed = true;
        session = state_->session;
    }
    // The server learns at once, on this thread: queued work of a Device being destroyed would never run.
    if (session != 0) state_->server.drop(session);
}

}  // namespace platform::cloud
