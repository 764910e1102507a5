#pragma once
// The entries of one message's attributes, one row per key (its list taken once when the view loads),
// each value written as text. The scene "ChatInfoMessageAttributesTVC"; the attributes are set before
// the view loads. Main queue only.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class ChatInfoMessageAttributesTVC : public platform::ui::ViewController, public platform::ui::TableViewDataSource {
public:
    void setAttributes(nlohmann::json attributes) { attributes_ = std::move(attributes); }
    const std::vector<std::string>& allKeys() const { return allKeys_; }
    // The "%@" text of a value: a text as it is, anything else in its JSON form.
    static std::string valueText(const nlohmann::json& value);
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int) override { return static_cast<int>(allKeys_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    nlohmann::json attributes_ = nlohmann::json::object();
    std::vector<std::string> allKeys_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo::chat
