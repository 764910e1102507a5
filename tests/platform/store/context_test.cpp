/*
 * Exercises the life of stored objects through a context: insert, change, fetch, save, delete and
 * page. Most tests change objects through handles, fetch them back while the changes are still
 * pending, and some reopen the store to see what reached the file. Saves, sets and removes return
 * an optional error, so ASSERT_FALSE on them means success; fetches, inserts and aggregates return
 * a result to be checked with ok() first.
 */
#include <gtest/gtest.h>

#include "tests/platform/store/store_fixture.h"

namespace platform::store::test {
namespace {

using P = Predicate;

TEST_F(StoreTest, InsertedObjectIsFoundBeforeSaveAndAfterReopenOnlyWhenSaved) {
    open();
    insert("saved", "ana", 10);
    EXPECT_EQ(idsWhere(P::equal("ownerId", "ana")), std::set<std::string>{"saved"}) << "visible before save";
    EXPECT_TRUE(context().hasChanges());
    ASSERT_FALSE(context().save());
    EXPECT_FALSE(context().hasChanges());

    insert("unsaved", "ana", 11);
    EXPECT_EQ(idsWhere(P::equal("ownerId", "ana")), (std::set<std::string>{"saved", "unsaved"}));
    close();  // without a save: the open transaction is rolled back

    // Only the row saved before close is left. The second insert was visible to the fetch above
    // but was never saved.
    open();
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"saved"});
}

TEST_F(StoreTest, EveryAttributeTypeRoundTripsThroughTheFile) {
    open();
    Object object = insert("m1", "ana", -5);
    ASSERT_FALSE(object.set("score", int64_t{3}));  // an integer is accepted for a real
    ASSERT_FALSE(object.set("flag", false));
    ASSERT_FALSE(object.set("payload", Bytes{}));  // empty bytes are not null
    // The length is passed because construction from a plain literal would stop at the zero byte:
    // 3 + 1 + 5 = 9 characters.
    ASSERT_FALSE(object.set("body", std::string("two\0parts", 9)));
    ASSERT_FALSE(context().save());
    // Reopening drops the old store, so the reads below must come from the file and not from the
    // object that was just set.
    open();

    auto objects = context().fetch(FetchRequest{kMessage});
    ASSERT_TRUE(objects.ok());
    ASSERT_EQ(objects.value->size(), 1u);
    const Object& read = objects.value->front();
    EXPECT_EQ(read.integer("timestamp"), -5);
    EXPECT_EQ(read.real("score"), 3.0);
    EXPECT_EQ(read.boolean("flag"), false);
    EXPECT_EQ(read.bytes("payload"), Bytes{});
    EXPECT_EQ(read.text("body"), std::string("two\0parts", 9));
    EXPECT_EQ(read.text("timestamp"), std::nullopt) << "a typed read of another type answers none";
    // Reading an undeclared attribute answers null, while setting one is an error, as the next
    // test shows.
    EXPECT_TRUE(isNull(read.value("undeclared")));
    EXPECT_GT(read.rowId(), 0);
}

