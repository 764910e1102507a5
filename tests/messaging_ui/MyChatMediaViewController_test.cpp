// The conversation media list of a logged-in member: the stored media messages newest first with the
// marks their cache entries call for, opening a file, the message-added event of this conversation only,
// and a medium sent through the attach choices.
#include <gtest/gtest.h>

#include <fstream>

#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "messaging_ui/MyChatMediaTableViewCell.h"
#include "messaging_ui/MyChatMediaViewController.h"
#include "messaging_ui/MyPdfReaderViewController.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/table_view.h"
#include "tests/messaging_ui/media_viewer_fixture.h"

namespace tandivo::test {
namespace {

constexpr const char* kConversation = "-Nconv-list";
// 13 December 2026, 10:00 UTC.
constexpr int64_t kMorning = 1'797'156'000'000;

// The tests fill the member's local stores directly and then push the list, which they must assign
// to the list member before calling row() or shownIds(), since both read it. Changes made later
// reach the screen through postAdded().
class MyChatMediaTest : public ProfileScreenTest {
public:
    // A stored media message of the conversation, sent by Bruno minutesLater after the morning.
    void store(const std::string& messageId, const std::string& type, int minutesLater, const std::string& caption,
               std::optional<platform::Bytes> onDevice, const std::string& conversation = kConversation) {
        // The message and its cache entry are two records. The list takes its rows, captions and
        // order from the first, and the second tells whether the file is already on the phone.
        MyTD_Message message;
        message.details.messageId = messageId;
        message.details.conversationId = conversation;
        message.details.message_type = "MEDIA";
        message.details.senderId = "bruno";
        message.details.sender_fullname = "Bruno Verdi";
        // Times are in milliseconds, so 5 minutes add 300,000 to the morning. Tests give each
        // message its own minute to make the order certain.
        message.details.timestamp_creation = kMorning + minutesLater * 60'000;
        message.media.file_type = type;
        message.media.file_url = "tandivo-test://files/" + messageId;
        message.media.file_size = "12 KB";
        message.media.thumbnail_url = "tandivo-test://thumbnails/" + messageId;
        message.media.caption = caption;
        MyTD_Media entry;
        // The cache id is derived from the message id by the manager's own function; an entry
        // stored under another id would not belong to this message.
        entry.mediaId = MyTD_Media_Manager::getMessage_MediaId(messageId);
        entry.ownerId = uid;
        entry.data_url = message.media.file_url;
        entry.data = onDevice;
        entry.thumbnail_url = message.media.thumbnail_url;
        entry.thumbnail_data = pngBytes(40, 30);
        entry.setThumbnailValid();
        // Having the bytes and being marked valid are set separately, so both must agree with
        // onDevice. The thumbnail is valid in either case, which lets a row without its file still
        // show a picture.
        if (onDevice) entry.setDataValid();
        else entry.setDataNotValid();
        robot.onMain([&] {
            MyTandivo::dbManager().messagesDBManager()->insertUpdateMessage(message);
            MyTandivo::dbManager().mediaDBManager()->insertUpdateMedia(entry);
        });
    }
    std::shared_ptr<MyChatMediaTableViewCell> row(int index) {
        std::shared_ptr<MyChatMediaTableViewCell> cell;
        robot.onMain([&] {
            // Rows that have not been laid out may have no cell yet, hence the layout first. The
            // result is null when the row is missing or has another cell class, so callers assert
            // it before use.
            list->tableView()->layoutIfNeeded();
            cell = std::dynamic_pointer_cast<MyChatMediaTableViewCell>(list->tableView()->cellForRow({0, index}));
        });
        return cell;
    }
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        robot.onMain([&] {
            for (const auto& message : list->toShow()) ids.push_back(message.details.messageId);
        });
        return ids;
    }
    // Storing a message does not announce it, so a test posts the event itself. Draining
    // afterwards lets the work the event sets off finish before the test reads the list.
    void postAdded(const std::string& conversation) {
        robot.onMain([&] {
            platform::NotificationCenter::current().post(MyTD_EVENT_MESSAGE_ADDED,
                                                         {{MyTD_EVENT_USERINFO_CONVERSATION_ID, conversation}});
        });
        world_.drain();
    }

