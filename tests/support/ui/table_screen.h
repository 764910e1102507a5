#pragma once
// A screen for tests that is one table filling it, its rows plain cells of kind kCellId told by one object that
// is both the table's data source and its delegate. Main queue only, like every screen.
#include <memory>

#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace tandivo::test {

class TableScreen : public platform::ui::ViewController {
public:
    static constexpr const char* kCellId = "row";

    // An estimatedRowHeight of 0 leaves the table its own.
    template <class Rows>
    explicit TableScreen(std::shared_ptr<Rows> rows, double estimatedRowHeight = 0) : dataSource_(rows), delegate_(rows) {
        table->setEstimatedRowHeight(estimatedRowHeight);
    }

    std::shared_ptr<platform::ui::TableView> table = std::make_shared<platform::ui::TableView>();

protected:
    void viewDidLoad() override {
        table->setIdentifier("table");
        table->registerCell<platform::ui::TableViewCell>(kCellId);
        table->setDataSource(dataSource_);
        table->setDelegate(delegate_);
        view()->addSubview(table);
    }
    void viewDidLayoutSubviews() override { table->setFrame(view()->bounds()); }

private:
    std::shared_ptr<platform::ui::TableViewDataSource> dataSource_;
    std::shared_ptr<platform::ui::TableViewDelegate> delegate_;
};

}  // namespace tandivo::test
