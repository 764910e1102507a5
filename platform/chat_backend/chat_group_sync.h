#pragma once
// The backend's work on groups: the main node apps/<tenant>/groups/<g> is the truth, and each member's copy
// apps/<tenant>/users/<m>/groups/<g> follows it. A member taken out keeps a copy rewritten without them (the
// engine hears added and changed groups only); a removed group's copies go, and a group under an account's
// id is removed before it reaches anyone. The owner's new name in their own copy reaches the main node and
// every copy; anyone else's stays in their copy. Reads the tree for every decision; owned by the
// ChatBackendService, called on its observer queue one call at a time.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class World;
}

namespace platform::chat_backend {

class ChatGroupSync {
public:
    explicit ChatGroupSync(World& world) : world_(world) {}

    // The main node changed from before to after (as much of them as the commit showed).
    void mainChanged(const std::string& tenant, const std::string& group, const nlohmann::json& before,
                     const nlohmann::json& after);
    // member wrote name into its own copy of group.
    void copyRenamed(const std::string& tenant, const std::string& member, const std::string& group,
                     const std::string& name);

private:
    World& world_;
};

}  // namespace platform::chat_backend
