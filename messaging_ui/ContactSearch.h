#pragma once
// The member search that the user search and the invite picker share. At first it holds every stored
// member but the logged one; the search button's text is lower-cased and its first two words are each
// searched in the local store and the cloud, and every member found is looked up and collected once, never
// the logged one. Answers arrive on the data layer's threads: the collected list is touched only under its
// own lock, which is never held across a data call, and the answers of a search that a newer one has
// replaced are dropped. Owned by its screen; made and driven on the main queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "users/MyTD_User_Public.h"

namespace tandivo {

class ContactSearch {
public:
    struct Callbacks {
        // On the main queue, before the queries of a search go out (the screen shows its overlay).
        std::function<void()> started;
        // On the main queue after each answer of the current search, and once an empty search has
        // refilled the list (the screen redraws and hides its overlay).
        std::function<void()> answered;
    };

    explicit ContactSearch(Callbacks callbacks);
    // Late answers find nothing to call.
    ~ContactSearch();
    ContactSearch(const ContactSearch&) = delete;
    ContactSearch& operator=(const ContactSearch&) = delete;

    // Every stored member but the logged one; the answers of any search under way are dropped from now on.
    void showAllStored();
    // The search button: a text without a word is the empty search (showAllStored, then answered);
    // otherwise started, then a search for each of its first two words.
    void search(const std::string& text);
    // The collected members sorted by last name, byte by byte (upper-case letters before lower-case ones).
    std::vector<MyTD_User_Public> sortedResults() const;

    // The lower-cased text's first two words, split on runs of blanks, tabs and line breaks.
    static std::vector<std::string> keywordsOf(const std::string& text);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tandivo
