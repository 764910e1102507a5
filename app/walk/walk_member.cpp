#include "app/walk/walk_member.h"

#include "app/walk/walk_data.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/stop_request.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "shell/MySystem.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::app {

WalkRegistration registerWalkMember(platform::World& world, platform::Device& device, const WalkMember& member,
                                    const std::string& password, WalkLaunch launch) {
    WalkRegistration made;
    device.runAsMain([&] {
        MyTandivo::configure();
        // A first launch decides the root mode before anything is stored: the tab bar, whatever mode the
        // member's log-in then brings for the next launch, and the top-level screens agree with that root.
        if (launch == WalkLaunch::First) MySystem::withLateralMenu();
        MyTandivo::loginManager().registerNewUser(walkFirstName(member.first), walkLastName(member.last), member.email, password, member.city,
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
    // The longest work of an area's start: a stop that comes meanwhile is answered once the area has started.
    platform::passStopPoint("a member of the walk registered");
    return made;
}

}  // namespace tandivo::app
