#pragma once
// Full Unicode case folding (ICU) of UTF-8 text: "ÉLO" and "élo" fold alike, "elo" stays apart, so
// case-insensitive matching keeps accents. Stateless, safe on any thread.
#include <string>
#include <string_view>

struct sqlite3;

namespace platform::store {

// The SQL function the store's queries call to fold a column: store_fold(text) -> text.
inline constexpr const char* kFoldFunctionName = "store_fold";

// The folded text. Invalid UTF-8 sequences become U+FFFD first.
std::string foldCase(std::string_view utf8);

// Registers kFoldFunctionName on the connection; answers SQLite's result code.
int registerFoldFunction(sqlite3* db);

}  // namespace platform::store
