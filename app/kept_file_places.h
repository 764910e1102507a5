#pragma once
// Where the executable's data folder keeps files and nothing else: the World's services' files and each
// Device's stores and library files. A folder standing in one of these places is refused at start, as an
// unreadable file is: its owner would take it for a file it cannot open and run on without what it holds.
#include <string>
#include <vector>

namespace tandivo::app {

// Patterns of paths relative to the data folder, as platform::checkKeptFolder takes them.
const std::vector<std::string>& keptFilePlaces();

}  // namespace tandivo::app
