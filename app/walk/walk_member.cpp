#include "app/walk/walk_member.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::app {

WalkRegistration registerWalkMember(platform::World& world, platform::Device& device, const WalkMember& member,
                                    const std::string& password) {
    WalkRegistration made;
    device.runAsMain([&] {
        MyTandivo::configure();
        MyTandivo::loginManager().registerNewUser(member.first, member.last, member.email, password, member.city,
                                                  member.affiliation, "GENERIC_ID",
                                                  [&](const auto& uid, const auto& error) {
                                                      if (error) made.problem = "registration: " + error->text();
                                                      if (uid) made.uid = *uid;
                                                  });
    });
    world.drain();
    device.runAsMain([&] {
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto& error) {
            if (error) made.problem = "log-in start: " + error->text();
        });
    });
    world.drain();
    return made;
}

}  // namespace tandivo::app
