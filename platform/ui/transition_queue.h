#pragma once
// Runs screen transitions (push, pop, present, dismiss, tab change, front swap) one at a time: a transition
// starts at once when none is in flight, else right after the ones ahead of it finish; its second half runs
// on the next main-queue turn. Requests made during a transition (a dismissal asked from a will-appear) are
// thus carried out after it, never dropped. Owned by the Application; main queue only.
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Queue;
}

namespace platform::ui {

class TransitionQueue {
public:
    enum class Start {
        Refused,   // nothing happened; no second half
        Done,      // finished within the start (nothing on screen to animate)
        Started,   // the second half runs on the next main-queue turn
    };
    struct Transition {
        std::string what;
        std::function<Start()> start;
        std::function<void()> finish;
    };

    explicit TransitionQueue(Queue& mainQueue);
    ~TransitionQueue();
    TransitionQueue(const TransitionQueue&) = delete;
    TransitionQueue& operator=(const TransitionQueue&) = delete;

    void run(Transition transition);
    bool inFlight() const { return inFlight_; }
    size_t waiting() const { return waiting_.size(); }

private:
    void startNext();

    Queue& mainQueue_;
    std::deque<Transition> waiting_;
    bool inFlight_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::ui
