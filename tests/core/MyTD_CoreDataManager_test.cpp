/*
 * Runs the store manager against a database file in the test device's documents folder, from
 * naming and creating the file to querying and saving rows. Nothing is built until something needs
 * the store; from then on rows are created on a context, can be fetched from it at once, and
 * survive a reopen once saved. Fetches answer an optional, which keeps "no rows" (an empty list)
 * apart from "could not ask" (no value). The last test breaks the set-up to show how that failure
 * reaches creating, saving and fetching.
 */
#include <gtest/gtest.h>

#include "core/DB_Constants.h"
#include "core/MyTD_Environment.h"
#include "platform/foundation/log.h"
#include "tests/core/store_stack_fixture.h"

namespace tandivo::test {
namespace {

using platform::store::Predicate;

TEST(MyTD_CoreDataManagerNaming, TheStoreFileIsNamedAfterTheEnvironmentUnlessItIsProd) {
    // Only the exact lower-case "prod" goes without a prefix; "Prod" is treated like any other
    // environment and gets a file of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"test_marsek", "test_marsek_MyTandivoDataBase.sqlite"},
        {"prod", "MyTandivoDataBase.sqlite"},
        {"Prod", "Prod_MyTandivoDataBase.sqlite"},
    };
    for (const auto& [root, file] : cases) EXPECT_EQ(MyTD_CoreDataManager::storeFileName(root), file) << root;
}

TEST_F(StoreStackTest, TheStoreIsBuiltOnFirstUseInTheDocumentsFolder) {
    const auto file = device().documentsFolder() / "test_marsek_MyTandivoDataBase.sqlite";
    coreData().initialize();
    db().initialize();
    EXPECT_FALSE(std::filesystem::exists(file)) << "initialize builds nothing";
    EXPECT_EQ(coreData().applicationDocumentsDirectory(), device().documentsFolder());

    // Asking for the coordinator counts as first use: the file was absent after both initialize()
    // calls and exists after this one.
    EXPECT_EQ(coreData().persistentStoreCoordinator().file(), file);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(StoreStackTest, ARowIsFoundBeforeSaveOnTheSameContextAndAfterAReopen) {
    {
        // The lock covers creating, filling, fetching and saving as one unit. The enclosing block
        // ends before restart(), so neither the lock nor the row handle is held across the reopen.
        std::lock_guard lock(db().dbSynchObject());
        auto row = coreData().createEntity(DB_Messages::kEntityName);
        ASSERT_TRUE(row);
        // set() answers an error if there is one, so a false result means that the value was
        // taken.
        ASSERT_FALSE(row->set(DB_Messages::messageId, "m1"));
        ASSERT_FALSE(row->set(DB_Messages::ownerId, "ana"));
        EXPECT_EQ(messageIds(coreData().fetchEntitiesOfType(DB_Messages::kEntityName,
                                                            Predicate::equal(DB_Messages::ownerId, "ana"))),
                  std::set<std::string>{"m1"});
        coreData().saveWithCompletion([] {});
    }
    restart();
    EXPECT_EQ(messageIds(coreData().fetchAllEntitiesOfType(DB_Messages::kEntityName)), std::set<std::string>{"m1"});
}

TEST_F(StoreStackTest, MaxMinCountAndListsWorkOnAKeyedSubset) {
    saveMessage("a1", "ana", "c1", 300);
    saveMessage("a2", "ana", "c1", 100);
    saveMessage("a3", "ana", "c1", 200);
    saveMessage("a4", "ana", "c2", 999);
    saveMessage("b1", "bob", "c1", 1);
    // Both conditions matter for the results below: without the conversation a4 (999) would be the
    // maximum, and without the owner b1 (1) would be the minimum.
    const Predicate anaC1 =
        Predicate::equal(DB_Messages::ownerId, "ana") && Predicate::equal(DB_Messages::conversationId, "c1");

    auto max = coreData().fetchMaxValueOfType(DB_Messages::kEntityName, DB_Messages::timestamp_creation, anaC1);
    auto min = coreData().fetchMinValueOfType(DB_Messages::kEntityName, DB_Messages::timestamp_creation, anaC1);
    ASSERT_TRUE(max && min);
    EXPECT_EQ(max->text(DB_Messages::messageId), "a1");
    EXPECT_EQ(min->text(DB_Messages::messageId), "a2");
    EXPECT_EQ(coreData().countEntitiesOfType(DB_Messages::kEntityName, anaC1), 3);

    // The last two arguments are the sort field and ascending, here false: of 300, 200 and 100 the
    // limit of 2 keeps a1 and a3, in that order.
    auto newestTwo =
        coreData().fetchEntitiesOfType(DB_Messages::kEntityName, anaC1, 2, DB_Messages::timestamp_creation, false);
    ASSERT_TRUE(newestTwo);
    ASSERT_EQ(newestTwo->size(), 2u);
    EXPECT_EQ(newestTwo->at(0).text(DB_Messages::messageId), "a1");
    EXPECT_EQ(newestTwo->at(1).text(DB_Messages::messageId), "a3");
    EXPECT_EQ(coreData().fetchEntitiesOfType(DB_Messages::kEntityName, anaC1, 2)->size(), 2u);
    EXPECT_EQ(coreData().fetchEntitiesOfType(DB_Messages::kEntityName, anaC1, -1)->size(), 3u) << "below 1: no limit";
}

TEST_F(StoreStackTest, AnEntityWithoutRowsAnswersEmptyListsAndNoMaxOrMin) {
    // A known entity without rows gives a list that is present but empty. Compare the unknown
    // entity further down, which gives no list at all.
    auto none = coreData().fetchEntitiesOfType(DB_Constants::kEntityName, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(coreData().fetchAllEntitiesOfType(DB_Messages::kEntityName)->empty());
    EXPECT_FALSE(
        coreData().fetchMaxValueOfType(DB_Messages::kEntityName, DB_Messages::timestamp_creation, std::nullopt));
    EXPECT_FALSE(
        coreData().fetchMinValueOfType(DB_Messages::kEntityName, DB_Messages::timestamp_creation, std::nullopt));
    EXPECT_EQ(coreData().countEntitiesOfType(DB_Messages::kEntityName, std::nullopt), 0);

    platform::LogCapture log;
    EXPECT_FALSE(coreData().fetchEntitiesOfType("DB_Nothing", std::nullopt)) << "an unknown entity answers none";
    EXPECT_TRUE(log.contains("Fetch error - fetchEntitiesOfType: unknown entity \"DB_Nothing\""));
    EXPECT_FALSE(coreData().createEntity("DB_Nothing"));
}

TEST_F(StoreStackTest, AStoreThatCannotBeSetUpLogsAndEverySaveFailsWithoutCallingBack) {
    // A folder where the file should be: no store can be made there.
    std::filesystem::create_directories(device().documentsFolder() / "test_marsek_MyTandivoDataBase.sqlite");
    platform::LogCapture log;
    bool called = false;
    // This first use triggers the set-up and its failure, which is why the log capture is opened
    // beforehand.
    EXPECT_FALSE(coreData().createEntity(DB_Messages::kEntityName));
    coreData().saveWithCompletion([&called] { called = true; });
    EXPECT_FALSE(coreData().fetchAllEntitiesOfType(DB_Messages::kEntityName));
    // Gives a queued completion the chance to run before the check that it did not. A caller
    // therefore cannot count on the completion to learn that a save failed.
    world_.drain();
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.contains("Error setting up database: "));
    EXPECT_TRUE(log.contains("Save error: the store is not open"));
}

}  // namespace
}  // namespace tandivo::test
