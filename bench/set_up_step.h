#pragma once
// A bench's set-up step that answers an error: one that fails ends the bench with its text, since what the
// bench would go on to measure is then not the road it names.
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/error.h"

namespace tandivo::bench {

inline void setUpStep(const platform::OptionalError& error) {
    if (!error) return;
    std::fprintf(stderr, "a bench's set-up failed: %s\n", error->text().c_str());
    std::abort();
}

}  // namespace tandivo::bench
