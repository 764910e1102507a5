/*
 * Passes a cancel on to the shared state; an empty handle ignores it.
 */
#include "platform/net/url_task.h"

#include "platform/net/url_task_state.h"

namespace platform::net {

void UrlTask::cancel() const {
    if (state_) state_->cancel();
}

}  // namespace platform::net
