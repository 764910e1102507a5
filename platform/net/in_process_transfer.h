#pragma once
// Runs one request against an in-process handler of the World: the handler is called from a task of the
// World's global queue, its reply becomes the task's callbacks, and a World-time timer enforces the
// request's time limit. No thread of its own. Called by the UrlLoader with its Device current.
#include <memory>

#include "platform/net/url_handler_registry.h"
#include "platform/net/url_request.h"

namespace platform {
class World;
}

namespace platform::net {

class UrlTaskState;

void startInProcessTransfer(World& world, UrlHandler handler, UrlRequest request, std::shared_ptr<UrlTaskState> state);

}  // namespace platform::net
