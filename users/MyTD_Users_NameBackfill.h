#pragma once
// World side: members registered before names were held hold none, and anyone renamed to theirs could claim
// it first. The start-up of a World that serves the application gives each member whose public name (first
// name, a space, last name) nobody holds, or whose holder no longer carries it, the entry under
// users_names, past the rules; among members of one name, the one whose account came first (the
// authentication service's time, which no member writes; then the smaller id). A name the rules would not
// let a member take now (a control character, a character that reads as nothing, Greek or Cyrillic letters
// beside Latin ones, a space at an end or beside another, a notice's words) is held by nobody: one its carrier held from before is let go. Any thread; one call at a time.
#include <string>

namespace platform {
class World;
}

namespace tandivo {

class MyTD_Users_NameBackfill {
public:
    MyTD_Users_NameBackfill() = delete;

    // Answers a line saying how many names it gave their holders, or why it gave none.
    static std::string holdUnheldNames(platform::World& world);
};

}  // namespace tandivo
