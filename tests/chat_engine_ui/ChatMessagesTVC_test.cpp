// The message table over A's conversation with B: rows by type and direction with their headers, names
// and ticks; links tapped and pressed; the copy/info menu; pictures from the cache, the file or a
// download; long and many messages.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatImageCache.h"
#include "chat_engine/ChatImageUtil.h"
#include "chat_engine_ui/ChatImageMessageLeftCell.h"
#include "chat_engine_ui/ChatInfoMessageAttributesTVC.h"
#include "chat_engine_ui/ChatInfoMessageCell.h"
#include "chat_engine_ui/ChatInfoMessageTVC.h"
#include "chat_engine_ui/ChatMiniBrowserVC.h"
#include "chat_engine_ui/ChatTextMessageLeftCell.h"
#include "chat_engine_ui/ChatTextMessageRightCell.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/photo_viewer_controller.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/text_highlight.h"
#include "platform/ui/web_view.h"
#include "tests/support/chat_ui_fixture.h"

namespace tandivo::chat::test {
namespace {

// The relative luminance of an sRGB colour, from 0 (black) to 1 (white), as contrast ratios use it.
double chatTableLuminance(double r, double g, double b) {
    // Undoes the sRGB curve for one channel, with a straight line for very dark values and a power
    // above them. The three weights below add up to 1, so white gives exactly 1.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
// Brings the bytes from 0–255 to the 0–1 range the other overload takes; the alpha value plays no
// part.
double chatTableLuminance(platform::media::Rgba pixel) {
    return chatTableLuminance(pixel.r / 255.0, pixel.g / 255.0, pixel.b / 255.0);
}

// The best contrast ratio (1 to 21) a pixel of picture inside rect (points) makes against the colour.
double chatTableBestContrast(const platform::media::Image& picture, platform::ui::Rect rect, double scale,
                             platform::ui::Color against) {
    const double ground = chatTableLuminance(against.r, against.g, against.b);
    // 1 is the ratio of a colour to itself and the lowest possible, so an empty rect also gives 1.
    double best = 1;
    // The rect is in points and the picture in pixels, hence the scale: at 2, a rect from 10 to 20
    // points covers pixel rows 20 to 39. The rect has to lie inside the picture, since the loops
    // do not clip it.
    for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
        for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
            const double shown = chatTableLuminance(picture.pixel(x, y));
            // The lighter of the two goes on top, whichever it is, so the ratio is at least 1.
            // White against black gives 1.05 / 0.05 = 21.
            best = std::max(best, (std::max(shown, ground) + 0.05) / (std::min(shown, ground) + 0.05));
        }
    }
    return best;
}

using platform::ui::Color;

using ChatMessagesTVCTest = ChatUiFixture;

TEST_F(ChatMessagesTVCTest, RowsTakeTheirCellByTypeAndDirectionWithHeadersNamesAndTicks) {
    placeDaysAndTicks();
    showTable();

    // What one row must show. The icon stays empty for rows that have no status mark; each
    // outgoing row must name one, because the check below reads it without asking.
    struct Row {
        const char* reuse;
        std::string header;
        std::string name;
        std::optional<std::string> icon;
    };
    std::string tenDays, threeDays;
    // The two dates are formatted on the Device's main queue, with the settings the cells use, and
    // kept for the table of expectations.
    onMain([&] {
        tenDays = platform::DateFormatter::current("dd MMM").format(noon(10));
        threeDays = platform::DateFormatter::current("EEEE").format(noon(3));
    });
    // Rows 0 to 2 come from B, row 3 is the information row and rows 4 to 8 are A's own. Row 4
    // alone among A's reads "oggi", being the first of its day; the third name is the bare id "B",
    // the fallback for a blank name.
    const std::vector<Row> rows = {
        {"CellMessageLeft", tenDays, "B Name", {}},       {"CellMessageLeft", threeDays, "B Name", {}},
        {"CellMessageLeft", "ieri", "B", {}},             {"CellMessageInfo", "", "", {}},
        {"CellMessageRight", "oggi", "", "chat_watch.png"}, {"CellMessageRight", "", "", "chat_watch.png"},
        {"CellMessageRight", "", "", "chat_check.png"},  {"CellMessageRight", "", "", "chat_double_check.png"},
        {"CellMessageRight", "", "", "chat_failed.png"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        // Fetched as the common base type, because the kind of cell changes from row to row; the
        // casts below then pick the checks that apply.
        auto cell = cellAt<ChatMessageCell>(row);
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->reuseIdentifier(), rows[i].reuse) << row;
        onMain([&] {
            if (auto left = std::dynamic_pointer_cast<ChatTextMessageLeftCell>(cell)) {
                EXPECT_EQ(left->dateLabel->text(), rows[i].header) << row;
                EXPECT_EQ(left->usernameLabel->text(), rows[i].name) << row;
            }
            if (auto right = std::dynamic_pointer_cast<ChatTextMessageRightCell>(cell)) {
                EXPECT_EQ(right->dateLabel->text(), rows[i].header) << row;
                ASSERT_TRUE(right->statusImageView->image()) << row;
                const auto icon = platform::ui::BundleImages::named(*rows[i].icon);
                // On the blue balloon the clock and the ticks are the icon's shape in white; the failed mark
                // keeps its own colours.
                if (*rows[i].icon == "chat_failed.png") {
                    EXPECT_TRUE(*right->statusImageView->image() == icon) << row;
                } else {
                    EXPECT_EQ(chatTableMarkProblem(*right->statusImageView->image(), icon), "") << row;
                }
            }
        });
    }
    // The info row's link is coloured but a tap on it does nothing.
    auto infoCell = cellAt<ChatInfoMessageCell>(3);
    ASSERT_TRUE(infoCell);
    EXPECT_TRUE(infoCell->messageLabel->gestureRecognizers().empty());
    EXPECT_TRUE(robot.tap(infoCell->messageBackgroundView));
    EXPECT_FALSE(navigation->presentedViewController());
    // Goes back to the first row, so that the picture starts at the top wherever the rows read
    // before have left the table.
    onMain([&] { tableView()->scrollToRow({0, 0}, platform::ui::TableView::ScrollPosition::Top, false); });
    robot.picture("chat-table-rows");
}

// Each status mark of an outgoing text reads on its blue balloon at 3:1 at least (the contrast asked of
// the parts of a picture people must make out).
TEST_F(ChatMessagesTVCTest, EveryStatusMarkReadsOnTheBlueBalloon) {
    placeDaysAndTicks();
    showTable();
    // Rows 4 to 8 are the outgoing ones placed by placeDaysAndTicks: two clocks, one tick, two
    // ticks and the failed mark.
    for (int row = 4; row <= 8; ++row) {
        auto cell = cellAt<ChatTextMessageRightCell>(row);
        ASSERT_TRUE(cell) << row;
        platform::ui::Rect mark;
        platform::ui::Color balloon;
        double scale = 1;
        // The mark's place is converted to window coordinates because the picture shows the
        // window. The balloon's colour is read from the view itself, so the check follows a change
        // of colour.
        onMain([&] {
            mark = cell->statusImageView->convertToWindow(cell->statusImageView->bounds());
            balloon = cell->messageBackgroundView->backgroundColor();
            scale = platform::ui::Application::current().screen().scale;
        });
        const auto picture = robot.picture("chat-table-status-mark-" + std::to_string(row));
        // One pixel of 3:1 is enough: the area around the mark is balloon and would pull any
        // average down.
        EXPECT_GE(chatTableBestContrast(picture, mark, scale, balloon), 3.0) << "row " << row;
    }
}

// The information row casts no shadow over the rows around it: the margin beside it and below it stays
// as white as the table.
TEST_F(ChatMessagesTVCTest, TheInformationRowCastsNoShadowOverTheNextRow) {
    placeDaysAndTicks();
    showTable();
    auto info = cellAt<ChatInfoMessageCell>(3);
    ASSERT_TRUE(info);
    platform::ui::Rect balloon;
    double scale = 1;
    onMain([&] {
        balloon = info->messageBackgroundView->convertToWindow(info->messageBackgroundView->bounds());
        scale = platform::ui::Application::current().screen().scale;
    });
    const auto picture = robot.picture("chat-table-info-row");
    // Left of the balloon, from its top to well below it, where a shadow offset down and to the left falls.
    const platform::ui::Rect beside{0, balloon.minY(), balloon.minX(), balloon.height() + 30};
    // Here the best contrast finds the darkest pixel of the margin. Below 1.1 against white, its
    // luminance must be above about 0.9 (1.05 / 1.1 - 0.05), which leaves no room for a visible
    // shadow.
    EXPECT_LT(chatTableBestContrast(picture, beside, scale, platform::ui::Color::white()), 1.1);
}

TEST_F(ChatMessagesTVCTest, WithoutAHandlerOneNoMessagesRowShowsAndAnEmptyListHasNone) {
    onMain([&] {
        // Takes a fresh table from the storyboard, as the one in the fixture's host is not wanted
        // here, and asks its row methods directly.
        auto table = std::dynamic_pointer_cast<ChatMessagesTVC>(ChatStoryboard::catalog()->instantiate(ChatStoryboard::kMessagesScene));
        ASSERT_TRUE(table);
        table->loadViewIfNeeded();
        auto& view = *table->tableView();
        // The single row is the "noMessagesCell" and stands for a table that has no conversation
        // yet. A conversation without messages is a different state and has no rows at all.
        EXPECT_EQ(table->numberOfRows(view, 0), 1);
        EXPECT_EQ(table->cellForRow(view, {0, 0})->reuseIdentifier(), "noMessagesCell");
        table->setConversationHandler(handlerAB);
        EXPECT_EQ(table->numberOfRows(view, 0), 0);

        // A message without text is analysed as "", once per id.
        ChatMessage silent = message("s1", "B", "", 0);
        silent.text.reset();
        table->analyzeMessageText(silent);
        EXPECT_EQ(table->rowComponents().at("s1").text, "");
        // The text changes under the same id, and the analysis made for "" must stay: the link now
        // in the text is not found.
        silent.text = "now https://late.example";
        table->analyzeMessageText(silent);
        EXPECT_TRUE(table->rowComponents().at("s1").urlsMatches.empty());
    });
}

TEST_F(ChatMessagesTVCTest, ATappedWebLinkFlashesWhiteAndOpensTheBrowserAndAChatLinkOpensNothing) {
    // The table is on screen before B writes, so the message reaches it as a live arrival and not
    // as something loaded at the start.
    showTable();
    auto handlerBA = handlerOn(b, "A");
    connect(b, handlerBA);
    onMain(b, [&] { handlerBA->sendTextMessage("see https://example.org/a and chat://room_1", {}); });
    // Carries the message from B's Device over the server to A's table.
    world.drain();
    auto cell = cellAt<ChatTextMessageLeftCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->messageLabel->text(), "see https://example.org/a and chat://room_1");

