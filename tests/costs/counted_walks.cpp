#include "tests/costs/counted_walks.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/instruction_count.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

// The argument naming the file of walks to count, a line "<road>\t<seed>" each; their costs are written beside
// it, a line of ten counts each (the smaller size's, then the larger's).
constexpr std::string_view kAsked = "--count-walks=";

std::filesystem::path countedFile(const std::filesystem::path& asked) { return asked.string() + ".counted"; }

void write(std::ostream& out, const RoadCost& cost) {
    out << cost.instructions.value_or(0) << ' ' << cost.storeSteps << ' ' << cost.storeScanSteps << ' '
        << cost.storeSorts << ' ' << cost.childrenStepped;
}

// A cost as written, its instructions among it; nothing when the line is short.
std::optional<RoadCost> read(std::istream& in) {
    RoadCost cost;
    uint64_t instructions = 0;
    if (!(in >> instructions >> cost.storeSteps >> cost.storeScanSteps >> cost.storeSorts >> cost.childrenStepped)) {
        return std::nullopt;
    }
    cost.instructions = instructions;
    return cost;
}

const MemberRoad* roadNamed(const std::string& name) {
    for (const auto& road : memberRoads()) {
        if (road.name == name) return &road;
    }
    return nullptr;
}

}  // namespace

void countInstructionsWhereUndecided(const std::vector<SeededWalk>& walks, std::vector<RoadGrowth>& growths) {
    std::vector<size_t> undecided;
    for (size_t i = 0; i < walks.size(); ++i) {
        if (undecidedWithoutInstructions(growths[i])) undecided.push_back(i);
    }
    if (undecided.empty()) return;
    TempFolder folder;
    const std::filesystem::path asked = folder.path() / "walks";
    {
        std::ofstream out(asked);
        for (size_t i : undecided) out << walks[i].road->name << '\t' << walks[i].seed << '\n';
    }
    // This same program, whose main counts the walks the file names (countAskedWalks).
    const int status = runUnderCallgrind(std::filesystem::read_symlink("/proc/self/exe").string(),
                                         {std::string(kAsked) + asked.string()});
    ASSERT_EQ(status, 0) << "the run counting the walks under callgrind failed";
    std::ifstream in(countedFile(asked));
    for (size_t i : undecided) {
        const auto smaller = read(in);
        const auto larger = read(in);
        ASSERT_TRUE(smaller && larger) << "no count of " << walks[i].road->name << " + " << walks[i].seed;
        EXPECT_GT(*smaller->instructions, 0u) << walks[i].road->name << " + " << walks[i].seed;
        growths[i] = {*smaller, *larger};
    }
}

int countAskedWalks(int argc, char** argv) {
    std::filesystem::path asked;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(kAsked)) asked = argv[i] + kAsked.size();
    }
    if (asked.empty()) return -1;
    std::vector<SeededWalk> walks;
    std::ifstream in(asked);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        const MemberRoad* road = roadNamed(line.substr(0, tab));
        if (tab == std::string::npos || !road) {
            std::fprintf(stderr, "no road to count in \"%s\"\n", line.c_str());
            return 1;
        }
        walks.push_back({road, line.substr(tab + 1)});
    }
    // All in one span of callgrind's instrumentation, as the test counts them; written back in the order asked.
    const std::vector<RoadGrowth> growths = walkAtBothSizes(walks);
    std::ofstream out(countedFile(asked));
    for (const auto& growth : growths) {
        write(out, growth.smaller);
        out << '\n';
        write(out, growth.larger);
        out << '\n';
    }
    return out.good() ? 0 : 1;
}

}  // namespace tandivo::test
