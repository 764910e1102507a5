/*
 * Runs a chat screen's list, its input panel and the background behind them, and keeps the list
 * clear of the panel as that moves with the keyboard. buildChatViews sets the views up once; after
 * that, size changes, keyboard notices and panel height changes lead to followPanel, which turns
 * the covered part into an inset of the list. layouts_ is the model: insertLayouts adds to it and
 * the list reads it back through the data source calls, so the two must change together.
 */
#include "platform/ui/chat_collection_controller.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/chat_item_cell.h"
#include "platform/ui/keyboard.h"

namespace platform::ui {
namespace {

// Anyone may post under the keyboard's names: a value that is missing or not a finite number reads as fallback.
double numberAt(const nlohmann::json& json, const char* key, double fallback = 0) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return fallback;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : fallback;
}

Rect rectAt(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end()) return {};
    return {numberAt(*it, "x"), numberAt(*it, "y"), numberAt(*it, "width"), numberAt(*it, "height")};
}

}  // namespace

ChatCollectionController::ChatCollectionController() { setHidesBottomBarWhenPushed(true); }

ChatCollectionController::~ChatCollectionController() = default;

ChatCollectionController::LayoutClass ChatCollectionController::layoutClassFor(const std::any&) const { return {}; }

std::shared_ptr<ChatCellLayout> ChatCollectionController::layoutForItem(const std::any& item) {
    const LayoutClass make = layoutClassFor(item);
    if (!make) return nullptr;
    return make(item, cellWidth(), std::static_pointer_cast<ChatCollectionController>(weak_from_this().lock()));
}

std::shared_ptr<View> ChatCollectionController::chatContainer() { return container_ ? container_ : view(); }

void ChatCollectionController::setChatContainer(std::shared_ptr<View> container) {
    assertMainQueue("ChatCollectionController::setChatContainer");
    if (chatViewsBuilt()) return;
    container_ = std::move(container);
}

// Before the views are built the view is just kept, and buildChatViews puts it in place;
// afterwards it goes in at position 0, under the list and the panel.
void ChatCollectionController::setBackgroundView(std::shared_ptr<View> view) {
    assertMainQueue("ChatCollectionController::setBackgroundView");
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (chatViewsBuilt() && backgroundView_) {
        backgroundView_->setFrame(chatContainer()->bounds());
        chatContainer()->insertSubview(backgroundView_, 0);
    }
}

void ChatCollectionController::buildChatViews() {
    assertMainQueue("ChatCollectionController::buildChatViews");
    if (chatViewsBuilt()) return;
    auto self = std::static_pointer_cast<ChatCollectionController>(shared_from_this());
    auto container = chatContainer();
    const Rect bounds{0, 0, container->frame().width(), container->frame().height()};
    containerSize_ = bounds.size;
    cellWidth_ = bounds.width();

    if (!backgroundView_) backgroundView_ = std::make_shared<View>();
    backgroundView_->setIdentifier(backgroundView_->identifier().empty() ? "chatBackground" : backgroundView_->identifier());
    backgroundView_->setFrame(bounds);
    container->addSubview(backgroundView_);

    collectionView_ = std::make_shared<CollectionView>();
    collectionView_->setIdentifier("chatList");
    collectionView_->setFrame(bounds);
    collectionView_->setInverted(true);
    collectionView_->setScrollDelegate(std::weak_ptr<ScrollViewDelegate>(self));
    // Cells are registered before the data source is set, so a load started by setting it finds
    // its kinds to dequeue.
    registerCells(*collectionView_);
    collectionView_->setDataSource(std::weak_ptr<CollectionViewDataSource>(self));
    container->addSubview(collectionView_);

    inputPanel_ = makeInputPanel(
        {0, bounds.height() - ChatInputPanel::kDefaultHeight, bounds.width(), ChatInputPanel::kDefaultHeight});
    inputPanel_->setDelegate(std::weak_ptr<ChatInputPanelDelegate>(self));
    container->addSubview(inputPanel_);
    followPanel(0, static_cast<int>(AnimationCurve::EaseInOut));

    // A weak reference, so the observer does not keep the screen alive; a notice that comes after
    // the screen has gone is dropped.
    std::weak_ptr<ChatCollectionController> weak = self;
    keyboardObserver_ = NotificationCenter::current().addObserver(Keyboard::kWillChangeFrame, [weak](const Notification& n) {
        if (auto screen = weak.lock()) screen->keyboardWillChangeFrame(n.userInfo);
    });
}

