/*
 * Collects members for a list, either every stored one or those matching up to two words, and
 * tells its owner when to redraw. A search runs in two stages: each word yields user ids, and each
 * new id is then looked up for the full member, which is added to the shared State. Completions
 * hold State rather than the ContactSearch, so they can finish after it is gone. Each restart
 * raises a generation number, and work carrying an older number is discarded at every stage. For
 * example, an answer asked under 4 is dropped once a newer search has made it 5.
 */
#include "messaging_ui/ContactSearch.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

constexpr size_t kMaxKeywords = 2;

// Compares ASCII values only, so the bytes of a multi-byte UTF-8 character are never taken for a
// blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Shared with the data layer's completions, which may outlive the screen.
struct ContactSearch::State {
    Callbacks callbacks;
    // Held weakly, so a late completion does not keep the device alive; notify gives up when it is
    // gone.
    std::weak_ptr<platform::Device> device;
    // Guards found and generation; nothing is called while it is held.
    mutable platform::RankedMutex lock{platform::lock_rank::kLeaf, "ContactSearch"};
    std::vector<MyTD_User_Public> found;
    // Raised by every search and every refill; an answer carries the one it was asked under.
    uint64_t generation = 0;
    bool closed = false;

    // Takes the lock itself, so it must not be called with the lock already held. The answer can
    // be outdated on return, which is why code that changes found tests again under its own guard.
    bool current(uint64_t asked) const {
        std::lock_guard guard(lock);
        return !closed && asked == generation;
    }
    // Takes no lock: the caller must hold it while found is scanned.
    bool holds(const std::string& userId) const {
        return std::any_of(found.begin(), found.end(),
                           [&](const MyTD_User_Public& user) { return user.details.userId == userId; });
    }
    // Starts a new generation with list as what it holds.
    uint64_t restart(std::vector<MyTD_User_Public> list) {
        std::lock_guard guard(lock);
        found = std::move(list);
        return ++generation;
    }

    // answered, on the main queue, while the search asked under is still the current one.
    static void notify(const std::shared_ptr<State>& state, uint64_t asked) {
        auto phone = state->device.lock();
        if (!phone || !state->current(asked)) return;
        // Tested again on the main queue, because a new search or the owner's destruction may come
        // between queueing and running. The lock is free by the time answered runs, so the
        // callback can call sortedResults.
        phone->mainQueue().async([state, asked] {
            if (state->current(asked) && state->callbacks.answered) state->callbacks.answered();
        });
    }

    static void lookUp(const std::shared_ptr<State>& state, uint64_t asked, const std::string& userId) {
        auto users = MyTandivo::dataManager().usersPublicManager();
        if (!users) return;
        users->getUserPublic(userId, [state, asked](const std::optional<MyTD_User_Public>& user,
                                                    const std::optional<platform::Error>& error) {
            if (user && !error) {
                std::lock_guard guard(state->lock);
                // The duplicate test is repeated here although take made one. If both words match
                // the same member, both lookups can start before either has answered, and only the
                // first to arrive is added.
                if (!state->closed && asked == state->generation && !state->holds(user->details.userId)) {
                    state->found.push_back(*user);
                }
            }
            // Sent after a failed lookup too, so the owner still hears that an answer came.
            notify(state, asked);
        });
    }

    static void take(const std::shared_ptr<State>& state, uint64_t asked,
                     const std::optional<std::vector<std::string>>& userIds, const std::optional<platform::Error>& error) {
        if (!state->current(asked)) return;
        if (userIds && !error) {
            const std::string logged = MyTandivo::dataManager().getUserLoggedId().value_or("");
            for (const std::string& userId : *userIds) {
                if (userId == logged) continue;
                {
                    // The guard ends with this block, before lookUp, whose completion takes the
                    // same lock and could otherwise block on it. Skipping a member already held
                    // merely saves a lookup.
                    std::lock_guard guard(state->lock);
                    if (state->closed || asked != state->generation) return;
                    if (state->holds(userId)) continue;
                }
                lookUp(state, asked, userId);
            }
        }
        // Runs even when the word failed or matched nobody; without it an empty result would leave
        // the owner waiting after started.
        notify(state, asked);
    }
};

ContactSearch::ContactSearch(Callbacks callbacks) : state_(std::make_shared<State>()) {
    platform::assertMainQueue("ContactSearch");
    state_->callbacks = std::move(callbacks);
    state_->device = platform::Device::current().shared_from_this();
}

ContactSearch::~ContactSearch() {
    std::lock_guard guard(state_->lock);
    // Set under the lock, so a completion either adds its member before this or sees closed and
    // drops it.
    state_->closed = true;
}

void ContactSearch::showAllStored() {
    auto users = MyTandivo::dataManager().usersPublicManager();
    // The stored members are read before restart takes the lock. With no users manager the list
    // becomes empty, and the generation still rises. No callback is made, so the caller redraws.
    state_->restart(users ? users->getAllUsersOnDBExceptMyUser() : std::vector<MyTD_User_Public>{});
}

void ContactSearch::search(const std::string& text) {
    platform::assertMainQueue("ContactSearch::search");
    const std::vector<std::string> keywords = keywordsOf(text);
    if (keywords.empty()) {
        showAllStored();
        if (state_->callbacks.answered) state_->callbacks.answered();
        return;
    }
    if (state_->callbacks.started) state_->callbacks.started();
    // Empties the list and takes the new number before any query goes out, so that each completion
    // can be matched to this search.
    const uint64_t asked = state_->restart({});
    auto users = MyTandivo::dataManager().usersPublicManager();
    // No query will answer in this case, so the answer is announced here to balance started.
    if (!users) return State::notify(state_, asked);
    for (const std::string& keyword : keywords) {
        users->getUsersWithKeyword(keyword, [state = state_, asked](const auto& userIds, const auto& error) {
            State::take(state, asked, userIds, error);
        });
    }
}

std::vector<MyTD_User_Public> ContactSearch::sortedResults() const {
    std::vector<MyTD_User_Public> sorted;
    {
        std::lock_guard guard(state_->lock);
        // Only the copy is made under the lock; sorting works on the private copy and does not
        // hold up arriving answers.
        sorted = state_->found;
    }
    // Stable, so members with equal last names keep the order in which they were collected.
    std::stable_sort(sorted.begin(), sorted.end(), [](const MyTD_User_Public& a, const MyTD_User_Public& b) {
        return a.details.lastname < b.details.lastname;
    });
    return sorted;
}

// For "  Anna Maria Rossi" the first pass skips to 2, finds the end at 6 and takes "anna"; the
// second runs from 7 to 12 and takes "maria". The limit of two then stops the loop and "rossi" is
// ignored. Text of blanks alone gives an empty list, which search treats as an empty search.
std::vector<std::string> ContactSearch::keywordsOf(const std::string& text) {
    const std::string lower = MyTD_Utils::lowerString(text);
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < kMaxKeywords) {
        while (at < lower.size() && isBlank(lower[at])) ++at;
        if (at == lower.size()) break;
        const size_t end = std::find_if(lower.begin() + static_cast<std::ptrdiff_t>(at), lower.end(), isBlank) -
                           lower.begin();
        words.push_back(lower.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace tandivo
