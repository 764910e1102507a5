// The post editor's fields as a member fills them: the layout of each type, the rows' texts, the checks of
// save, the event dates, the sections offered by role, the attachment rows and leaving with or without
// changes.
#include <gtest/gtest.h>

#include "platform/foundation/date_formatter.h"
#include "platform/runtime/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "posts_ui/PostEventDates.h"
#include "tests/posts_ui/post_editor_fixture.h"

namespace tandivo::test {
namespace {

// The answer of getSection for a field the post's type does not lay out, and also for a number
// that is no field at all.
constexpr int kAbsent = MyPostModifierViewController::kAbsentSection;

TEST_F(PostEditorTest, EachTypeLaysOutItsFieldsAndAnUnknownTypeOnlyOffersTheType) {
    struct Case {
        const char* type;
        int total;
        // The list follows the order of the fields, not that on screen. For an event, title 3,
        // message 4 and date 2 mean that the date is shown above the title.
        std::vector<int> sections;  // of the type, section, title, message, event date and attachments
    };
    const Case cases[] = {
        {"TYPE_NORMAL", 5, {0, 1, 2, 3, kAbsent, 4}},
        {"TYPE_EVENT", 6, {0, 1, 3, 4, 2, 5}},
        {"TYPE_WEBINAR", 1, {0, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"", 1, {0, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    };
    openPhone("A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MyTD_Post post = draft(kNormalSection, "typed");
        // The type is put straight into the post, so an unknown and an empty one can be tried
        // without the type picker.
        post.details.post_type = c.type;
        robot().onMain([&] {
            // The editor is created but never shown: the layout can be asked for from its post
            // alone.
            auto shown = platform::ui::ViewController::create<MyPostModifierViewController>(post);
            EXPECT_EQ(shown->getTotalSection(), c.total);
            std::vector<int> sections;
            for (int field = Field::PostType; field <= Field::Medias; ++field) sections.push_back(shown->getSection(field));
            EXPECT_EQ(sections, c.sections);
            // Six is one past the attachments, the last of the six fields.
            EXPECT_EQ(shown->getSection(6), kAbsent);
        });
    }
}

TEST_F(PostEditorTest, ANewPostIsCheckedFieldByFieldAndNothingIsWritten) {
    openNewEditor();
    EXPECT_EQ(headers(), (std::vector<std::string>{"Tipo", "Sezione", "Titolo", "Messaggio", "Allegati"}));
    EXPECT_EQ(rowText(Field::PostType), localizedString("strlocPostCreator_Type_Normal"));
    EXPECT_EQ(rowText(Field::Section), "Scegli una sezione");
    EXPECT_EQ(rowText(Field::Title), "Scrivi un titolo");
    EXPECT_EQ(rowText(Field::Message), "Scrivi il messaggio");
    EXPECT_EQ(rowText(Field::Medias), "Aggiungi un allegato");
    // The prompts in grey, the chosen type in black.
    for (const Field prompt : {Field::Section, Field::Title, Field::Message, Field::Medias}) EXPECT_TRUE(rowIsGrey(prompt));
    EXPECT_FALSE(rowIsGrey(Field::PostType));
    robot().onMain([&] {
        EXPECT_EQ(editor->header()->titleLabel()->text(), "Nuovo post");
        EXPECT_FALSE(editor->postToUpload().details.postId.empty()) << "a new post has its id at once";
    });
    snapshot("post-editor-empty.png");

    // The checks run in a fixed order: changes, section, title, message. Each step below supplies
    // just what the last refusal asked for, so the next check is the one that answers.
    ASSERT_TRUE(robot().tap("saveButton"));
    expectError("strlocPostCreator_Error_No_Changes");
    write(Field::Title, "Grand rounds");
    EXPECT_EQ(rowText(Field::Title), "Grand rounds");
    EXPECT_FALSE(rowIsGrey(Field::Title));
    ASSERT_TRUE(robot().tap("saveButton"));
    expectError("strlocPostCreator_Error_No_Section");
    pickSection(kNormalSection);
    EXPECT_EQ(rowText(Field::Section), sectionTitle(kNormalSection));
    // Now title and message are both missing, so the error shows which one is checked first. The
    // chosen section still counts as a change, so the first check is not met again.
    write(Field::Title, "");
    ASSERT_TRUE(robot().tap("saveButton"));
    // The title is checked before the message.
    expectError("strlocPostCreator_Error_No_Title");
    write(Field::Title, "Grand rounds");
    ASSERT_TRUE(robot().tap("saveButton"));
    expectError("strlocPostCreator_Error_No_Message");

    // Four refused saves leave the editor open, and neither a post nor its conversation reaches
    // the cloud.
    EXPECT_EQ(top(), editor);
    EXPECT_TRUE(cloud("posts").is_null());
    EXPECT_TRUE(cloud("conversations").is_null());
}

TEST_F(PostEditorTest, TheEventTypePutsTheDateThirdAndTheNormalTypeHidesItKeepingItsValue) {
    openNewEditor();
    // Written before the type changes, to show that the text survives the move of its field from
    // third to fourth place and back.
    write(Field::Title, "Congress");
    pickType("TYPE_EVENT");
    EXPECT_EQ(headers(), (std::vector<std::string>{"Tipo", "Sezione", "Data dell'evento", "Nome dell'evento", "Messaggio", "Allegati"}));
    robot().onMain([&] {
        auto& table = *editor->tableView();
        // Only the date, section 2 of an event, has a footer text; the other sections give an
        // empty one.
        for (int section = 0; section < editor->getTotalSection(); ++section) {
            EXPECT_EQ(*editor->titleForFooter(table, section),
                      section == 2 ? localizedString("strlocPostCreator_Type_Event_Footer") : "")
                << section;
        }
    });
    EXPECT_EQ(rowText(Field::PostType), localizedString("strlocPostCreator_Type_Event"));
    EXPECT_EQ(rowText(Field::EventDate), "Scegli la data");
    EXPECT_EQ(rowText(Field::Title), "Congress") << "the title stays";

    ASSERT_TRUE(tapField(Field::EventDate));
    choose(2);
    // The date is read back from the post, since it depends on the phone's clock when the list was
    // built.
    const int64_t chosen = editor->postToUpload().main.event_date;
    EXPECT_GT(chosen, 0);
    EXPECT_EQ(rowText(Field::EventDate), platform::DateFormatter::current("EEEE dd MMMM").format(chosen));
    snapshot("post-editor-event.png");

    // Opened again, the picker ticks the date chosen.
    ASSERT_TRUE(tapField(Field::EventDate));
    // The picker's ids are the date texts themselves, so the stored time has to turn back into
    // exactly the text of the entry chosen.
    robot().onMain([&] { EXPECT_EQ(picker()->idsSelected(), std::vector<std::string>{PostEventDates::textOf(chosen)}); });
    // Leaves the picker without a new choice, so the date chosen before has to stay.
    ASSERT_TRUE(robot().tap("backButton"));

    pickType("TYPE_NORMAL");
    EXPECT_EQ(headers(), (std::vector<std::string>{"Tipo", "Sezione", "Titolo", "Messaggio", "Allegati"}));
    EXPECT_EQ(editor->postToUpload().main.event_date, chosen) << "hidden, not dropped";
    EXPECT_EQ(rowText(Field::Title), "Congress");
}

TEST_F(PostEditorTest, TheDateListHoldsNinetyDaysOfTheCalendarYearFromTheDevicesClock) {
    openNewEditor();
    // 28 December 2025, 09:30 UTC on this phone's clock.
    const int64_t builtAt = 1'766'914'200'000;
    robot().onMain([&] {
        auto& device = platform::Device::current();
        // The skew is cleared first so that nowMs() gives the unshifted time; the difference to
        // builtAt would otherwise be worked out from a clock already moved.
        device.setClockSkew(0);
        device.setClockSkew(builtAt - device.nowMs());
    });
    // The clock is moved before the date list is opened, because the list starts from the day the
    // clock shows.
    pickType("TYPE_EVENT");
    ASSERT_TRUE(tapField(Field::EventDate));
    const auto texts = pickerTexts();
    // Today is the first entry, so the ninetieth lies 89 days on: 4 days to 1 January, 31 to 1
    // February, 28 to 1 March and 26 more to 27 March.
    ASSERT_EQ(texts.size(), 90u);
    EXPECT_EQ(texts[0], "Sunday 28 December 2025");
    // 31 December 2025 falls in the week that counts as the first of 2026, so a pattern with the
    // week's year would print 2026 here.
    EXPECT_EQ(texts[3], "Wednesday 31 December 2025") << "the calendar year, not the week's";
    EXPECT_EQ(texts[4], "Thursday 01 January 2026");
    EXPECT_EQ(texts[89], "Friday 27 March 2026");
    choose(9);
    // Entries count from 0, so entry 9 is nine days on: 9 x 86,400,000 = 777,600,000 ms. The time
    // of day stays, giving 6 January 2026, 09:30 UTC.
    EXPECT_EQ(editor->postToUpload().main.event_date, builtAt + 777'600'000);
    EXPECT_TRUE(editor->somethingChanged());
}

TEST_F(PostEditorTest, TheSectionsOfferedFollowTheMembersRole) {
    const std::string boss = member("C", "boss@example.com", "Boss", "GENERIC_ID");
    const std::string sam = member("D", "sam@example.com", "Sam", "CARDIO");
    struct Case {
        const char* phone;
        // Ids in the order in which the picker must list them.
        std::vector<std::string> sections;
    };
    const Case cases[] = {
        {"A", {kNormalSection, "other"}},  // own specialization first, then the others
        {"C", {kAdminSection, "other"}},   // administrator sections first, then the own
        {"D", {kSponsorSection}},          // a sponsor's only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        openNewEditor(c.phone);
        std::vector<std::string> expected;
        // The picker shows titles, so the ids are turned into titles in the same order; the
        // comparison then catches a wrong order as well as a missing or extra section.
        for (const auto& id : c.sections) expected.push_back(sectionTitle(id));
        ASSERT_TRUE(tapField(Field::Section));
        EXPECT_EQ(pickerTexts(), expected);
        robot().onMain([&] { EXPECT_TRUE(picker()->idsSelected().empty()) << "nothing preselected"; });
    }
}

TEST_F(PostEditorTest, BackLeavesAtOnceUntilSomethingChangedThenAsks) {
    openNewEditor();
    ASSERT_TRUE(robot().tap("backButton"));
    EXPECT_EQ(top(), stack().root);

    // The first editor is gone from the stack, so a new one is pushed and kept in the same field,
    // against which the top page is compared below.
    editor = stack().push([] { return MyPostModifierViewController::initToCreate(); });
    write(Field::Message, "Unsaved");
    ASSERT_TRUE(robot().tap("backButton"));
    auto question = robot().alert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title(), localizedString("strlocConfirmClose"));
    EXPECT_EQ(question->message(), localizedString("strlocConfirmCloseMessage"));
    robot().onMain([&] { EXPECT_EQ(question->view()->tintColor(), platform::ui::Color::systemBlue()); });
    snapshot("post-editor-confirm-close.png");
    // Cancel must change nothing: the editor stays, and the next tap on back asks again because
    // the text is still unsaved.
    ASSERT_TRUE(robot().tapAlertButton(localizedString("strlocAlertButtonCancel")));
    EXPECT_EQ(top(), editor);
    ASSERT_TRUE(robot().tap("backButton"));
    // The button that leaves carries the same text as the question's title.
    ASSERT_TRUE(robot().tapAlertButton(localizedString("strlocConfirmClose")));
    EXPECT_EQ(top(), stack().root);
    EXPECT_TRUE(cloud("posts").is_null());
}

TEST_F(PostEditorTest, AttachmentRowsShowTheirStateAndCanBeChangedOrRemoved) {
    openNewEditor();
    addPicture("Ward", 300, 200, {0x20, 0x60, 0xA0, 0xFF});
    addPicture("Theatre", 200, 300, {0xA0, 0x20, 0x60, 0xFF});
    ASSERT_EQ(editor->medias().size(), 2u);
    // Taken from the attachment itself, as the size of the stored picture is not known in advance.
    const std::string size = editor->medias()[0].data_size.value_or("");
    EXPECT_EQ(mediaInfo(0), "Da caricare (" + size + ")");
    robot().onMain([&] {
        auto& table = *editor->tableView();
        // Two attachments and the row that adds one make three. The adding row comes first and
        // sizes itself, so attachment 0 is in row 1 and has the fixed height.
        EXPECT_EQ(editor->numberOfRows(table, editor->getSection(Field::Medias)), 3);
        EXPECT_EQ(editor->heightForRow(table, at(Field::Medias, 1)), MyPostModifierViewController::kMediaRowHeight);
        EXPECT_EQ(editor->heightForRow(table, at(Field::Medias, 0)), platform::ui::TableView::kAutomaticDimension);
    });
    auto first = mediaCell(0);
    ASSERT_TRUE(first);
    robot().onMain([&] {
        EXPECT_EQ(first->captionLabel()->text(), "Ward");
        EXPECT_TRUE(first->imageView()->image()) << "the thumbnail";
    });

    // Change: the picker edits a copy; its new caption comes back into the same row.
    ASSERT_TRUE(robot().tap(mediaCell(1)->modifyButton()));
    auto mediaPicker = std::dynamic_pointer_cast<MyMediaPickerViewController>(top());
    ASSERT_TRUE(mediaPicker);
    ASSERT_TRUE(robot().tapRow(mediaPicker->tableView(), {1, 0}));
    retypeField(robot(), "inputField", "Theatre 2");
    ASSERT_TRUE(robot().tap("saveButton"));
    // Save ends the typing of the caption and confirm ends the media picker; only then does the
    // change reach the editor.
    ASSERT_TRUE(robot().tap("confirmButton"));
    EXPECT_EQ(top(), editor);
    // Still two: the changed copy replaces its original instead of being added after it.
    ASSERT_EQ(editor->medias().size(), 2u);
    EXPECT_EQ(editor->medias()[1].caption, "Theatre 2");

    ASSERT_TRUE(robot().tap(mediaCell(0)->trashButton()));
    ASSERT_EQ(editor->medias().size(), 1u);
    // With the first attachment removed, the changed one moves up to index 0; its caption shows
    // that the right one went.
    EXPECT_EQ(editor->medias()[0].caption, "Theatre 2");
}

}  // namespace
}  // namespace tandivo::test