    // The link covers characters 4 to 24, so 12 lies inside it. Character 3 is the space before it
    // and must stay without a background, which shows that only the link flashes.
    ASSERT_TRUE(touchCharacter(cell->messageLabel, 12));
    EXPECT_EQ(backgroundAt(*cell->messageLabel, 12), Color::white());
    EXPECT_EQ(backgroundAt(*cell->messageLabel, 3), std::nullopt);
    auto browser = presentedBrowser();
    ASSERT_TRUE(browser);
    // Exactly one request, for the link's own address and without added headers.
    ASSERT_EQ(browser->webView()->requests().size(), 1u);
    EXPECT_EQ(browser->webView()->requests()[0].address, "https://example.org/a");
    EXPECT_TRUE(browser->webView()->requests()[0].headers.empty());
    EXPECT_EQ(browser->title(), "");
    robot.picture("chat-link-browser");
    // The flash ends by itself once its time has passed, even with the browser still in front.
    robot.advance(ChatMessagesTVC::kHighlightMs);
    EXPECT_EQ(backgroundAt(*cell->messageLabel, 12), std::nullopt);

    ASSERT_TRUE(robot.tap("closeButton"));
    EXPECT_FALSE(navigation->presentedViewController());
    // "chat://room_1" is also a web link; the chat link wins and opens nothing.
    ASSERT_TRUE(touchCharacter(cell->messageLabel, 36));
    EXPECT_FALSE(navigation->presentedViewController());
    // The tap is recognised and remembered as a chat link, so the missing browser is a decision
    // and not a missed touch.
    EXPECT_EQ(host->table->selectedLinkKind(), ChatMessagesTVC::LinkKind::CHATLINK);
    EXPECT_EQ(host->table->selectedHighlightLink(), "chat://room_1");
    // A tap beside the links opens nothing either.
    ASSERT_TRUE(touchCharacter(cell->messageLabel, 1));
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(ChatMessagesTVCTest, ALongPressOnTextShowsCopyAndInfoOverTheBalloon) {
    // The status, the two attributes, the id and the missing subtype are what the information
    // screen is asked for at the end.
    ChatMessage own = message("m1", "A", "call me later", noon(0), ChatMessage::kStatusReturnReceipt);
    own.attributes = nlohmann::json{{"priority", 2}, {"topic", "visit"}};
    place({own});
    showTable();
    auto cell = cellAt<ChatTextMessageRightCell>(0);
    ASSERT_TRUE(cell);
    // Held for 600 ms, the touch counts as a long press. Character 2 is plain text; on a link the
    // same press would bring up the link sheet.
    ASSERT_TRUE(touchCharacter(cell->messageLabel, 2, 600));
    auto menu = host->table->popupMenu();
    ASSERT_TRUE(menu->visible());
    onMain([&] {
        // Both frames are turned into window coordinates before they are compared, since the
        // menu's frame is given in the table's.
        const platform::ui::Rect balloon = cell->messageBackgroundView->convertToWindow(cell->messageBackgroundView->bounds());
        const platform::ui::Rect shown = tableView()->convertToWindow(menu->menuFrame());
        // Over the balloon; kept under the bars at the first row.
        EXPECT_LT(shown.minY(), balloon.maxY());
        EXPECT_GE(shown.minY(), 64);
        EXPECT_LT(balloon.minX(), shown.center().x);
        EXPECT_GT(balloon.maxX(), shown.center().x);
    });
    // The host is told false when the menu opens and true when it has closed, so the list grows to
    // {false, true} after the choice. A missing second call would leave the host without its
    // keyboard recognizer.
    EXPECT_EQ(host->keyboardRecognizerInstalls, std::vector<bool>{false});
    robot.picture("chat-menu");
    ASSERT_TRUE(robot.tapMenuItem("Copia"));
    onMain([&] { EXPECT_EQ(platform::ui::Pasteboard::general().string(), "call me later"); });
    EXPECT_EQ(host->keyboardRecognizerInstalls, (std::vector<bool>{false, true}));

    // Choosing an entry has closed the menu, so it takes a second long press to reach the other
    // one.
    ASSERT_TRUE(touchCharacter(cell->messageLabel, 2, 600));
    ASSERT_TRUE(robot.tapMenuItem("Info"));
    auto info = std::dynamic_pointer_cast<ChatInfoMessageTVC>(navigation->topViewController());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title(), "Message info");
    EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Status), "(250) Consegnato");
    EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Attributes), "2 attributes");
    EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Subtype), "-");
    EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::MessageId), "m1");
    robot.picture("chat-message-info");
    // The attributes row leads on to a screen of its own, where each top-level key has a row.
    ASSERT_TRUE(robot.tapRow(info->tableView(), {0, ChatInfoMessageTVC::Attributes}));
    auto attributes = std::dynamic_pointer_cast<ChatInfoMessageAttributesTVC>(navigation->topViewController());
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->tableView()->numberOfRows(0), 2);
    EXPECT_EQ(attributes->allKeys(), (std::vector<std::string>{"priority", "topic"}));
    robot.picture("chat-message-attributes");
}

