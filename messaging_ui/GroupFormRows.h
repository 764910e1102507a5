#pragma once
// What the group creation and the group editor share: their header (back, title, the rounded confirm
// button), the cells they register, the section titles of the name and picture sections, and those two
// rows. No state; main queue only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"

namespace platform::ui {
class TableView;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;
}  // namespace platform::ui

namespace tandivo {

class MyProfilePictureTableViewCell;
class ScreenHeader;

class GroupFormRows {
public:
    GroupFormRows() = delete;
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    static constexpr const char* kCellProfilePictureIdentifier = "bCellProfilePictureIdentifier";
    static constexpr const char* kCellProfileIdentifier = "bCellProfileIdentifier";
    // The sections both forms begin with; the creation adds the members after them.
    enum Section { Name, Picture };

    // The header titled by titleKey, its back button calling back and its confirm button ("confirmButton")
    // calling confirm.
    static std::shared_ptr<ScreenHeader> makeHeader(const char* titleKey, std::function<void()> back,
                                                    std::function<void()> confirm);
    // The form's table under header, both added to screen's view: the label, picture and member cells
    // registered, served by form; the navigation bar hidden.
    template <class Form>
    static std::shared_ptr<platform::ui::TableView> installForm(Form& form, const std::shared_ptr<ScreenHeader>& header) {
        const std::weak_ptr<Form> weak = std::static_pointer_cast<Form>(form.shared_from_this());
        return installTable(form, header, weak, weak);
    }
    // The titles of the name and picture sections (none for any other).
    static std::optional<std::string> titleForHeader(int section);
    static std::optional<std::string> titleForFooter(int section);
    // The name row: the name, or the prompt while the name counts as empty.
    static std::shared_ptr<platform::ui::TableViewCell> nameCell(platform::ui::TableView& table, const std::string& name);
    // The picture row with its prompt, showing image (or the group icon while there is none).
    static std::shared_ptr<MyProfilePictureTableViewCell> pictureCell(platform::ui::TableView& table,
                                                                      const std::optional<platform::media::Image>& image);
    // The picture shown for a group without one.
    static platform::media::Image groupIcon();

private:
    static std::shared_ptr<platform::ui::TableView> installTable(
        platform::ui::ViewController& screen, const std::shared_ptr<ScreenHeader>& header,
        std::weak_ptr<platform::ui::TableViewDataSource> source, std::weak_ptr<platform::ui::TableViewDelegate> delegate);
};

}  // namespace tandivo
