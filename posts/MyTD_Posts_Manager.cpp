#include "posts/MyTD_Posts_Manager.h"

#include "core/MyTD_PushManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace tandivo {

void MyTD_Posts_Manager::initializePosts() {
    MyTD_Utils::logCurrentMethod("MyTD_Posts_Manager:initializePosts");
    // The news topics are subscribed at every log-in through this call.
    MyTandivo::pushManager().initializePushToken("");
}

std::optional<MyTD_Post> MyTD_Posts_Manager::getPost(const std::string&, PostCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Posts_Manager:getPost");
    if (completion) {
        platform::Device::current().world().globalQueue(platform::Priority::Background).async(
            [completion = std::move(completion)] { completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0)); });
    }
    return std::nullopt;
}

std::vector<MyTD_Post> MyTD_Posts_Manager::getPostsOfSection(const std::string&) { return {}; }

std::vector<MyTD_Post> MyTD_Posts_Manager::getAllMyPosts() { return {}; }

std::vector<MyTD_Post> MyTD_Posts_Manager::getAllPostsFavorite() { return {}; }

}  // namespace tandivo
