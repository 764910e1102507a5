#pragma once
// The two ends of one link between a Device's database client and the World's database server. Messages are
// plain values (messages.h), delivered in order and asynchronously: never inside the call that sent them. A
// transport implements both ends; the client owns its DatabaseConnection, the server holds the DatabaseServerLink of each
// session. Both are callable from any thread.
#include "platform/cloud/database/detail/messages.h"

namespace platform::cloud {

// The client's end.
class DatabaseConnection {
public:
    virtual ~DatabaseConnection() = default;
    // Queues message for the server. Dropped once the link is closed.
    virtual void send(ClientMessage message) = 0;
    // Drops the link: the server sees the client leave (and runs its on-disconnect writes); nothing more is
    // delivered either way, including messages already on their way.
    virtual void close() = 0;
};

// The server's end: where the server sends what the client should receive, in two halves, so that the messages
// of two threads keep the order the server made them in.
class DatabaseServerLink {
public:
    virtual ~DatabaseServerLink() = default;
    // Under the server's lock: keeps message, behind those kept before. Takes no lock of the server's rank
    // or before it, and lets no Device go.
    virtual void queue(ServerMessage message) = 0;
    // Outside the server's lock, once for each message queued: delivers the oldest not yet delivered.
    virtual void announce() = 0;
};

}  // namespace platform::cloud