TEST_F(ChatMessagesTVCTest, ALongPressOnAWebLinkKeepsItHighlightedUnderTheLinkSheet) {
    // The dates differ by one millisecond, which fixes the order: the web link is row 0 and the
    // script link row 1.
    place({message("m1", "B", "open https://safe.example/x", noon(0)), message("m2", "B", "javascript:alert(1)", noon(0) + 1)});
    showTable();
    auto cell = cellAt<ChatTextMessageLeftCell>(0);
    ASSERT_TRUE(cell);
    // The link starts at character 5, so 10 is inside it. The press brings up the sheet of link
    // actions in place of the copy and info menu.
    ASSERT_TRUE(touchCharacter(cell->messageLabel, 10, 600));
    auto sheet = robot.alert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->message(), "https://safe.example/x");
    ASSERT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[0].title, "Apri il link");
    EXPECT_EQ(sheet->actions()[1].title, "Copia il link");
    EXPECT_EQ(sheet->actions()[2].title, "Annulla");
    // Five seconds pass without an answer. A tapped link would lose its highlight after
    // kHighlightMs, but this one must keep it until the sheet is closed.
    robot.advance(5000);
    EXPECT_EQ(backgroundAt(*cell->messageLabel, 10), Color::white()) << "no timeout under the sheet";
    robot.picture("chat-link-sheet");
    ASSERT_TRUE(robot.tapAlertButton("Apri il link"));
    // From the sheet the link goes to the application as a URL to open, not to the browser screen
    // that a plain tap presents.
    EXPECT_EQ(robot.application().openedURLs(), std::vector<std::string>{"https://safe.example/x"});
    EXPECT_EQ(backgroundAt(*cell->messageLabel, 10), std::nullopt);

    ASSERT_TRUE(touchCharacter(cell->messageLabel, 10, 600));
    ASSERT_TRUE(robot.tapAlertButton("Copia il link"));
    onMain([&] { EXPECT_EQ(platform::ui::Pasteboard::general().string(), "https://safe.example/x"); });

    auto script = cellAt<ChatTextMessageLeftCell>(1);
    ASSERT_TRUE(script);
    // The whole text counts as a link because any scheme matches, so the sheet is offered here as
    // well.
    ASSERT_TRUE(touchCharacter(script->messageLabel, 3, 600));
    ASSERT_TRUE(robot.tapAlertButton("Apri il link"));
    // The count stays at 1, which is the address opened from the first message.
    EXPECT_EQ(robot.application().openedURLs().size(), 1u) << "javascript: opens nothing";
    ASSERT_TRUE(touchCharacter(script->messageLabel, 3, 600));
    // Cancelling has to take the highlight away too, not just the two actions.
    ASSERT_TRUE(robot.tapAlertButton("Annulla"));
    EXPECT_EQ(backgroundAt(*script->messageLabel, 3), std::nullopt);
}

