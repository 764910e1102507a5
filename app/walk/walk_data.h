#pragma once
// The lengths of what the walk's members write and type. The plain walk uses its texts as written; the
// long-data walk plays every area again with each one lengthened to what members reach: names of 60
// characters, a group name of 100, post and section titles of 200, a message of 65,536 bytes and an
// address of 4,096 characters, so that its checks see the screens at the lengths they must hold. Chosen
// once per process before the first area starts; read on any thread.
#include <cstddef>
#include <string>

namespace tandivo::app {

enum class WalkLength { Plain, Long };

void setWalkLength(WalkLength length);
WalkLength walkLength();

struct WalkLongLength {
    static constexpr size_t kFullName = 60;  // first name, a space, last name
    static constexpr size_t kGroupName = 100;
    static constexpr size_t kTitle = 200;
    static constexpr size_t kMessageBytes = 65'536;
    static constexpr size_t kAddress = 4'096;
    static constexpr size_t kFileName = 60;  // with its extension
};

// text in the plain walk; in the long walk, text followed by its own words again until it is length
// characters long (the last cut where the length ends), so that every word stays the member's.
std::string walkText(const std::string& text, size_t length);
// As walkText, to a length in bytes: a message's length as it is stored and sent.
std::string walkTextBytes(const std::string& text, size_t bytes);
// A member's first and last name, which together with a space make a full name of kFullName characters in
// the long walk.
std::string walkFirstName(const std::string& first);
std::string walkLastName(const std::string& last);
// stem and extension (".pdf") in the plain walk; in the long walk a file name of kFileName characters whose
// stem repeats stem's words joined by '_', as names of files members keep often are.
std::string walkFileName(const std::string& stem, const std::string& extension);
// An https address in the long walk kAddress characters long, its path made longer.
std::string walkAddress(const std::string& address);

}  // namespace tandivo::app
