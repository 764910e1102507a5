#pragma once
// What the screens walk's news page shows: two news sections (the members' one of the only
// specialization and the administrators' one) and four posts of another member written on the World side
// before the demo member logs in: an event on 5 March, a post with three attachments and a 300-character
// message, a plain post and a title-only note; a second members' section with coloured card bands for the
// sections page, the switch of that page to cards and a 200-character title for that section. Any thread; the posts before the walk's phone starts.
#include <string>

namespace platform {
class World;
}

namespace tandivo::app {

// Answers "" or what could not be written.
std::string writeNewsWalkPosts(platform::World& world);
// "SECTION_VISUALIZATION_MODE" set to the card layout on the World side. Answers "" or the error.
std::string writeSectionsCardMode(platform::World& world);
// The clinical cases' title made 200 characters long on the World side. Answers "" or the error.
std::string writeSectionLongTitle(platform::World& world);

}  // namespace tandivo::app