TEST_F(ChatMessagesTVCTest, PicturesComeFromTheFileInTheBackgroundOrOneDownloadAndOpenTheViewer) {
    // p1 has its file on disk and p2 only an address, so the two rows take the two different ways
    // to a picture. The file is written before the table shows, or row 0 would find nothing to
    // read.
    const ChatMessage fromFile = pictureOfB("p1", 400, 200);
    writeFile(fromFile, platform::media::Image(400, 200, platform::media::Rgba{20, 120, 220, 255}));
    // The picture server is set up before the table appears, because showing the rows is what
    // starts the download.
    auto served = servePictures();
    served->body = pngOf(400, 200, {200, 30, 30, 255});
    const ChatMessage downloaded = pictureOfB("p2", 400, 200, std::string("https://pictures.test/p2.png"));
    place({fromFile, downloaded});
    showTable();

    for (int row : {0, 1}) {
        auto cell = cellAt<ChatImageMessageLeftCell>(row);
        ASSERT_TRUE(cell) << row;
        onMain([&] {
            // Both pictures are 400×200 and are shown 200 wide, so the height is 200 × 200 / 400 =
            // 100.
            EXPECT_EQ(cell->messageImageView->frame().size, (platform::ui::Size{200, 100})) << row;
            ASSERT_TRUE(cell->messageImageView->image()) << row;
            // The file is read scaled to the row; a download shows as it came, fitted to the view.
            EXPECT_EQ(cell->messageImageView->image()->pointWidth(), row == 0 ? 200 : 400) << row;
            EXPECT_EQ(cell->usernameLabel->text(), "B Name");
        });
    }
    // One request for two rows: p2 asked once, and p1 was served from its file.
    EXPECT_EQ(served->requests, 1);
    onMain([&] { EXPECT_TRUE(downloaded.imageExistsInMediaFolder()) << "downloaded into A's media folder"; });
    robot.picture("chat-picture-rows");
    // A reload sets up the rows again and so asks for both pictures once more.
    onMain([&] { host->table->reloadDataTableView(); });
    robot.drain();
    EXPECT_EQ(served->requests, 1) << "the cache answers next time";

    // A long press on a picture shows nothing; a tap opens the viewer.
    auto cell = cellAt<ChatImageMessageLeftCell>(0);
    ASSERT_TRUE(robot.press(cell->messageImageView, 600));
    EXPECT_FALSE(host->table->popupMenu()->visible());
    EXPECT_FALSE(navigation->presentedViewController());
    ASSERT_TRUE(robot.tap(cell->messageImageView));
    auto viewer = robot.photoViewer();
    ASSERT_TRUE(viewer);
    onMain([&] {
        ASSERT_TRUE(viewer->displayedImage());
        // The viewer has the picture at its full 400 pixels, not the copy that was scaled down to
        // 200 for the row.
        EXPECT_EQ(viewer->displayedImage()->width(), 400);
    });
    robot.picture("chat-picture-viewer");
}

