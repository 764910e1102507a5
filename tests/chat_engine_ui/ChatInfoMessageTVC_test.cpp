// The message information screen's texts: statuses by number and name, and the placeholders of what a
// message lacks.
#include <gtest/gtest.h>

#include "chat_engine_ui/ChatInfoMessageTVC.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using tandivo::chat::ChatInfoMessageTVC;
using tandivo::chat::ChatMessage;

TEST(ChatInfoMessageTVC, NamedStatusesShowNumberAndNameAndOthersTheNumberAlone) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {-100, "(-100) Non inviato"}, {0, "(0) Invio in corso"},        {50, "(50) In coda"},
        {100, "(100) Inviato"},       {200, "(200) Ricevuto dal server"}, {250, "(250) Consegnato"},
        {300, "(300) Letto"},         {5, "5"},                          {-1, "-1"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(ChatInfoMessageTVC::statusText(status), text) << status;
}

TEST_F(UiTest, AMessageWithoutSubtypeOrAttributesShowsDashesAndThreeAttributesAreCounted) {
    for (const auto& [attributes, shown] : std::vector<std::pair<std::optional<nlohmann::json>, std::string>>{
             {std::nullopt, "-"}, {nlohmann::json::object(), "-"}, {nlohmann::json{{"a", 1}, {"b", "x"}, {"c", {1, 2}}}, "3 attributes"}}) {
        std::shared_ptr<ChatInfoMessageTVC> info;
        onMain([&] {
            ChatMessage message;
            message.mtype = ChatMessage::kTypeText;
            message.attributes = attributes;
            info = platform::ui::ViewController::create<ChatInfoMessageTVC>();
            info->setMessage(message);
            info->loadViewIfNeeded();
        });
        EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Subtype), "-");
        EXPECT_EQ(info->valueOf(ChatInfoMessageTVC::Attributes), shown);
    }
}

}  // namespace
}  // namespace tandivo::test
