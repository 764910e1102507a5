#pragma once
// The table of a posts page with its pull to refresh: made over the whole page, the page its data source
// and delegate, a pull calling the page's reload. Made in the page's viewDidLoad; main queue only.
#include <functional>
#include <memory>
#include <string>

namespace platform::ui {
class RefreshControl;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;
}  // namespace platform::ui

namespace tandivo {

struct PullTable {
    std::shared_ptr<platform::ui::TableView> table;
    std::shared_ptr<platform::ui::RefreshControl> refresh;

    // Identifiers "<name>Table" and "<name>Refresh"; onPull should hold the page weakly.
    static PullTable make(platform::ui::ViewController& page,
                          const std::shared_ptr<platform::ui::TableViewDataSource>& dataSource,
                          const std::shared_ptr<platform::ui::TableViewDelegate>& delegate, const std::string& name,
                          double estimatedRowHeight, std::function<void()> onPull);
};

}  // namespace tandivo
