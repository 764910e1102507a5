#pragma once
// The table of the roads members take (each open, send, receive, page, list, search and count), one list for
// every area: each road made at a history size (its set-up, not measured) and walked once. The cost test walks
// every road at 100 and 10,000 under callgrind, the bench at 100 and 100,000, and compares each road's cost at
// the two: what a member does must not cost more for the history behind it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tandivo::test {

// One road, made for one walk.
class RoadScene {
public:
    virtual ~RoadScene() = default;
    // Walks the road once and lets everything it starts settle.
    virtual void walk() = 0;
    // The faults that could be made in this road, each by name, for the test that shows the table notices them:
    // walks a fault could add (whole reads of what grows with the history, run without any count of their own)
    // and, named kWithoutIndex, the index and its table (withIndexesDropped), each index of the stores it reads
    // dropped.
    virtual std::vector<std::string> seedableWalks() const { return {}; }
    // From now on the road has the named fault.
    virtual void seedWalk(const std::string& name) { (void)name; }
    // Empties what the scene's fixture keeps of the log: a capture records every line of every scene's walk, and
    // one grown over other walks costs the walk that outgrows it the copy of all it holds.
    virtual void forgetLog() {}
};

// How seedableWalks names an index dropped: this, then the index's name, " on " and its table.
inline constexpr const char* kWithoutIndex = "without index ";

struct MemberRoad {
    std::string name;
    // The road over a history of that many messages (or the rows its area keeps).
    std::function<std::unique_ptr<RoadScene>(int history)> make;
};

// The road whose scene is Scene, made from the history size.
template <class Scene>
MemberRoad sceneRoad(const char* name) {
    return {name, [](int history) -> std::unique_ptr<RoadScene> { return std::make_unique<Scene>(history); }};
}

// Every road of the table.
const std::vector<MemberRoad>& memberRoads();

// Each area's roads, in its own file.
std::vector<MemberRoad> chatEngineRoads();
std::vector<MemberRoad> chatContactsRoads();
std::vector<MemberRoad> applicationRoads();
std::vector<MemberRoad> altConversationRoads();
std::vector<MemberRoad> chatBackendRoads();
std::vector<MemberRoad> authRoads();
std::vector<MemberRoad> pushRoads();
std::vector<MemberRoad> interfaceRoads();

}  // namespace tandivo::test