std::shared_ptr<ChatInputPanel> ChatCollectionController::makeInputPanel(Rect frame) {
    return std::make_shared<ChatInputPanel>(frame);
}

void ChatCollectionController::viewWillAppear(bool) { buildChatViews(); }

void ChatCollectionController::viewDidLayoutSubviews() { layoutChatViews(); }

void ChatCollectionController::layoutChatViews() {
    if (!chatViewsBuilt()) return;
    auto container = chatContainer();
    const Size size = container->frame().size;
    if (size == containerSize_) return;
    const bool newWidth = size.width != containerSize_.width;
    containerSize_ = size;
    const Rect bounds{0, 0, size.width, size.height};
    backgroundView_->setFrame(bounds);
    collectionView_->setFrame(bounds);
    // Heights depend on the width, so the layouts are recomputed first and the reload then reads
    // the new heights; a change of height alone leaves the layouts as they are.
    if (newWidth) {
        cellWidth_ = size.width;
        for (const auto& layout : layouts_) {
            layout->setWidth(size.width);
            layout->calculateLayout();
        }
        collectionView_->reloadData();
    }
    inputPanel_->sizeOrKeyboardChanged(size, keyboardHeight_, 0, static_cast<int>(AnimationCurve::EaseInOut));
    // Comes after the panel has been told of the size, since the inset is taken from its frame.
    followPanel(0, static_cast<int>(AnimationCurve::EaseInOut));
}

void ChatCollectionController::keyboardWillChangeFrame(const nlohmann::json& userInfo) {
    auto container = chatContainer();
    if (!container->window() || !userInfo.contains(Keyboard::kFrameEndKey)) return;
    const Rect keyboard = rectAt(userInfo, Keyboard::kFrameEndKey);
    // Both frames are compared in window coordinates: with the keyboard's top at 500, a container
    // ending at 800 has 300 covered and one ending at 700 has 200. The clamp keeps the result
    // between 0 and the container's height.
    const Rect area = container->convertToWindow(container->bounds());
    // What the keyboard covers of the container's bottom; a keyboard off the screen covers nothing.
    keyboardHeight_ = keyboard.isEmpty() ? 0 : std::clamp(area.maxY() - keyboard.minY(), 0.0, area.height());
    const auto durationMs = static_cast<int64_t>(numberAt(userInfo, Keyboard::kDurationKey));
    const auto curve = static_cast<int>(numberAt(userInfo, Keyboard::kCurveKey, static_cast<int>(AnimationCurve::EaseInOut)));
    inputPanel_->sizeOrKeyboardChanged(container->frame().size, keyboardHeight_, durationMs, curve);
    followPanel(durationMs, curve);
}

// The new height is not used: followPanel measures the panel's frame as it stands during this
// call.
void ChatCollectionController::inputPanelHeightWillChange(ChatInputPanel&, double, int64_t durationMs, int curve) {
    assertMainQueue("ChatCollectionController::inputPanelHeightWillChange");
    if (chatViewsBuilt()) followPanel(durationMs, curve);
}

