#pragma once
// What a search bar asks and tells its delegate about the user's typing and its buttons; ranges are
// UTF-16. Held weakly; called on the main queue. Programmatic changes are never reported.
#include <string>

#include "platform/ui/text_range.h"

namespace platform::ui {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool shouldBeginEditing(SearchBar&) { return true; }
    virtual void didBeginEditing(SearchBar&) {}
    virtual bool shouldChangeText(SearchBar&, TextRange, const std::u16string& /*replacement*/) { return true; }
    virtual void textDidChange(SearchBar&, const std::string& /*text*/) {}
    virtual void searchButtonClicked(SearchBar&) {}
    virtual void cancelButtonClicked(SearchBar&) {}
    virtual void didEndEditing(SearchBar&) {}
};

}  // namespace platform::ui
