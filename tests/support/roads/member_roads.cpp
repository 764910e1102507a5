/*
 * Gathers the areas' roads into one table, in the order the areas are listed.
 */
#include "tests/support/roads/member_roads.h"

namespace tandivo::test {

const std::vector<MemberRoad>& memberRoads() {
    // Built on the first call only; later calls return the same vector.
    static const std::vector<MemberRoad> roads = [] {
        std::vector<MemberRoad> all;
        for (auto area : {chatEngineRoads, chatContactsRoads, applicationRoads, altConversationRoads, chatBackendRoads, authRoads, pushRoads,
                          interfaceRoads}) {
            // Each area returns a fresh vector by value, so its roads can be moved out.
            for (auto& road : area()) all.push_back(std::move(road));
        }
        return all;
    }();
    return roads;
}

}  // namespace tandivo::test
