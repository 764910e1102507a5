#pragma once
// The base of chat screens: an inverted list of items (item 0, the newest, at the bottom) with one layout
// per item, and an input panel at the bottom of the chat container that rides on the keyboard. The list's
// room at the bottom of the screen (its top inset, the list being upside down) follows the panel: it is
// what the panel and the keyboard cover of the container. Screens derive from it and give it their hooks:
// the layout class for an item (which may give none), the panel kind, the cells to register, and the
// container and background views. Hides the bottom bar when pushed. Made with ViewController::create;
// main queue only, except layoutForItem and cellWidth, which any queue may call.
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/runtime/subscription.h"
#include "platform/ui/chat_cell_layout.h"
#include "platform/ui/chat_input_panel.h"
#include "platform/ui/chat_item_cell_delegate.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class ChatCollectionController : public ViewController,
                                 public CollectionViewDataSource,
                                 public ScrollViewDelegate,
                                 public ChatInputPanelDelegate,
                                 public ChatItemCellDelegate {
public:
    // Makes an item's layout for a cell width, computed and ready to show; the controller is the screen.
    using LayoutClass = std::function<std::shared_ptr<ChatCellLayout>(const std::any& item, double width,
                                                                      std::weak_ptr<ChatCollectionController> controller)>;

    ChatCollectionController();
    ~ChatCollectionController() override;

    // The layout class of an item (empty: the item gets no layout). The screen's table; none by default.
    virtual LayoutClass layoutClassFor(const std::any& item) const;
    // The item's layout made by its class at the cell width, or nullptr when it has no class.
    std::shared_ptr<ChatCellLayout> layoutForItem(const std::any& item);
    // The width of the cells: the chat container's, as last laid out.
    double cellWidth() const { return cellWidth_.load(); }

    // The view the chat views go into (the screen's own view unless set before they are built) and the
    // background behind the list (a plain view unless set).
    std::shared_ptr<View> chatContainer();
    void setChatContainer(std::shared_ptr<View> container);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    // Builds the background, the list and the panel in the container, once; viewWillAppear calls it.
    void buildChatViews();
    bool chatViewsBuilt() const { return collectionView_ != nullptr; }

    std::shared_ptr<CollectionView> collectionView() const { return collectionView_; }
    std::shared_ptr<ChatInputPanel> inputPanel() const { return inputPanel_; }
    // What the keyboard covers of the container now.
    double keyboardHeight() const { return keyboardHeight_; }

    // The list of layouts, item 0 first.
    const std::vector<std::shared_ptr<ChatCellLayout>>& layouts() const { return layouts_; }
    // Puts layouts at indexes of the new list (ascending, as an index set names them). Refused (answers
    // false, logged with both counts, kept in refusedInsertions) when the counts differ, an index lies past
    // the new list or a layout is missing: nothing is added and the list reloads.
    bool insertLayouts(std::vector<std::shared_ptr<ChatCellLayout>> layouts, const IndexSet& indexes, bool animated);
    const std::vector<std::string>& refusedInsertions() const { return refusedInsertions_; }
    void scrollToNewest(bool animated);

    // Set while a navigation transition that involves this screen runs (told by the screen).
    bool isInControllerTransition() const { return inControllerTransition_; }
    void setInControllerTransition(bool inTransition) { inControllerTransition_ = inTransition; }

    // The list's data source: one item per layout, as high as it, shown by a cell of its kind.
    int numberOfItems(CollectionView&) override;
    double heightForItem(CollectionView&, int item) override;
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, int item) override;
    void inputPanelHeightWillChange(ChatInputPanel& panel, double height, int64_t durationMs, int curve) override;

protected:
    // The panel kind, made at frame (the container's bottom, kDefaultHeight high).
    virtual std::shared_ptr<ChatInputPanel> makeInputPanel(Rect frame);
    // Registers the screen's cell kinds with the list.
    virtual void registerCells(CollectionView&) {}

    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void keyboardWillChangeFrame(const nlohmann::json& userInfo);
    // Follows a new container size: the list and background fill it, the layouts take a new width.
    void layoutChatViews();
    // The list's room at the bottom of the screen becomes what the panel covers, keeping what shows above
    // the panel where it was.
    void followPanel(int64_t durationMs, int curve);

    std::shared_ptr<View> container_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<CollectionView> collectionView_;
    std::shared_ptr<ChatInputPanel> inputPanel_;
    std::vector<std::shared_ptr<ChatCellLayout>> layouts_;
    std::vector<std::string> refusedInsertions_;
    std::atomic<double> cellWidth_{0};
    Size containerSize_;
    double keyboardHeight_ = 0;
    bool inControllerTransition_ = false;
    Subscription keyboardObserver_;
};

}  // namespace platform::ui