// Writes plain text where the picture's file belongs, so the file exists but cannot be decoded.
// The row then stays without an image, yet a tap on it still opens the viewer.
TEST_F(ChatMessagesTVCTest, AFileThatHoldsNoPictureOpensTheViewerOnItsPlaceholder) {
    const ChatMessage broken = pictureOfB("p1", 400, 200);
    onMain([&] {
        auto path = broken.imagePathFromMediaFolder();
        ASSERT_TRUE(path.ok());
        // The folder is made first, since nothing has been stored for this conversation before.
        // Both calls give a false result on success.
        ASSERT_FALSE(platform::ensureFolder(path.value->parent_path()));
        ASSERT_FALSE(platform::writeFileAtomically(*path.value, platform::bytesOf("not a picture")));
    });
    place({broken});
    showTable();
    auto cell = cellAt<ChatImageMessageLeftCell>(0);
    ASSERT_TRUE(cell);
    onMain([&] { EXPECT_FALSE(cell->messageImageView->image()); });
    ASSERT_TRUE(robot.tap(cell->messageImageView));
    auto viewer = robot.photoViewer();
    ASSERT_TRUE(viewer);
    onMain([&] {
        ASSERT_EQ(viewer->items().size(), 1u);
        // The item has no image of its own, so what the viewer displays can only be the
        // placeholder.
        EXPECT_FALSE(viewer->items()[0].image);
        EXPECT_TRUE(viewer->items()[0].placeholder);
        EXPECT_TRUE(viewer->displayedImage());
    });
}

