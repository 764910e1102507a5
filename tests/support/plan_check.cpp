/*
 * Judges recorded query plans in two ways: by the words of their steps, and by the step counts
 * measured over two history sizes. Both checks skip the statements that the rules allow to walk,
 * and both return readable lines, so an empty list means no fault was found. Statements are
 * matched between the two records by their exact SQL text.
 */
#include "tests/support/plan_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace tandivo::test {
namespace {

// The table a SCAN or SEARCH step reads ("SCAN messages USING INDEX i" -> "messages"); none for other
// steps, for a constant row and for a table-valued function (a pragma).
std::optional<std::string> tableOf(const std::string& step) {
    for (const std::string verb : {"SCAN ", "SEARCH "}) {
        if (!step.starts_with(verb)) continue;
        const std::string rest = step.substr(verb.size());
        if (rest.starts_with("CONSTANT ROW") || rest.find("VIRTUAL TABLE") != std::string::npos) return std::nullopt;
        // When the name ends the step there is no space, and the whole rest is taken: "SCAN
        // messages" gives "messages".
        return rest.substr(0, rest.find(' '));
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> planFaults(const std::vector<platform::store::QueryPlan>& plans, const PlanRules& rules) {
    std::vector<std::string> faults;
    const auto growing = [&](const std::string& table) {
        return std::find(rules.growingTables.begin(), rules.growingTables.end(), table) != rules.growingTables.end();
    };
    for (const auto& plan : plans) {
        if (rules.allowedWalks.contains(plan.sql)) continue;
        // Remembered across the steps of one plan, because a sorting step names no table: it
        // counts as a fault only after an earlier step read a growing table. Sorting rows of
        // bounded tables alone passes.
        bool readsGrowing = false;
        for (const auto& step : plan.steps) {
            if (auto table = tableOf(step)) {
                if (!growing(*table) && !rules.boundedTables.contains(*table)) {
                    faults.push_back(plan.sql + ": reads " + *table + ", a table named nowhere");
                }
                readsGrowing = readsGrowing || growing(*table);
                // A SEARCH of a growing table passes here, however wide its range; stepFaults
                // measures that.
                if (growing(*table) && step.starts_with("SCAN ")) faults.push_back(plan.sql + ": " + step);
            }
            if (step.find("TEMP B-TREE") != std::string::npos && readsGrowing) faults.push_back(plan.sql + ": " + step);
        }
    }
    return faults;
}

std::vector<std::string> stepFaults(const std::vector<platform::store::QueryPlan>& smaller,
                                    const std::vector<platform::store::QueryPlan>& larger, const PlanRules& rules) {
    std::vector<std::string> faults;
    const auto find = [](const std::vector<platform::store::QueryPlan>& plans, const std::string& sql) {
        return std::find_if(plans.begin(), plans.end(), [&](const auto& plan) { return plan.sql == sql; });
    };
    for (const auto& plan : larger) {
        if (rules.allowedWalks.contains(plan.sql) || plan.uses.uses == 0) continue;
        const auto before = find(smaller, plan.sql);
        // Without a measured use over the smaller history there is nothing to compare with, so the
        // statement is reported rather than passed over.
        if (before == smaller.end() || before->uses.uses == 0) {
            faults.push_back(plan.sql + ": run over the larger history only");
            continue;
        }
        const uint64_t steps = before->uses.mostSteps;
        // With 1,000 steps before, up to 1,250 pass and 1,251 is a fault. The fixed 50 keeps tiny
        // counts from failing on noise: 4 steps may become 54, as the fifth rounds down to 0.
        if (plan.uses.mostSteps > steps + steps / 5 + 50) {
            faults.push_back(plan.sql + ": " + std::to_string(steps) + " steps over the smaller history, " +
                             std::to_string(plan.uses.mostSteps) + " over the larger");
        }
    }
    // The loop above starts from the larger record, so statements missing there altogether can
    // only be found from this side.
    for (const auto& plan : smaller) {
        if (plan.uses.uses > 0 && !rules.allowedWalks.contains(plan.sql) && find(larger, plan.sql) == larger.end()) {
            faults.push_back(plan.sql + ": run over the smaller history only");
        }
    }
    return faults;
}

std::string describePlans(const std::vector<platform::store::QueryPlan>& plans) {
    std::string text;
    for (const auto& plan : plans) {
        text += plan.sql + "\n";
        if (plan.steps.empty()) text += "    (no table read)\n";
        for (const auto& step : plan.steps) text += "    " + step + "\n";
        if (plan.uses.uses > 0) {
            text += "    (" + std::to_string(plan.uses.uses) + " uses, the costliest " +
                    std::to_string(plan.uses.mostSteps) + " steps)\n";
        }
    }
    return text;
}

}  // namespace tandivo::test
