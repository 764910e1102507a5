#include "app/walk/screens_walk.h"

#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/screen_checks/checked_screen.h"
#include "app/screen_checks/shown_fields.h"
#include "app/stop_signals.h"
#include "app/walk/chats_walk.h"
#include "app/walk/conversation_walk.h"
#include "app/walk/live_video_walk.h"
#include "app/walk/post_editor_walk.h"
#include "app/walk/post_page_walk.h"
#include "app/walk/shell_walk.h"
#include "app/walk/slide_show_walk.h"
#include "app/walk/sponsor_walk.h"
#include "app/walk/video_test_walk.h"
#include "app/walk/walk_fixed_texts.h"
#include "app/walk/walk_world.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/stop_request.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"

namespace tandivo::app {
namespace {

struct AreaEntry {
    const char* name;
    const char* members;  // who could not start, for the message
    std::unique_ptr<ScreensWalkArea> (*make)(platform::World&);
};

template <class Area>
std::unique_ptr<ScreensWalkArea> makeArea(platform::World& world) {
    return std::make_unique<Area>(world);
}

// The walk's order: each area starts in it, then their steps play in it.
const AreaEntry kAreas[] = {
    {"shell", "the demo member", makeShellWalk},
    {"conversation", "the chatting members", makeArea<ConversationWalk>},
    {"post_editor", "the post editor's member", makeArea<PostEditorWalk>},
    {"chats", "the group members", makeArea<ChatsWalk>},
    {"slide_show", "the slide shows' phone", makeArea<SlideShowWalk>},
    {"sponsor", "the sponsor page's member", makeArea<SponsorWalk>},
    {"post_page", "the post page's members", makeArea<PostPageWalk>},
    {"live_video", "the live session members", makeArea<LiveVideoWalk>},
    {"video_test", "the video test screens", makeArea<VideoTestWalk>},
};

constexpr const char* kLongTitle = " with long data (names of 60 characters, a group name of 100, titles of 200, "
                                   "a message of 65,536 bytes, an address of 4,096 characters)";

std::string numbered(size_t number, const std::string& name) {
    std::string prefix = std::to_string(number);
    if (prefix.size() < 2) prefix.insert(0, 2 - prefix.size(), '0');
    return prefix + "-" + name + ".png";
}

// What the walk's screens may show besides the string tables: the fields screens show of what its members
// wrote to the cloud (never the codes stored beside them), what they entered on their phones, and the texts
// the application fixes in code. On a phone's main queue.
nlohmann::json shownData(platform::World& world, const std::vector<ScreensWalkArea*>& areas) {
    nlohmann::json data = nlohmann::json::array(
        {screen_checks::shownFields(world.shared<platform::cloud::DatabaseServer>().value("/"),
                                    screen_checks::applicationShownFields()),
         walkFixedTexts()});
    for (const ScreensWalkArea* area : areas) data.push_back(area->enteredTexts());
    return data;
}

// The areas started on a walk World, let go in the reverse order of their making, as scoped objects are:
// the shell's, made first, holds the Device scope of the walk's phone the later ones were made under.
class StartedAreas {
public:
    StartedAreas() = default;
    StartedAreas(const StartedAreas&) = delete;
    StartedAreas& operator=(const StartedAreas&) = delete;
    ~StartedAreas() {
        while (!areas_.empty()) areas_.pop_back();
    }