TEST_F(StoreTest, SetRefusesWhatTheModelDoesNotDeclare) {
    open();
    Object object = insert("m1", "ana");
    struct Case {
        const char* attribute;
        Value value;
        int64_t code;
    };
    // Each row pairs a declared attribute with a value of the wrong type, and the last names an
    // attribute the model lacks. Even an integer for a boolean is refused, though an integer for a
    // real is accepted.
    const Case cases[] = {
        {"timestamp", std::string("12"), int64_t(StoreErrorCode::Model)},
        {"flag", int64_t{1}, int64_t(StoreErrorCode::Model)},
        {"score", std::string("1.5"), int64_t(StoreErrorCode::Model)},
        {"payload", std::string("bytes"), int64_t(StoreErrorCode::Model)},
        {"body", int64_t{7}, int64_t(StoreErrorCode::Model)},
        {"nope", std::string("x"), int64_t(StoreErrorCode::Model)},
    };
    for (const Case& c : cases) {
        auto error = object.set(c.attribute, c.value);
        ASSERT_TRUE(error) << c.attribute;
        EXPECT_EQ(error->code, c.code) << c.attribute;
    }
    // Value{} is null and fits every type, so it clears body even though the integer 7 was refused
    // for it.
    EXPECT_FALSE(object.set("body", Value{})) << "null clears any attribute";
    EXPECT_FALSE(context().insert("Nope").ok());

    ASSERT_FALSE(context().remove(object));
    // The handle outlives the row it stood for. Setting through it must answer Detached, both
    // after the removal and after the store itself is gone.
    auto afterDelete = object.set("body", "late");
    ASSERT_TRUE(afterDelete);
    EXPECT_EQ(afterDelete->code, int64_t(StoreErrorCode::Detached));
    close();
    auto afterClose = object.set("body", "late");
    ASSERT_TRUE(afterClose);
    EXPECT_EQ(afterClose->code, int64_t(StoreErrorCode::Detached));
}

TEST_F(StoreTest, ChangesThroughAnyHandleReachTheNextFetch) {
    open();
    insert("m1", "ana", 1);
    ASSERT_FALSE(context().save());
    auto first = context().fetch(FetchRequest{kMessage, P::equal("messageId", "m1")});
    ASSERT_TRUE(first.ok());
    Object copy = first.value->front();
    // This edit is not saved. The fetch by the new body below must still find the row, so pending
    // changes have to count in the predicate and not only in the returned object.
    ASSERT_FALSE(copy.set("body", "edited"));
    EXPECT_EQ(first.value->front().text("body"), "edited") << "copies share the object";

    auto second = context().fetch(FetchRequest{kMessage, P::equal("body", "edited")});
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second.value->size(), 1u);
    EXPECT_TRUE(second.value->front() == copy) << "the same row";
    EXPECT_EQ(second.value->front().integer("timestamp"), 1) << "untouched attributes keep their value";
}

TEST_F(StoreTest, DeleteRemovesWrittenAndPendingObjects) {
    open();
    Object kept = insert("kept", "ana");
    Object written = insert("written", "ana");
    ASSERT_FALSE(context().save());
    // Inserted after the save, so this object exists only as a pending change when it is removed,
    // while written is already stored.
    Object pending = insert("pending", "ana");

    ASSERT_FALSE(context().remove(written));
    ASSERT_FALSE(context().remove(pending));
    ASSERT_FALSE(context().remove(pending)) << "a second delete does nothing";
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"kept"});
    // The deletes must also hold once saved, so the same set is checked again after a reopen.
    ASSERT_FALSE(context().save());
    open();
    EXPECT_EQ(idsWhere(std::nullopt), std::set<std::string>{"kept"});
}

TEST_F(StoreTest, CountMaxAndMinWorkOnAKeyedSubset) {
    open();
    insert("a1", "ana", 30);
    insert("a2", "ana", 10);
    insert("a3", "ana", 20);
    insert("a4", "ana");  // no timestamp: never the max nor the min
    // bob's 99 and 1 lie outside ana's range of 10 to 30, so a max or min that ignored the
    // predicate would pick his rows.
    insert("b1", "bob", 99);
    insert("b2", "bob", 1);

    const P ana = P::equal("ownerId", "ana");
    auto count = context().count(kMessage, ana);
    ASSERT_TRUE(count.ok());
    // a4 has no timestamp but still counts, because count looks at rows and not at the attribute.
    EXPECT_EQ(*count.value, 4);
    auto max = context().max(kMessage, "timestamp", ana);
    auto min = context().min(kMessage, "timestamp", ana);
    ASSERT_TRUE(max.ok() && min.ok());
    // There are two levels to check: ok() says the query ran, and the optional inside says whether
    // a row was found.
    ASSERT_TRUE(max.value->has_value() && min.value->has_value());
    EXPECT_EQ((*max.value)->text("messageId"), "a1");
    EXPECT_EQ((*min.value)->text("messageId"), "a2");

    // No matching row is a success with an empty optional. An undeclared attribute is a failure
    // instead.
    auto nobody = context().max(kMessage, "timestamp", P::equal("ownerId", "carl"));
    ASSERT_TRUE(nobody.ok());
    EXPECT_FALSE(nobody.value->has_value());
    EXPECT_FALSE(context().max(kMessage, "undeclared", std::nullopt).ok());
}

