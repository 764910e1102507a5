#include "core/MyTD_CloudPath.h"

#include <utility>

#include "core/MyTD_Environment.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/runtime/device.h"

namespace tandivo {

platform::cloud::DatabaseReference MyTD_CloudPath::environmentRoot() {
    return platform::cloud::Database::of(platform::Device::current()).reference(kEnvironmentRootName);
}

MyTD_CloudPath::Reference MyTD_CloudPath::keyed(const Reference& parent, const std::string& id) {
    if (!parent.ok()) return parent;
    if (auto error = platform::cloud::validateKey(id)) return Reference::failure(*error);
    return Reference::success(parent.value->child(id));
}

MyTD_CloudPath::Reference MyTD_CloudPath::below(Reference ref, std::string_view relativePath) {
    if (ref.ok()) ref.value = ref.value->child(relativePath);
    return ref;
}

}  // namespace tandivo
