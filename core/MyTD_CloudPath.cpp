/*
 * Builds database references step by step, carrying a failure along instead of throwing. An id
 * from outside goes through keyed, which validates it before it becomes a child; the application's
 * own paths go through below, which does not check them. The last function turns a finished
 * reference back into a path relative to the environment root.
 */
#include "core/MyTD_CloudPath.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_Environment.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/errors.h"
#include "platform/runtime/device.h"

namespace tandivo {

platform::cloud::DatabaseReference MyTD_CloudPath::environmentRoot() {
    return platform::cloud::Database::of(platform::Device::current()).reference(kEnvironmentRootName);
}

MyTD_CloudPath::Reference MyTD_CloudPath::keyed(const Reference& parent, const std::string& id) {
    // The parent's error wins, so a chain of calls reports the first id that failed.
    if (!parent.ok()) return parent;
    if (auto error = platform::cloud::validateKey(id)) return Reference::failure(*error);
    return Reference::success(parent.value->child(id));
}

MyTD_CloudPath::Reference MyTD_CloudPath::below(Reference ref, std::string_view relativePath) {
    if (ref.ok()) ref.value = ref.value->child(relativePath);
    return ref;
}

platform::Result<nlohmann::json> MyTD_CloudPath::valuesFromEnvironmentRoot(const Reference& ref,
                                                                           const nlohmann::json& values) {
    using Rooted = platform::Result<nlohmann::json>;
    if (!ref.ok()) return Rooted::failure(*ref.error);
    const std::string rootUrl = environmentRoot().url();
    std::vector<std::string> keys;
    // Climbs from ref to the environment root, comparing addresses. A node without a key is the
    // top of the database, reached only when the root was not on the way up.
    for (std::optional<platform::cloud::DatabaseReference> at = *ref.value; at->url() != rootUrl; at = at->parent()) {
        const auto key = at->key();
        if (!key) {
            return Rooted::failure(platform::cloud::databaseError(platform::cloud::DatabaseError::InvalidArgument,
                                                                  "not below the environment root: " + ref.value->url()));
        }
        // The climb meets the deepest key first, so each is put in front to restore reading order.
        keys.insert(keys.begin(), *key);
    }
    // With ref two levels down at a/b, the prefix is "a/b/" and the path "x" becomes "a/b/x". When
    // ref is the root itself the prefix stays empty and paths are unchanged.
    std::string prefix;
    for (const std::string& key : keys) prefix += key + "/";
    nlohmann::json rooted = nlohmann::json::object();
    for (const auto& [path, value] : values.items()) rooted[prefix + path] = value;
    return Rooted::success(std::move(rooted));
}

}  // namespace tandivo
