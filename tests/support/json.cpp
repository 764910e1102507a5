#include "tests/support/json.h"

#include <ostream>

namespace nlohmann {

// Text that is not UTF-8 (the tests of invalid text compare such values) shows with replacement characters
// rather than failing the print.
void PrintTo(const json& value, std::ostream* out) { *out << value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace nlohmann
