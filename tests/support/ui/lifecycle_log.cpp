/*
 * Filters events by their ending after take() has emptied the log, so layout events are gone for
 * good.
 */
#include "tests/support/ui/lifecycle_log.h"

namespace tandivo::test {

std::vector<std::string> LifecycleLog::takeWithoutLayout() {
    std::vector<std::string> kept;
    for (auto& event : take()) {
        if (!event.ends_with(".willLayout") && !event.ends_with(".didLayout")) kept.push_back(std::move(event));
    }
    return kept;
}

}  // namespace tandivo::test
