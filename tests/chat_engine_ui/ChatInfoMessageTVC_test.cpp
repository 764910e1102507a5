// The message information screen's texts: statuses by number and name, the placeholders of what a
// message lacks, and every caption and value shown whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat_engine_ui/ChatInfoMessageTVC.h"
#include "chat_engine_ui/ChatPropertyCell.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "tests/support/ui/text_shown.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using tandivo::chat::ChatInfoMessageTVC;
using tandivo::chat::ChatMessage;

// Calls statusText with plain numbers, no screen needed. A named status reads as number and name,
// 250 as "(250) Consegnato"; 5 and -1 have no name and come out bare, so an unknown status still
// shows its value.
TEST(ChatInfoMessageTVC, NamedStatusesShowNumberAndNameAndOthersTheNumberAlone) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {-100, "(-100) Non inviato"}, {0, "(0) Invio in corso"},        {50, "(50) In coda"},
        {100, "(100) Inviato"},       {200, "(200) Ricevuto dal server"}, {250, "(250) Consegnato"},
        {300, "(300) Letto"},         {5, "5"},                          {-1, "-1"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(ChatInfoMessageTVC::statusText(status), text) << status;
}

TEST_F(UiTest, AMessageWithoutSubtypeOrAttributesShowsDashesAndThreeAttributesAreCounted) {
    // Missing attributes and an empty object both read "-". In the third case only the top-level
    // keys count: a, b and c make 3, although c holds an array of two numbers.
    for (const auto& [attributes, shown] : std::vector<std::pair<std::optional<nlohmann::json>, std::string>>{
             {std::nullopt, "-"}, {nlohmann::json::object(), "-"}, {nlohmann::json{{"a", 1}, {"b", "x"}, {"c", {1, 2}}}, "3 attributes"}}) {
        std::shared_ptr<ChatInfoMessageTVC> info;
        onMain([&] {
            ChatMessage message;
            message.mtype = ChatMessage::kTypeText;
            message.attributes = attributes;
            info = platform::ui::ViewController::create<ChatInfoMessageTVC>();
            info->setMessage(message);
            // The view is loaded without a window, which is enough here because valueOf is asked
            // directly and no cell is read.
            info->loadViewIfNeeded();
        });
        EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Subtype), "-");
        EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Attributes), shown);
    }
}

// Every caption and value of a message's information shows whole on its row, the longest caption
// ("Id destinatario") among them.
TEST_F(UiTest, EveryCaptionAndValueShowsWholeOnItsRow) {
    std::shared_ptr<ChatInfoMessageTVC> info;
    onMain([&] {
        ChatMessage message;
        message.mtype = ChatMessage::kTypeText;
        message.status = ChatMessage::kStatusReturnReceipt;
        message.sender = "A";
        message.senderFullname = "A Name";
        message.recipient = "B";
        message.recipientFullName = "B Name";
        message.lang = "it";
        message.channel_type = ChatMessage::kChannelDirect;
        // Twenty characters, so the value column is tried with a wide text and not just with short
        // names.
        message.messageId = "-OgK-SF-gxiquSQ1ae2_";
        info = platform::ui::ViewController::create<ChatInfoMessageTVC>();
        info->setMessage(message);
        // The screen goes into the window, because the rows must be laid out at their real width
        // before cut or overlapping texts can be measured.
        application().mainWindow()->setRootViewController(
            platform::ui::ViewController::create<platform::ui::NavigationController>(info));
    });
    robot.drain();
    // The captions are the Chat table's, in the community's language.
    const char* captions[] = {"Tipo",   "Sottotipo", "Data",         "Stato",        "Mittente", "Id mittente",
                              "Destinatario", "Id destinatario", "Lingua", "Canale", "Id messaggio", "Attributi"};
    // The captions stand in the order of the screen's rows, so row 1 must read "Sottotipo". The
    // loop runs to RowCount: a row added to the screen needs its caption at the same position in
    // the array.
    for (int row = 0; row < ChatInfoMessageTVC::RowCount; ++row) {
        auto cell = std::dynamic_pointer_cast<tandivo::chat::ChatPropertyCell>(robot.shownCell(info->tableView(), {0, row}));
        ASSERT_TRUE(cell) << row;
        onMain([&] {
            EXPECT_EQ(cell->keyLabel->text(), captions[row]);
            // textCutProblem returns an empty text when the label shows whole, otherwise what is
            // wrong with it.
            EXPECT_EQ(textCutProblem(*cell->keyLabel, *cell), "") << row;
            EXPECT_EQ(textCutProblem(*cell->valueLabel, *cell), "") << row;
            // Two labels can each be whole and still lie over one another, so their frames are
            // compared too.
            EXPECT_FALSE(cell->keyLabel->frame().intersects(cell->valueLabel->frame())) << row;
        });
    }
    robot.picture("chat-message-info");
}

}  // namespace
}  // namespace tandivo::test