    ScreensWalkArea& add(std::unique_ptr<ScreensWalkArea> area) { return *areas_.emplace_back(std::move(area)); }

private:
    std::vector<std::unique_ptr<ScreensWalkArea>> areas_;
};

// Replaces folder's index.md with index in one step: a reader, or a walk stopped midway, never sees a torn one.
bool writeIndex(const std::filesystem::path& folder, const std::string& index) {
    if (auto error = platform::writeFileAtomically(folder / "index.md", platform::bytesOf(index), 0644,
                                                   platform::Durability::Process)) {
        std::fprintf(stderr, "tandivo --screens: index.md not written: %s\n", error->text().c_str());
        return false;
    }
    return true;
}

// The walk asked to stop before its steps began, after started of its areas had started: the folder's
// index.md stays the previous walk's.
int stoppedBeforeTheSteps(int signal, size_t started, size_t areas) {
    std::printf("tandivo --screens: stopping, asked by %s before the first step (%zu of %zu areas started); "
                "index.md left as it was\n",
                StopSignals::name(signal), started, areas);
    std::printf("tandivo --screens: stopped cleanly\n");
    return 0;
}

// Plays the areas on one fresh walk World: each area starts, in order, then their steps play in order into
// folder under one index that begins with title. Answers 0 when every step passed. A stop asked between two
// steps ends the walk there cleanly, with the index of the steps played and a line saying where it stopped.
int playAreas(const std::vector<const AreaEntry*>& entries, const std::filesystem::path& folder,
              const std::string& title, StopSignals& stop) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "tandivo --screens: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    WalkWorld walkWorld;
    if (const std::string problem = walkWorld.prepare(); !problem.empty()) {
        std::fprintf(stderr, "tandivo --screens: the walk's World could not be made: %s\n", problem.c_str());
        return 1;
    }
    platform::passStopPoint("the walk's World made");
    if (const int signal = stop.requested()) return stoppedBeforeTheSteps(signal, 0, entries.size());
    platform::World& world = walkWorld.world();
    int failures = 0;
    int stoppedBy = 0;
    size_t played = 0;
    {
        StartedAreas started;
        std::vector<ScreensWalkArea*> areas;
        for (const AreaEntry* entry : entries) {
            areas.push_back(&started.add(entry->make(world)));
            if (const std::string problem = areas.back()->start(); !problem.empty()) {
                std::fprintf(stderr, "tandivo --screens: %s could not start: %s\n", entry->members, problem.c_str());
                return 1;
            }
            // The areas' starts are the walk's longest work before its first step: a stop is answered after
            // the one it came in, never after all of them.
            platform::passStopPoint("an area of the walk started");
            if (const int signal = stop.requested()) return stoppedBeforeTheSteps(signal, areas.size(), entries.size());
        }
        // Every step of every area, with the area it belongs to.
        std::vector<std::pair<ScreensWalkArea*, ScreensWalkStep>> steps;
        for (ScreensWalkArea* area : areas) {
            for (auto& step : area->steps()) steps.emplace_back(area, std::move(step));
        }
        std::string index = title;
        for (size_t i = 0; i < steps.size() && !stoppedBy; ++i) {
            auto& [area, step] = steps[i];
            std::string problem;
            if (step.relaunch) area->relaunchPhone();
            platform::Device* device = step.device ? step.device : area->phone();
            const std::string file = numbered(i + 1, step.name);
            if (!device) {
                problem = "the step names no phone";
            } else {
                device->runAsMain([&] { problem = step.action(); });
                if (step.settle) world.drain();
                device->runAsMain([&] {
                    for (const std::string& found : screen_checks::writeCheckedScreen(
                             platform::ui::Application::current(), folder / file, shownData(world, areas), {})) {
                        problem += (problem.empty() ? "" : "; ") + found;
                    }
                });
            }
            index += "- `" + file + "`: " + step.description + (problem.empty() ? "" : " **Problem: " + problem + "**") + "\n";
            std::printf("tandivo --screens: %s %s%s\n", file.c_str(), problem.empty() ? "ok" : "FAILED: ", problem.c_str());
            failures += problem.empty() ? 0 : 1;
            if (!step.settle) world.drain();
            played = i + 1;
            platform::passStopPoint("a step of the walk pictured");
            stoppedBy = stop.requested();
        }
        if (stoppedBy && played < steps.size()) {
            index += "\nStopped by " + std::string(StopSignals::name(stoppedBy)) + " after step " + std::to_string(played) +
                     " of " + std::to_string(steps.size()) + ".\n";
        }
        if (!writeIndex(folder, index)) ++failures;
        world.drain();
    }
    if (stoppedBy) {
        std::printf("tandivo --screens: stopping, asked by %s after %zu steps; index.md lists them\n",
                    StopSignals::name(stoppedBy), played);
        std::printf("tandivo --screens: %d failed, pictures and index.md in %s\n", failures, folder.c_str());
        std::printf("tandivo --screens: stopped cleanly\n");
        return failures == 0 ? 0 : 1;
    }
    std::printf("tandivo --screens: %d failed, pictures and index.md in %s\n", failures, folder.c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace

std::vector<std::string> screensWalkAreas() {
    std::vector<std::string> names;
    for (const AreaEntry& entry : kAreas) names.emplace_back(entry.name);
    return names;
}

int runScreensWalk(const std::filesystem::path& folder, StopSignals& stop, WalkLength length) {
    setWalkLength(length);
    std::vector<const AreaEntry*> entries;
    for (const AreaEntry& entry : kAreas) entries.push_back(&entry);
    return playAreas(entries, folder,
                     std::string("# The screens walk") + (length == WalkLength::Long ? kLongTitle : "") +
                         "\n\nOne picture per step, on a fresh World with a demo member.\n\n",
                     stop);
}

int runScreensWalkArea(const std::string& area, const std::filesystem::path& folder, StopSignals& stop,
                       WalkLength length) {
    setWalkLength(length);
    for (const AreaEntry& entry : kAreas) {
        if (entry.name != area) continue;
        return playAreas({&entry}, folder,
                         std::string("# The screens walk") + (length == WalkLength::Long ? kLongTitle : "") + ": " +
                             area +
                             "\n\nOne picture per step of this area alone, on a fresh World "
                             "of its own.\n\n",
                         stop);
    }
    std::fprintf(stderr, "tandivo: %s\n", screensWalkAreaRefusal(area).c_str());
    return 2;
}

std::string screensWalkAreaRefusal(const std::string& area) {
    std::string names;
    for (const AreaEntry& entry : kAreas) {
        if (entry.name == area) return "";
        names += std::string(names.empty() ? "" : ", ") + entry.name;
    }
    return "no area \"" + area + "\"; the areas are " + names;
}

}  // namespace tandivo::app