TEST_F(ChatMessagesTVCTest, APictureArrivingForAMessageTheCellNoLongerShowsIsNotShown) {
    const ChatMessage first = pictureOfB("p1", 400, 200);
    const ChatMessage earlier = pictureOfB("p0", 400, 200);
    // p1 is red and p0 green, so a single pixel tells at the end which picture the cell holds.
    writeFile(first, platform::media::Image(400, 200, platform::media::Rgba{200, 0, 0, 255}));
    writeFile(earlier, platform::media::Image(400, 200, platform::media::Rgba{0, 200, 0, 255}));
    place({first});
    showTable();
    onMain([&] {
        // Showing the table has already put p1 in the cache. Emptied, the cache forces the reload
        // to read the file again, and that pending read is what the test is about.
        ChatImageCache::getSharedInstance().empty();
        host->table->reloadDataTableView();
        robot.application().layoutNow();
        // Before the file of p1 is read, p0 takes row 0 and its cell.
        ChatMessage moved = earlier;
        // One millisecond earlier than p1, so p0 sorts before it and takes row 0. All this happens
        // in one block on the main queue, so the picture of p1 cannot be delivered in between.
        moved.date = first.date - 1;
        handlerAB->insertMessageInMemoryIfNotExists(moved);
        host->table->reloadDataTableView();
        robot.application().layoutNow();
    });
    // Now both reads can finish. The one for p1 comes back to a cell that has moved on and must be
    // dropped.
    robot.drain();
    auto cell = cellAt<ChatImageMessageLeftCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->shownMessageId(), "p0");
    onMain([&] {
        ASSERT_TRUE(cell->messageImageView->image());
        EXPECT_EQ(cell->messageImageView->image()->pixel(100, 50), (platform::media::Rgba{0, 200, 0, 255}));
    });
}

