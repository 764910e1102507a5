/*
 * Builds a page's table and its refresh control, joins them and puts the table into the page's
 * view. The returned pair shares ownership of both views, while the table is given its data source
 * and delegate as weak references only. The caller must therefore keep those two alive for as long
 * as the table should show rows.
 */
#include "posts_ui/PullTable.h"

#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace tandivo {

PullTable PullTable::make(platform::ui::ViewController& page,
                          const std::shared_ptr<platform::ui::TableViewDataSource>& dataSource,
                          const std::shared_ptr<platform::ui::TableViewDelegate>& delegate, const std::string& name,
                          double estimatedRowHeight, std::function<void()> onPull) {
    PullTable made;
    made.table = std::make_shared<platform::ui::TableView>();
    made.table->setIdentifier(name + "Table");
    made.table->setEstimatedRowHeight(estimatedRowHeight);
    made.table->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(dataSource));
    made.table->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(delegate));
    made.refresh = std::make_shared<platform::ui::RefreshControl>();
    made.refresh->setIdentifier(name + "Refresh");
    // shared_from_this needs a page already held by a shared_ptr, so this cannot run from the
    // page's constructor.
    made.refresh->addAction(platform::ui::ControlEvent::ValueChanged, std::move(onPull),
                            std::weak_ptr<const void>(page.shared_from_this()));
    made.table->setRefreshControl(made.refresh);
    page.view()->addSubview(made.table);
    return made;
}

}  // namespace tandivo