    std::shared_ptr<MyChatMediaViewController> list;
};

TEST_F(MyChatMediaTest, RowsAreNewestFirstWithThePlayMarkOrTheSizePill) {
    // The messages are stored oldest first, the reverse of the order expected on screen, so a list
    // that merely kept the order of insertion would fail.
    store("m1", "IMAGE", 0, "Harbour", pngBytes(40, 30));
    // The word null as a caption has to come out as an empty label: row 1 below expects "".
    store("m2", "VIDEO", 5, "null", bytesOf(makeMovie(64, 48)));
    store("m3", "PDF", 10, "report.pdf", std::nullopt);
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    world_.drain();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"m3", "m2", "m1"}));

    // The play mark belongs to a video whose file is on the phone, and the pill to a medium whose
    // file is not. A picture already on the phone shows neither.
    const struct {
        int index;
        const char* caption;
        bool play;
        bool pill;
    } rows[] = {{0, "report.pdf", false, true}, {1, "", true, false}, {2, "Harbour", false, false}};
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.index);
        auto cell = row(expected.index);
        ASSERT_TRUE(cell);
        // Fetching the cell can start the load of its thumbnail, so the queue is drained once more
        // before the image is checked.
        world_.drain();
        robot.onMain([&] {
            EXPECT_EQ(cell->senderLabel()->text(), "Bruno Verdi");
            EXPECT_EQ(cell->captionLabel()->text(), expected.caption);
            EXPECT_EQ(!cell->playIcon()->hidden(), expected.play);
            EXPECT_EQ(!cell->downloadInfo()->hidden(), expected.pill);
            EXPECT_EQ(!cell->downloadIcon()->hidden(), expected.pill);
            EXPECT_TRUE(cell->thumbnail()->image().has_value()) << "the cached thumbnail";
            if (expected.pill) {
                // The padding is part of the text: one space before the size and two after it.
                EXPECT_EQ(cell->downloadInfo()->text(), " 12 KB  ");
                EXPECT_EQ(cell->downloadInfo()->cornerRadius(), cell->downloadInfo()->frame().height() / 2);
            }
        });
    }
    stack.snapshot("chat-media-list.png");
}

// A document's name shows whole, its extension too, in a row with the size pill, which stands on a line of
// its own, and in one without it; the sender's name stops short of the download mark where it shows.
TEST_F(MyChatMediaTest, ADocumentsNameShowsWholeWithOrWithoutTheSizePill) {
    // Both rows carry the same name, so the pill is the one thing that can change the room left
    // for it. The few bytes given here merely count as a file on the phone; the test does not open
    // it.
    store("d1", "PDF", 0, "referto_cardiologia.pdf", bytesOf("%PDF-1.4"));
    store("d2", "PDF", 5, "referto_cardiologia.pdf", std::nullopt);
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    world_.drain();
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        auto cell = row(index);
        ASSERT_TRUE(cell);
        robot.onMain([&] {
            const bool pill = !cell->downloadInfo()->hidden();
            // The second document is five minutes newer, so it stands in row 0, and it is the one
            // without its file.
            EXPECT_EQ(pill, index == 0) << "the row of the document not on the phone has the pill";
            EXPECT_FALSE(cell->captionLabel()->textLayout().truncated) << "the name is cut";
            if (pill) {
                EXPECT_FALSE(cell->captionLabel()->frame().intersects(cell->downloadInfo()->frame()));
                // The name may touch the mark but not run under it, so its right edge must not
                // pass the mark's left edge.
                EXPECT_LE(cell->senderLabel()->frame().maxX(), cell->downloadIcon()->frame().minX());
            }
        });
    }
}

TEST_F(MyChatMediaTest, OnlyAMessageAddedToThisConversationReloadsTheList) {
    store("m1", "IMAGE", 0, "Harbour", pngBytes(40, 30));
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    // Both messages are stored after the list has appeared and without an event, so the list still
    // holds m1 alone. The one of the other conversation is the newest and would come first if the
    // list mixed conversations.
    store("m2", "IMAGE", 5, "Quay", pngBytes(40, 30));
    store("x1", "IMAGE", 6, "Elsewhere", pngBytes(40, 30), "-Nconv-other");
    postAdded("-Nconv-other");
    // By now m2 is stored as well, so its absence proves that the foreign event caused no reload
    // at all, not just that x1 was filtered out.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"m1"}));
    postAdded(kConversation);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"m2", "m1"}));
}

