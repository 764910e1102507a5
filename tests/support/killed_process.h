#pragma once
// Runs a part of a test in a child process that ends as a killed one does: by SIGKILL, with nothing closed,
// flushed or destroyed. What it left in files is what a restart of the application would find.
#include <functional>

namespace tandivo::test {

// Runs body in a forked child, which kills itself when body answers true and exits with status 1 when it
// answers false. Answers whether the child got as far as its kill. body must not report through gtest (the
// child's failures would stay in the child): it answers false instead.
bool runThenKill(const std::function<bool()>& body);

}  // namespace tandivo::test
