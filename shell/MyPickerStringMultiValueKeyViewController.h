#pragma once
// Picks one or several identifiers from a list shown by their display texts, with check marks; identifiers
// listed as invalid show grey and never change. Save hands the selected identifiers, in list order (those
// not listed dropped), to the result block and then pops; back pops and hands nothing. Made with
// ViewController::create by the screen that pushes it; main queue only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class MyPickerStringMultiValueKeyViewController : public platform::ui::ViewController,
                                                  public platform::ui::TableViewDataSource,
                                                  public platform::ui::TableViewDelegate {
public:
    using Ids = std::vector<std::string>;
    using SavedPressed = std::function<void(const Ids& selected)>;
    static constexpr const char* kCellIdentifier = "cellIdentifier";

    // Single choice when onlyOne.
    MyPickerStringMultiValueKeyViewController(const Ids& selected, Ids ids, Ids values, std::string title,
                                              bool onlyOne = false);
    // Multiple choice; invalidIds cannot be chosen.
    MyPickerStringMultiValueKeyViewController(const Ids& selected, Ids ids, Ids invalidIds, Ids values,
                                              std::string title);

    void setSavedPressed(SavedPressed savedPressed) { savedPressed_ = std::move(savedPressed); }
    void savePressed();
    void onClick_back();

    const Ids& idsSelected() const { return idsSelected_; }
    const std::string& pickerTitle() const { return title_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    bool isInvalid(const std::string& id) const;
    bool isSelected(const std::string& id) const;

    Ids ids_;
    Ids values_;
    Ids idsSelected_;
    std::optional<Ids> invalidIds_;
    bool onlyOne_;
    std::string title_;
    SavedPressed savedPressed_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> saveButton_;
};

}  // namespace tandivo