// Scrolled to its end, the table keeps the last row whole above its bottom edge while it stands there: the
// last message grown by a change, the table made shorter (as the keyboard makes its screen). Scrolled away
// by the member, a change leaves the rows where they were.
TEST_F(ChatMessagesTVCTest, AtItsEndTheLastRowStaysWholeAsItGrowsOrTheTableShrinksAndScrolledAwayNothingMoves) {
    std::vector<ChatMessage> many;
    // Ten messages, e0 to e9, each one millisecond after the last, so e9 is sure to be row 9.
    for (int n = 0; n < 10; ++n) many.push_back(message("e" + std::to_string(n), "B", "riga " + std::to_string(n), noon(0) + n));
    place(many);
    showTable();
    // Whether the last row shows whole between the table's edges.
    const auto lastWhole = [&] {
        bool whole = false;
        onMain([&] {
            const platform::ui::Rect last = tableView()->rectForRow({0, 9});
            const double top = tableView()->contentOffset().y;
            // Compares in content coordinates: the visible part runs from the scroll offset to the
            // offset plus the table's height, and the row must lie within it at both ends.
            whole = last.minY() >= top && last.maxY() <= top + tableView()->frame().height();
        });
        return whole;
    };
    const auto lastHeight = [&] {
        double height = 0;
        onMain([&] { height = tableView()->rectForRow({0, 9}).height(); });
        return height;
    };
    // Changes the last message in two steps, first in the handler's list and then by telling the
    // table. Without the second step the table would not hear of the new text; without the first
    // it would have nothing new to show.
    const auto change = [&](const std::string& text) {
        onMain([&] {
            handlerAB->updateMessageInMemory("e9", ChatMessage::kStatusSent, text, std::nullopt);
            host->table->messageUpdated(handlerAB->messages().back());
        });
        robot.drain();
    };
    onMain([&] { host->table->scrollToLastMessage(false); });
    robot.drain();
    EXPECT_TRUE(lastWhole());
    const double before = lastHeight();

    std::string longer;
    // Eight times 23 characters make 184, enough to wrap over many lines.
    for (int n = 0; n < 8; ++n) longer += "una riga che va a capo ";
    change(longer);
    // The growth of over 150 points is checked first; if the row had barely grown, finding it
    // whole would prove nothing.
    EXPECT_GT(lastHeight(), before + 150);
    EXPECT_TRUE(lastWhole()) << "grown";

    onMain([&] {
        platform::ui::Rect frame = tableView()->frame();
        // Takes 250 points off the height and touches nothing else, so the table itself must move
        // its rows up.
        frame.size.height -= 250;
        tableView()->setFrame(frame);
    });
    robot.drain();
    EXPECT_TRUE(lastWhole()) << "made shorter";

    // Now the table stands at its top, away from the last row. The text goes back to its short
    // form, and the offset must stay at 0.
    onMain([&] { tableView()->setContentOffset({0, 0}); });
    change("riga 9");
    onMain([&] { EXPECT_EQ(tableView()->contentOffset().y, 0); });
}