TEST_F(MyChatMediaTest, AReusedRowDropsTheThumbnailOfTheMessageItShowedBefore) {
    store("m1", "IMAGE", 0, "Harbour", pngBytes(40, 30));
    store("m2", "IMAGE", 5, "Quay", pngBytes(40, 30));
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    std::shared_ptr<MyChatMediaTableViewCell> cell;
    robot.onMain([&] {
        // The cell is built outside the table so that the test decides when it is reused. Both
        // calls run in one block on the main thread, so the first thumbnail cannot be delivered
        // between them; it can arrive only during the drain, when the cell no longer has a
        // message.
        cell = std::make_shared<MyChatMediaTableViewCell>();
        cell->setMessages(list->toShow().at(0));
        cell->setMessages(std::nullopt);
    });
    world_.drain();
    robot.onMain([&] {
        EXPECT_FALSE(cell->thumbnail()->image().has_value()) << "the first message's thumbnail arrived too late";
        EXPECT_TRUE(cell->thumbnail()->hidden());
        EXPECT_TRUE(cell->playIcon()->hidden());
    });
}

TEST_F(MyChatMediaTest, ADownloadedPdfOpensTheReaderAndItsRowLosesThePill) {
    const auto pdf = pdfBytes(2);
    store("m3", "PDF", 10, "report.pdf", std::nullopt);
    // The file is served for every address with this prefix, which is where store() puts file_url.
    // The handle is kept in a local so that it lasts until the test ends.
    auto served = serveAddresses(world_, "tandivo-test://files/", 200, pdf);
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    // The row has no file yet, so one tap has to do both steps: download the document, then open
    // it.
    ASSERT_TRUE(robot.tapRow(list->tableView(), {0, 0}));
    world_.drain();
    auto shown = presentedBy(robot, stack);
    ASSERT_TRUE(std::dynamic_pointer_cast<MyPdfReaderViewController>(shown));
    // The cell is fetched again after the download, since one taken earlier might no longer be the
    // cell the row uses.
    auto cell = row(0);
    robot.onMain([&] {
        EXPECT_TRUE(cell->downloadInfo()->hidden());
        EXPECT_TRUE(cell->downloadIcon()->hidden());
    });
}

TEST_F(MyChatMediaTest, TheAttachChoicesOpenThePickerOfTheirKind) {
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    ASSERT_TRUE(robot.tap("rightButton"));
    auto sheet = robot.alert();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action.title);
    // The cancel action comes first in the list of actions, and the order of the others is checked
    // too. They lead to different pickers, of which this test opens the document one.
    EXPECT_EQ(titles, (std::vector<std::string>{platform::localizedString("strlocAlertButtonCancel"), "Foto",
                                                "Scatta una foto", "Video", "Registra un video", "Documento"}));
    ASSERT_TRUE(robot.tapAlertButton("Documento"));
    EXPECT_TRUE(robot.documentPicker());
}

TEST_F(MyChatMediaTest, AMediumSentFromTheListAddsItsRowThroughTheEvent) {
    list = stack.push([] { return MyChatMediaViewController::initWithConversation(kConversation); });
    // The capture starts before the sending, otherwise the success line could be written before
    // anything listens.
    platform::LogCapture log;
    ASSERT_TRUE(robot.tap("rightButton"));
    ASSERT_TRUE(robot.tapAlertButton("Documento"));
    TempFolder folder;
    const auto pdf = pdfBytes(2);
    const auto path = folder.path() / "report.pdf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the robot picks it. Binary mode and the pair of iterators keep every byte, zeros
    // included.
    std::ofstream(path, std::ios::binary) << std::string(pdf.begin(), pdf.end());
    ASSERT_TRUE(robot.pickDocument(path));
    ASSERT_TRUE(robot.tap("confirmButton"));
    world_.drain();
    // Confirming closes the picker, so the list itself must be back on top.
    EXPECT_EQ(stack.top(), list);
    EXPECT_TRUE(log.contains("MESSAGE SENT - SUCCESS"));
    // The overlay may never have been created or may be hidden again; both count as gone.
    robot.onMain([&] { EXPECT_TRUE(!list->progressOverlay().hud() || list->progressOverlay().hud()->hidden()); });
    // This member's phone listens to no shared copy of the conversation here, so the added event the
    // listener would post for the stored message is posted by hand.
    postAdded(kConversation);
    // This has to stop the test when it fails, because front() on an empty list is undefined.
    ASSERT_EQ(shownIds().size(), 1u);
    robot.onMain([&] {
        const auto& sent = list->toShow().front().media;
        EXPECT_EQ(sent.file_type, "PDF");
        EXPECT_EQ(sent.caption, "report.pdf");
        // The thumbnail of the first page is 400 wide, and 600 high follows from a page of ratio 2
        // to 3.
        EXPECT_EQ(sent.thumbnail_width, 400);
        EXPECT_EQ(sent.thumbnail_height, 600);
    });
}

}  // namespace
}  // namespace tandivo::test
