#pragma once
// An ordered record of lifecycle callbacks ("<screen>.<event>") that tests compare with the order they
// expect. Main queue only.
#include <string>
#include <utility>
#include <vector>

namespace tandivo::test {

class LifecycleLog {
public:
    void add(std::string event) { events_.push_back(std::move(event)); }
    // The events so far, leaving the log empty.
    std::vector<std::string> take() { return std::exchange(events_, {}); }
    // The same without the layout events.
    std::vector<std::string> takeWithoutLayout();

private:
    std::vector<std::string> events_;
};

}  // namespace tandivo::test