TEST_F(StoreTest, AnEmptyEntityAnswersEmptyListsZeroAndNoExtremum) {
    open();
    auto all = context().fetch(FetchRequest{kMessage});
    ASSERT_TRUE(all.ok());
    EXPECT_TRUE(all.value->empty());
    EXPECT_EQ(*context().count(kMessage, std::nullopt).value, 0);
    auto max = context().max(kMessage, "timestamp", std::nullopt);
    auto min = context().min(kMessage, "timestamp", std::nullopt);
    ASSERT_TRUE(max.ok() && min.ok());
    EXPECT_FALSE(max.value->has_value());
    EXPECT_FALSE(min.value->has_value());
}

TEST_F(StoreTest, SortsLimitAndOffsetPageThroughTheRows) {
    open();
    // m0 gets 1000, m1 gets 999 and so on down to m59 with 941. Odd numbers belong to ana and even
    // ones to bob, 30 rows each.
    for (int i = 0; i < 60; ++i) insert("m" + std::to_string(i), i % 2 ? "ana" : "bob", 1000 - i);
    ASSERT_FALSE(context().save());

    std::vector<int64_t> seen;
    // The offsets run 0, 25, 50, 75 and give pages of 25, 25, 10 and 0 rows. The empty page ends
    // the loop.
    for (int64_t offset = 0;; offset += 25) {
        auto page = context().fetch(FetchRequest{kMessage, std::nullopt, {{"timestamp", true}}, 25, offset});
        ASSERT_TRUE(page.ok());
        if (page.value->empty()) break;
        EXPECT_LE(page.value->size(), 25u);
        for (const Object& object : *page.value) seen.push_back(*object.integer("timestamp"));
    }
    ASSERT_EQ(seen.size(), 60u);
    // Checked across page borders: a row repeated or skipped would break the count of 60 or the
    // order.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Two keys: owner ascending, then newest first within an owner.
    auto sorted = context().fetch(FetchRequest{kMessage, std::nullopt, {{"ownerId", true}, {"timestamp", false}}, 3});
    ASSERT_TRUE(sorted.ok());
    ASSERT_EQ(sorted.value->size(), 3u);
    // ana sorts before bob, and her newest rows are m1 with 999 and m3 with 997. bob's m0 has 1000
    // but comes after all of hers.
    EXPECT_EQ(sorted.value->at(0).text("messageId"), "m1");
    EXPECT_EQ(sorted.value->at(1).text("messageId"), "m3");

    // A limit of 0 means no limit here, so offset 55 of 60 rows leaves 5.
    auto offsetOnly = context().fetch(FetchRequest{kMessage, std::nullopt, {{"timestamp", true}}, 0, 55});
    ASSERT_TRUE(offsetOnly.ok());
    EXPECT_EQ(offsetOnly.value->size(), 5u) << "an offset without a limit keeps every later row";

    // A negative offset and a sort on an undeclared attribute are refused with an error, not
    // ignored.
    EXPECT_FALSE(context().fetch(FetchRequest{kMessage, std::nullopt, {}, 10, -1}).ok());
    EXPECT_FALSE(context().fetch(FetchRequest{kMessage, std::nullopt, {{"nope", true}}}).ok());
}

}  // namespace
}  // namespace platform::store::test
