#pragma once
// The serialisation modes of the records: which write a dictionary is for, and so which timestamps go out
// as the cloud database's server-timestamp placeholder. Plain values and functions; any thread.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tandivo {

// The mode texts the managers pass to getDictionary / getJson.
inline constexpr std::string_view DATA_FOR_DATABASE = "DATA_FOR_DATABASE";
inline constexpr std::string_view DATA_FOR_SERVER_CREATION = "DATA_FOR_SERVER_CREATION";
inline constexpr std::string_view DATA_FOR_SERVER_UPDATE = "DATA_FOR_SERVER_UPDATE";
inline constexpr std::string_view DATA_FOR_SERVER_USER_WRITING = "DATA_FOR_SERVER_USER_WRITING";
inline constexpr std::string_view DATA_FOR_SERVER_INVITATION_CREATED = "DATA_FOR_SERVER_INVITATION_CREATED";
inline constexpr std::string_view DATA_FOR_SERVER_INVITATION_ACCEPTED = "DATA_FOR_SERVER_INVITATION_ACCEPTED";

enum class MyTD_RecordMode : uint8_t {
    Database,
    ServerCreation,
    ServerUpdate,
    ServerUserWriting,
    ServerInvitationCreated,
    ServerInvitationAccepted,
    // Any other text: every field as stored, like Database, but without the parts kept for the local store.
    Other,
};

// Texts compare exactly; anything unknown is Other.
MyTD_RecordMode recordModeFromText(std::string_view text);
// The modes of writes that go to the cloud database.
bool isServerMode(MyTD_RecordMode mode);

// A set of modes: the modes in which a timestamp is written as the placeholder.
class MyTD_RecordModes {
public:
    constexpr MyTD_RecordModes() = default;
    constexpr MyTD_RecordModes(std::initializer_list<MyTD_RecordMode> modes) {
        for (MyTD_RecordMode mode : modes) bits_ |= bit(mode);
    }
    constexpr bool contains(MyTD_RecordMode mode) const { return (bits_ & bit(mode)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }

private:
    static constexpr uint32_t bit(MyTD_RecordMode mode) { return 1u << static_cast<uint32_t>(mode); }
    uint32_t bits_ = 0;
};

// The most common placeholder set: the first write of a node and every later write stamp the time.
inline constexpr MyTD_RecordModes kStampedOnCreationAndUpdate{MyTD_RecordMode::ServerCreation,
                                                              MyTD_RecordMode::ServerUpdate};
inline constexpr MyTD_RecordModes kStampedOnCreation{MyTD_RecordMode::ServerCreation};

// How one getDictionary call writes: its mode, and whether secret fields are masked (for the log only).
struct MyTD_RecordOutput {
    MyTD_RecordMode mode = MyTD_RecordMode::Database;
    bool maskSecrets = false;
};

// {".sv":"timestamp"}: the cloud database writes its own time in milliseconds in its place.
const nlohmann::json& serverTimestampPlaceholder();

}  // namespace tandivo
