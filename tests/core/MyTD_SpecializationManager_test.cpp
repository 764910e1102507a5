// The fixed specialization table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MyTD_SpecializationManager.h"

namespace tandivo::test {
namespace {

// Checks the table's answers: the id list holds GENERIC_ID alone, yet ALL is also accepted and
// names itself. Lookup is by exact id, so generic_id in lower case, the name Tutte and an empty id
// each give an empty name.
TEST(MyTD_SpecializationManager, AnswersTheTablesNamesAndIds) {
    const MyTD_SpecializationManager table;
    EXPECT_EQ(table.getSpecializationAll(), "ALL");
    EXPECT_EQ(table.getAllSpecializationIds(), std::vector<std::string>{"GENERIC_ID"});
    EXPECT_EQ(table.getAllSpecializationNames(), std::vector<std::string>{"Tutte"});
    const std::pair<std::string, std::string> names[] = {
        {"GENERIC_ID", "Tutte"}, {"ALL", "ALL"}, {"generic_id", ""}, {"Tutte", ""}, {"", ""}};
    for (const auto& [id, name] : names) EXPECT_EQ(table.getSpecializationNameWithId(id), name) << id;
}

}  // namespace
}  // namespace tandivo::test
