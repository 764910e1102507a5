/*
 * Writes the client's and the server's messages as JSON objects tagged with a "type" word, and
 * reads such objects back. Writing visits the message variant with one overload per alternative,
 * so an alternative added without its overload does not compile. Reading picks a branch by the
 * type word and takes its fields with at(), which throws when one is missing; readMessage turns
 * both that and an empty result into a refusal. The field names and type words stand as literals
 * in both halves, so a change to one needs the same change in the other. No state is kept between
 * calls.
 */
#include "platform/cloud/database/detail/messages.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"

namespace platform::cloud {
namespace {

using json = nlohmann::json;

// Indexed by OnDisconnectMessage::Kind, so the order must match the enum: Merge is 1 and is
// written as "merge", and the reader finds "merge" at index 1 and casts it back. A new kind needs
// a word here and a higher bound in clientFrom's loop.
const char* const kOnDisconnectKinds[] = {"set", "merge", "cancel"};

// Three fields cross; errorFrom fills the error's remaining member with an empty object.
json errorJson(const Error& error) {
    return json{{"domain", error.domain}, {"code", error.code}, {"description", error.description}};
}

Error errorFrom(const json& value) {
    return Error{value.at("domain").get<std::string>(), value.at("code").get<int64_t>(),
                 value.at("description").get<std::string>(), json::object()};
}

// Each braced list holds pairs that begin with a string, which the JSON library builds into an
// object; a pair beginning with anything else would turn the whole list into an array.
struct ClientToJson {
    json operator()(const CredentialsMessage& m) const {
        return {{"type", "credentials"}, {"clientId", m.clientId}, {"userId", m.userId}, {"idToken", m.idToken}};
    }
    json operator()(const ListenMessage& m) const {
        return {{"type", "listen"}, {"listenId", m.listenId}, {"path", m.path}, {"query", m.query}};
    }
    json operator()(const UnlistenMessage& m) const { return {{"type", "unlisten"}, {"listenId", m.listenId}}; }
    // The pointer resolved is left out, here and for a merge, so the message read back has it
    // null.
    json operator()(const PutMessage& m) const {
        return {{"type", "put"}, {"requestId", m.requestId}, {"path", m.path}, {"data", m.data}};
    }
    json operator()(const MergeMessage& m) const {
        return {{"type", "merge"}, {"requestId", m.requestId}, {"path", m.path}, {"children", m.children}};
    }
    json operator()(const CompareAndSetMessage& m) const {
        return {{"type", "compareAndSet"}, {"requestId", m.requestId}, {"path", m.path}, {"expected", m.expected}, {"data", m.data}};
    }
    json operator()(const OnDisconnectMessage& m) const {
        return {{"type", "onDisconnect"}, {"requestId", m.requestId}, {"kind", kOnDisconnectKinds[static_cast<int>(m.kind)]},
                {"path", m.path}, {"data", m.data}};
    }
};

struct ServerToJson {
    json operator()(const ServerTimeMessage& m) const { return {{"type", "serverTime"}, {"serverTimeMs", m.serverTimeMs}}; }
    // An absent key stands for an unset optional. A current that is set but holds JSON null is
    // still written, and comes back as a set value.
    json operator()(const AckMessage& m) const {
        json result{{"type", "ack"}, {"requestId", m.requestId}};
        if (m.error) result["error"] = errorJson(*m.error);
        if (m.current) result["current"] = *m.current;
        return result;
    }
    json operator()(const DataMessage& m) const {
        // Begun as an array so that no puts gives [] and not null. Each put's data is dereferenced
        // unchecked, so it must point to a node.
        json puts = json::array();
        for (const auto& put : m.puts) puts.push_back({{"path", put.path}, {"data", put.data->toJson()}});
        return {{"type", "data"}, {"listenId", m.listenId}, {"puts", puts}};
    }
    json operator()(const WindowMessage& m) const {
        json puts = json::array();
        for (const auto& put : m.puts()) puts.push_back({{"path", put.path}, {"data", put.data->toJson()}});
        return {{"type", "window"}, {"listenId", m.listenId}, {"first", m.first}, {"puts", puts}, {"left", m.left()}};
    }
    json operator()(const ListenRevokedMessage& m) const {
        return {{"type", "listenRevoked"}, {"listenId", m.listenId}, {"error", errorJson(m.error)}};
    }
};

template <class Message>
Result<Message> refused(const std::string& why) {
    return Result<Message>::failure(databaseError(DatabaseError::InvalidArgument, "Unreadable message: " + why));
}

// Query, data, children and expected are taken as whatever JSON they hold; only their presence is
// checked here. A value that is not an object already throws at the type.
std::optional<ClientMessage> clientFrom(const json& value) {
    const auto type = value.at("type").get<std::string>();
    if (type == "credentials")
        return CredentialsMessage{value.at("clientId").get<std::string>(), value.at("userId").get<std::string>(),
                                  value.at("idToken").get<std::string>()};
    if (type == "listen")
        return ListenMessage{value.at("listenId").get<uint64_t>(), value.at("path").get<std::string>(), value.at("query")};
    if (type == "unlisten") return UnlistenMessage{value.at("listenId").get<uint64_t>()};
    if (type == "put") return PutMessage{value.at("requestId").get<uint64_t>(), value.at("path").get<std::string>(), value.at("data")};
    if (type == "merge")
        return MergeMessage{value.at("requestId").get<uint64_t>(), value.at("path").get<std::string>(), value.at("children")};
    if (type == "compareAndSet")
        return CompareAndSetMessage{value.at("requestId").get<uint64_t>(), value.at("path").get<std::string>(),
                                    value.at("expected"), value.at("data")};
    if (type == "onDisconnect") {
        const auto kind = value.at("kind").get<std::string>();
        for (int index = 0; index < 3; ++index) {
            if (kind == kOnDisconnectKinds[index])
                return OnDisconnectMessage{value.at("requestId").get<uint64_t>(), static_cast<OnDisconnectMessage::Kind>(index),
                                           value.at("path").get<std::string>(), value.at("data")};
        }
    }
    // Reached by an unknown type, and by an onDisconnect whose kind matched none of the three
    // words.
    return std::nullopt;
}

// Puts whose data does not make a tree (a bad key, nesting too deep) are refused: nothing when any is bad.
std::optional<std::vector<DataMessage::Put>> putsFrom(const json& list) {
    std::vector<DataMessage::Put> puts;
    for (const auto& put : list) {
        auto node = Node::fromJson(put.at("data"), 0, kMaxTreeDepth);
        // The puts of a message form one change, so passing on the good ones alone would deliver
        // half of it.
        if (!node.ok()) return std::nullopt;
        puts.push_back({put.at("path").get<std::string>(), *node.value});
    }
    return puts;
}

std::optional<ServerMessage> serverFrom(const json& value) {
    const auto type = value.at("type").get<std::string>();
    if (type == "serverTime") return ServerTimeMessage{value.at("serverTimeMs").get<int64_t>()};
    if (type == "ack") {
        AckMessage ack{value.at("requestId").get<uint64_t>(), std::nullopt, std::nullopt};
        // The test comes first because operator[] on a const object requires the key to exist. An
        // "error" that is present but null is refused, since errorFrom's at() throws on it.
        if (value.contains("error")) ack.error = errorFrom(value["error"]);
        if (value.contains("current")) ack.current = value["current"];
        return ack;
    }
    if (type == "data") {
        auto puts = putsFrom(value.at("puts"));
        if (!puts) return std::nullopt;
        return DataMessage{value.at("listenId").get<uint64_t>(), std::move(*puts)};
    }
    if (type == "window") {
        auto puts = putsFrom(value.at("puts"));
        if (!puts) return std::nullopt;
        // The change is built afresh for this message, so listens that shared one before the wire
        // each hold their own after it.
        return WindowMessage{value.at("listenId").get<uint64_t>(), value.at("first").get<bool>(),
                             std::make_shared<const WindowChange>(WindowChange{std::move(*puts), value.at("left").get<std::vector<std::string>>()})};
    }
    if (type == "listenRevoked") return ListenRevokedMessage{value.at("listenId").get<uint64_t>(), errorFrom(value.at("error"))};
    return std::nullopt;
}

// Reads a message; what the JSON library throws for a missing or mistyped field becomes a refusal. The
// refusal names the message's type, never its data, which may be large.
template <class Message, class Read>
Result<Message> readMessage(const json& value, Read read) {
    // Only the JSON library's exceptions become refusals; others, such as std::bad_alloc, pass on
    // to the caller.
    try {
        if (auto message = read(value)) return Result<Message>::success(std::move(*message));
        const auto type = value.find("type");
        // For example, type "onDisconnect" with kind "delete" ends as "Unreadable message: unknown
        // or malformed message of type onDisconnect".
        return refused<Message>("unknown or malformed message of type " + (type != value.end() && type->is_string() ? type->get<std::string>() : "none"));
    } catch (const json::exception& error) {
        return refused<Message>(error.what());
    }
}

}  // namespace

json toJson(const ClientMessage& message) { return std::visit(ClientToJson{}, message); }
json toJson(const ServerMessage& message) { return std::visit(ServerToJson{}, message); }

// The message type is spelled out because it appears only in readMessage's return type, where it
// cannot be deduced.
Result<ClientMessage> clientMessageFromJson(const json& value) { return readMessage<ClientMessage>(value, clientFrom); }
Result<ServerMessage> serverMessageFromJson(const json& value) { return readMessage<ServerMessage>(value, serverFrom); }

}  // namespace platform::cloud
