#pragma once
// What the input panel asks of the conversation screen it sits on: send a text, open the attach options.
// The panel holds it weakly (the screen owns the panel through its view tree). Main queue.
#include <string>

namespace tandivo {

class TGChatInputTextPanel;

class TGChatInputTextPanelDelegate {
public:
    virtual ~TGChatInputTextPanelDelegate() = default;
    // text is trimmed and never empty; the panel keeps it until the screen clears it.
    virtual void inputTextPanel(TGChatInputTextPanel& panel, const std::string& text) = 0;
    virtual void openAttachOption() = 0;
};

}  // namespace tandivo
