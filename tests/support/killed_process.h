#pragma once
// Runs a part of a test in a child process that ends as a killed one does: by SIGKILL, with nothing closed,
// flushed or destroyed. What it left in files is what a restart of the application would find.
#include <cstdint>
#include <functional>

namespace tandivo::test {

// Runs body in a forked child, which kills itself when body answers true and exits with status 1 when it
// answers false. Answers whether the child got as far as its kill. body must not report through gtest (the
// child's failures would stay in the child): it answers false instead.
bool runThenKill(const std::function<bool()>& body);

// For such a child: every write past bytes into a file fails (EFBIG, the signal it would raise ignored), as
// on a full disk. Answers whether the limit was set.
bool limitFileSizes(uint64_t bytes);

}  // namespace tandivo::test
