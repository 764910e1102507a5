#pragma once
// The checks a screens walk makes on the screen as drawn after each step (drawn_scene.h), reading it as a
// careful member would: every text inside its view and on the screen, none lying on another, no word broken
// across lines, no text cut with "…" but a one-line text (never a number alone) or a summary
// (summary_label.h); every control on the screen, clear of the others and reachable by a tap; and, given
// the words the screen may show (known_words.h), no text with another word; every scrolled list resting
// within its content.
// What a presented screen covers (an alert over a screen) is out of play. Main queue only.
#include <string>
#include <vector>

namespace platform::ui {
class Application;
struct DrawnScene;
}  // namespace platform::ui

namespace tandivo::screen_checks {

class KnownWords;

struct ScreenProblem {
    std::string view;  // the view at fault: kind, identifier, text, screen and frame on the screen
    std::string what;
    std::string text() const { return view + ": " + what; }
};

// drawn: what Snapshot::renderScreen drew of application just now. words: none leaves the words unchecked.
std::vector<ScreenProblem> screenProblems(platform::ui::Application& application, const platform::ui::DrawnScene& drawn, const KnownWords* words);

}  // namespace tandivo::screen_checks
