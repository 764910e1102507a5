#pragma once
// The JSON library as the tests use it: with how a failed expectation shows a value, as its text on one line.
// Without it the test framework prints a value as a container, element by element, and every file comparing
// JSON values compiles that printer anew; declared here, it is compiled once. A test file that compares or
// prints JSON values includes this header rather than the library's (all must, or they print differently).
#include <iosfwd>

#include <nlohmann/json.hpp>

namespace nlohmann {

void PrintTo(const json& value, std::ostream* out);

}  // namespace nlohmann
