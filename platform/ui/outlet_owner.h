#pragma once
// Whatever a named view is built for: the builder hands it the subviews it names (its outlets) as it
// makes them. Main queue only.
#include <memory>
#include <string>

namespace platform::ui {

class View;

class OutletOwner {
public:
    virtual ~OutletOwner() = default;
    virtual void setOutlet(const std::string& name, std::shared_ptr<View> view) = 0;
};

}  // namespace platform::ui
