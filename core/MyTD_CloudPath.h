#pragma once
// References under the environment root built from ids that come from outside (the cloud, a screen, another
// member): an id that is not one valid key of the database (empty, or with . # $ [ ] / or control
// characters) answers the database's InvalidArgument error instead of a reference, so it can never name
// another node. Plain functions of the current Device's database; any thread.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"

namespace tandivo {

struct MyTD_CloudPath {
    using Reference = platform::Result<platform::cloud::DatabaseReference>;

    // The environment root node of the current Device's database.
    static platform::cloud::DatabaseReference environmentRoot();
    // parent/id when id is one valid key; parent's error, or else the id's error.
    static Reference keyed(const Reference& parent, const std::string& id);
    // ref/relativePath (a fixed path of the application's own); ref's error passes through.
    static Reference below(Reference ref, std::string_view relativePath);
    // values (paths below ref to values) keyed by their paths below the environment root instead, so that
    // they can go into one update with the values of other places; ref's error passes through, and a ref
    // outside the environment root gives InvalidArgument.
    static platform::Result<nlohmann::json> valuesFromEnvironmentRoot(const Reference& ref,
                                                                      const nlohmann::json& values);
};

}  // namespace tandivo