TEST_F(ChatMessagesTVCTest, LongTextsAndManyLinksShowAndManyMessagesReuseFewCells) {
    std::string crafted;
    while (crafted.size() < 20'000) crafted += "http://x.com/(aaaa";
    std::string links;
    // With one to three digits a link and its space take 19 to 21 units, so about 480 of the 5,000
    // fit into the ten thousand units analysed, hence the check for more than 400.
    for (int n = 0; n < 5'000; ++n) links += "https://l" + std::to_string(n) + ".example ";
    {
        platform::LogCapture log;
        // The capture is opened before the messages are placed, because the analysis that writes
        // the log line happens as they are shown. 20,016 is 1,112 pieces of 18 units.
        place({message("c1", "B", crafted, noon(0)), message("c2", "B", links, noon(0) + 1)});
        showTable();
        EXPECT_TRUE(log.contains("web link analysis of 20016 units stopped"));
    }
    const auto& components = host->table->rowComponents();
    EXPECT_TRUE(components.at("c1").urlsMatches.empty());
    EXPECT_GT(components.at("c2").urlsMatches.size(), 400u);
    auto cell = cellAt<ChatTextMessageLeftCell>(1);
    ASSERT_TRUE(cell);
    onMain([&] {
        const auto runs = cell->messageLabel->attributedText()->runs(cell->messageLabel->font(), Color::black());
        // More than one run means that colours were applied; the text begins with a link, so the
        // first run is that link alone.
        ASSERT_GT(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, "https://l0.example");
        EXPECT_EQ(runs[0].color, Color::blue());
    });

    std::vector<ChatMessage> many;
    // Every third message is A's, so cells of both directions are needed. The dates start 10 ms
    // after the first message, which puts them all behind c1 and c2.
    for (int n = 0; n < 2'000; ++n) many.push_back(message("n" + std::to_string(n), n % 3 ? "B" : "A", "message " + std::to_string(n), noon(0) + 10 + n));
    place(many);
    size_t mostVisible = 0;
    // cellsMade counts on from the rows shown before, so the earlier number is kept and allowed
    // for below.
    const int madeBefore = tableView()->cellsMade();
    onMain([&] {
        // Scrolls down in steps of 200 points and lays out each time, so that the rows are really
        // asked for on the way.
        for (double y = 0; y < tableView()->contentSize().height; y += 200) {
            tableView()->setContentOffset({0, y});
            robot.application().layoutNow();
            mostVisible = std::max(mostVisible, tableView()->visibleCells().size());
        }
    });
    // Scrolling through about 2,000 rows may add no more cells than the fullest view held, plus
    // two. A table that made a cell for each row would go far beyond that.
    EXPECT_LE(static_cast<size_t>(tableView()->cellsMade()), mostVisible + 2 + static_cast<size_t>(madeBefore));
    onMain([&] { host->table->scrollToLastMessage(false); });
    robot.drain();
    // The two long messages are still in the list, so the last row is 2 + 2,000 - 1 = 2,001.
    EXPECT_TRUE(host->table->isIndexPathVisible({0, 2'001}));
}

}  // namespace
}  // namespace tandivo::chat::test
