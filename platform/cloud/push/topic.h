#pragma once
// The one rule for push topic names, checked by the PushClient before it asks and by the PushServer on
// every request: 1 to 900 characters of a-z, A-Z, 0-9 and - _ . ~ %. Stateless; any thread.
#include <string_view>

#include "platform/foundation/error.h"

namespace platform::cloud {

// Nothing when name is a valid topic, else an InvalidTopic error naming it.
OptionalError checkPushTopic(std::string_view name);

}  // namespace platform::cloud
