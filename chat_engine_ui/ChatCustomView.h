#pragma once
// A box of the chat scenes with a corner radius, a border colour and a border width. The toolkit's views
// already keep and draw all three as they are set, so this only names the kind for the scenes and dumps.
// Made by the scenes that use it; main queue only.
#include <string>

#include "platform/ui/view.h"

namespace tandivo::chat {

class ChatCustomView : public platform::ui::View {
public:
    using View::View;
    std::string kindName() const override { return "ChatCustomView"; }
};

}  // namespace tandivo::chat
