#pragma once
// A small markdown pass over styled text, as people type it in a chat. It recognises, within one line:
//   **bold**  and  __bold__         the text in the bold face of the font it has
//   *italic*  and  _italic_         the italic face (underscores only outside words: snake_case stays)
//   `code`                          a light grey background; nothing inside is read further
//   [title](address)                the title as a link to address, in the link colour; only addresses a
//                                   text view would open (http, https, mailto, tel) are taken
// and removes the marks of what it recognised. Anything else, an unclosed mark, an empty or space-padded
// span, a link to another scheme, stays exactly as typed. Plain value, any queue.
#include "platform/ui/color.h"

namespace platform::ui {

class StyledText;

class SimpleMarkdownParser {
public:
    Color linkTextColor = Color::blue();
    Color codeBackgroundColor = Color::rgb(0xE8E8E8);

    // Answers whether it changed text; when it did not, text is as it was.
    bool parse(StyledText& text) const;
};

}  // namespace platform::ui
