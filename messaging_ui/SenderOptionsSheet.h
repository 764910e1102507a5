#pragma once
// The options a long press (or a row's tap) on another member's message offers in a group: a sheet whose
// one action opens the sender's profile with the send row. Shared by the conversation screens; no state,
// main queue only.
#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

namespace tandivo {

struct MyTD_Message;

class SenderOptionsSheet {
public:
    SenderOptionsSheet() = delete;
    // Nothing for the logged member's own message or in a "1_V_1" conversation (conversationType; empty
    // takes the message's own type). Else the sheet, pointing at the screen's view on a tablet, presented
    // by the screen's stack; its action reads "<strlocChat_Message_Options_Info_User> <sender's name>".
    static void present(const std::shared_ptr<platform::ui::ViewController>& screen, const MyTD_Message& message,
                        const std::string& conversationType);
};

}  // namespace tandivo
