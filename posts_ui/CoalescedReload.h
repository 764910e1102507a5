#pragma once
// One reload for a burst of events: the first request of a main-queue turn posts one run to the main
// queue, later ones until then add nothing, and a reload that ran meanwhile (done) cancels it. A member of
// the screen it reloads; main queue only.
#include <functional>
#include <memory>

namespace tandivo {

class CoalescedReload {
public:
    // run should hold its screen weakly: it may come after the screen is gone.
    void request(std::function<void()> run);
    // The screen reloaded: a pending run is dropped.
    void done() { *pending_ = false; }
    // A run is on its way: whatever it reads need not be read before.
    bool pending() const { return *pending_; }

private:
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
};

}  // namespace tandivo