// Makes the list's top inset equal to the part of the container from the panel's top down, and
// moves the offset by the same amount so that the messages travel with the panel. The list is
// inverted, so its top inset lies at the bottom of the screen. In a container 800 high, when the
// panel's top goes from 750 to 450, the inset goes from 50 to 350 and an offset of -50 becomes
// -350, if the limits allow it.
void ChatCollectionController::followPanel(int64_t durationMs, int curve) {
    const double covered = std::max(0.0, chatContainer()->frame().height() - inputPanel_->frame().minY());
    EdgeInsets insets = collectionView_->contentInset();
    const double grown = covered - insets.top;
    if (grown == 0) return;
    const double offset = collectionView_->contentOffset().y - grown;
    insets.top = covered;
    // The block captures locals by reference, so it has to run before followPanel returns. The
    // inset is set first because the limits that clamp the offset are read after it.
    Animation::animate(durationMs, curve, [&] {
        collectionView_->setContentInset(insets);
        collectionView_->setContentOffset(
            {collectionView_->contentOffset().x,
             std::clamp(offset, collectionView_->minOffsetY(), collectionView_->maxOffsetY())});
        collectionView_->layoutIfNeeded();
    });
}

// Checks the whole insertion before touching layouts_, so a refused one leaves the model as it
// was. The indexes are places in the list after the insertion: 2 layouts joining 3 items may go to
// 0 and 4, while 5 is refused.
bool ChatCollectionController::insertLayouts(std::vector<std::shared_ptr<ChatCellLayout>> layouts,
                                             const IndexSet& indexes, bool animated) {
    assertMainQueue("ChatCollectionController::insertLayouts");
    auto self = shared_from_this();
    buildChatViews();
    const size_t total = layouts_.size() + layouts.size();
    std::string problem;
    if (layouts.size() != indexes.size()) {
        problem = std::to_string(layouts.size()) + " layouts at " + std::to_string(indexes.size()) + " indexes";
    } else if (!indexes.empty() && (*indexes.begin() < 0 || static_cast<size_t>(*indexes.rbegin()) >= total)) {
        problem = "index " + std::to_string(*indexes.begin() < 0 ? *indexes.begin() : *indexes.rbegin()) +
                  " lies outside the " + std::to_string(total) + " items";
    } else if (std::find(layouts.begin(), layouts.end(), nullptr) != layouts.end()) {
        problem = "a layout is missing among the " + std::to_string(layouts.size());
    }
    if (!problem.empty()) {
        systemLog("ChatCollectionController: refused an insertion of " + problem + "; reloading the list");
        refusedInsertions_.push_back(problem);
        collectionView_->reloadData();
        return false;
    }
    auto given = layouts.end();
    // Hands the layouts out from the last to the first, so pairing them with the indexes in
    // ascending order rests on insertAtIndexes asking for the highest index first. layouts_ has to
    // be complete before insertItems, since the list takes its count and heights from it.
    insertAtIndexes(layouts_, indexes, [&](int) { return std::move(*--given); });
    return collectionView_->insertItems(indexes, animated);
}

void ChatCollectionController::scrollToNewest(bool animated) {
    assertMainQueue("ChatCollectionController::scrollToNewest");
    if (chatViewsBuilt()) collectionView_->scrollToStart(animated);
}

int ChatCollectionController::numberOfItems(CollectionView&) { return static_cast<int>(layouts_.size()); }

double ChatCollectionController::heightForItem(CollectionView&, int item) {
    return layouts_[static_cast<size_t>(item)]->height();
}

std::shared_ptr<CollectionViewCell> ChatCollectionController::cellForItem(CollectionView& list, int item) {
    const auto& layout = layouts_[static_cast<size_t>(item)];
    auto cell = list.dequeueReusableCell(layout->reuseIdentifier());
    if (!cell) {
        systemLog("ChatCollectionController: no cell kind \"" + layout->reuseIdentifier() + "\" is registered");
        return nullptr;
    }
    // A cell that is no ChatItemCell is answered as it is, without a layout. The delegate and the
    // layout are set on reused cells too, replacing those of the item shown before.
    if (auto chatCell = std::dynamic_pointer_cast<ChatItemCell>(cell)) {
        chatCell->setDelegate(std::static_pointer_cast<ChatCollectionController>(shared_from_this()));
        chatCell->setLayout(layout);
    }
    return cell;
}

}  // namespace platform::ui
