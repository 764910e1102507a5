#pragma once
// The messages a database client and the server exchange over a DatabaseConnection: plain values (paths as
// text, data as JSON, errors as values) with no callbacks or pointers, so any transport can carry them. Every
// message converts to JSON and back; a message that does not convert is refused, never guessed at.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/detail/update.h"
#include "platform/foundation/error.h"

namespace platform::cloud {

// ---- client to server ----

// Who the client speaks for; sent first on every link and again whenever the Device's user changes. clientId
// names the client across its links, so that a write sent again after a reconnect is not applied twice.
struct CredentialsMessage {
    std::string clientId;
    std::string userId;
    std::string idToken;
};
// Starts keeping the client up to date with the location; answered with its data (or a revocation).
struct ListenMessage {
    uint64_t listenId = 0;
    std::string path;
    nlohmann::json query = nlohmann::json::object();  // QueryParams::toJson()
};
struct UnlistenMessage {
    uint64_t listenId = 0;
};
struct PutMessage {
    uint64_t requestId = 0;
    std::string path;
    nlohmann::json data;
    // The client's own resolution of data, handed over by in-process links only (never on the wire; the server
    // reads data when it is missing).
    std::shared_ptr<const ResolvedWrite> resolved;
};
// Request ids of one client only grow, also across its links.
// A multi-path update: children maps paths relative to path to their new values, applied as one change.
struct MergeMessage {
    uint64_t requestId = 0;
    std::string path;
    nlohmann::json children = nlohmann::json::object();
    std::shared_ptr<const ResolvedWrite> resolved;  // as for PutMessage
};
// Sets data only when the location still holds expected; otherwise the ack carries the current value.
struct CompareAndSetMessage {
    uint64_t requestId = 0;
    std::string path;
    nlohmann::json expected;
    nlohmann::json data;
};
// A write the server makes when this link drops (Set, Merge), or the removal of those at and below path (Cancel).
struct OnDisconnectMessage {
    enum class Kind { Set, Merge, Cancel };
    uint64_t requestId = 0;
    Kind kind = Kind::Set;
    std::string path;
    nlohmann::json data;
};

using ClientMessage = std::variant<CredentialsMessage, ListenMessage, UnlistenMessage, PutMessage, MergeMessage,
                                   CompareAndSetMessage, OnDisconnectMessage>;

// ---- server to client ----

// The server's clock, the first answer on every link.
struct ServerTimeMessage {
    int64_t serverTimeMs = 0;
};
// The outcome of a request. For a compare-and-set refused because the data moved on, current holds the data.
struct AckMessage {
    uint64_t requestId = 0;
    std::optional<Error> error;
    std::optional<nlohmann::json> current;
};
// New data: each put replaces the data at its path; all of them form one change. A listen's first answer
// carries its listenId; later updates carry 0. The data travels as immutable tree nodes, shared as they are on an
// in-process link and turned into JSON only on a wire that needs text.
struct DataMessage {
    struct Put {
        std::string path;
        NodePtr data;
    };
    uint64_t listenId = 0;
    std::vector<Put> puts;
};
// A listen whose query the server answers with its window alone (an order with a range or a limit). The first
// message holds the whole window and replaces what the client held for the query; later ones carry the children
// that entered or changed in it and the keys of those that left it. Puts are at the children's paths.
struct WindowChange {
    std::vector<DataMessage::Put> puts;
    std::vector<std::string> left;
};
struct WindowMessage {
    uint64_t listenId = 0;
    bool first = false;
    // Never null. Shared: a commit builds one change for all the listens of a window.
    std::shared_ptr<const WindowChange> change;
    const std::vector<DataMessage::Put>& puts() const { return change->puts; }
    const std::vector<std::string>& left() const { return change->left; }
};
// A listen the server refuses or stops (the rules no longer allow it); nothing more arrives for it.
struct ListenRevokedMessage {
    uint64_t listenId = 0;
    Error error;
};

using ServerMessage = std::variant<ServerTimeMessage, AckMessage, DataMessage, WindowMessage, ListenRevokedMessage>;

nlohmann::json toJson(const ClientMessage& message);
nlohmann::json toJson(const ServerMessage& message);
Result<ClientMessage> clientMessageFromJson(const nlohmann::json& json);
Result<ServerMessage> serverMessageFromJson(const nlohmann::json& json);

}  // namespace platform::cloud
