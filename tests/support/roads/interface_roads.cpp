// The interface's own roads under the screens: a list of self-sizing rows, ten for each message of the history,
// shown at its end as a conversation shows its newest and changed where a conversation changes it. Only the rows
// near those in view may cost anything: where the others lie is not summed again. Ten a message, as a step over
// a row costs a few instructions beside the thousands of laying out a cell: a walk over the rows shows at many.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "tests/support/roads/member_roads.h"
#include "tests/support/ui/table_screen.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

constexpr const char* kCellId = "row";

// Rows of text, each as high as its cell measures (two lines every third row), read by the table as asked.
class TextRows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return static_cast<int>(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell(TableScreen::kCellId);
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(texts[static_cast<size_t>(indexPath.row)]);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, IndexPath) override { return TableView::kAutomaticDimension; }

    std::deque<std::string> texts;
};

std::string rowText(int n) { return n % 3 == 0 ? "row " + std::to_string(n) + "\nits second line" : "row " + std::to_string(n); }

// Ten texts a message of history on a new Screen showing them (made with the texts and shown), walked on the
// main queue.
template <class Screen, class Texts>
class ScreenScene : public UiTest, public RoadScene {
public:
    template <class... Shown>
    explicit ScreenScene(int history, Shown... shown) {
        SetUp();
        for (int n = 0; n < 10 * history; ++n) texts_->texts.push_back(rowText(n));
        onMain([&] {
            screen_ = ViewController::create<Screen>(texts_, shown...);
            application().mainWindow()->setRootViewController(screen_);
        });
        robot.drain();
    }
    void TestBody() override {}

    void walk() override {
        onMain([&] { road(); });
        robot.drain();
    }

protected:
    // The measured part of the road, as the main queue.
    virtual void road() = 0;
    Screen& screen() { return *screen_; }

    std::shared_ptr<Texts> texts_ = std::make_shared<Texts>();

private:
    std::shared_ptr<Screen> screen_;
};

// A list shown from its last row: the rows above were never in view, so only their estimates count.
class ListScene : public ScreenScene<TableScreen, TextRows> {
public:
    explicit ListScene(int history) : ScreenScene(history, /*estimatedRowHeight=*/100) {
        onMain([&] { table().scrollToRow({0, table().numberOfRows(0) - 1}, TableView::ScrollPosition::Bottom, false); });
        robot.drain();
    }

protected:
    TableView& table() { return *screen().table; }
};

// A page of 25 older rows goes in at the top and the list keeps showing the row that was first.
class PageInAtTheTop : public ListScene {
public:
    using ListScene::ListScene;
    void road() override {
        std::vector<IndexPath> page;
        for (int n = 0; n < 25; ++n) {
            texts_->texts.push_front("older " + std::to_string(n));
            page.push_back({0, n});
        }
        table().insertRows(page, RowAnimation::None);
        table().scrollToRow({0, 25}, TableView::ScrollPosition::Top, false);
    }
};

// The list is taken to its middle, never in view: the rows coming into view are measured, each a height changed
// far above the end.
class ScrolledToTheMiddle : public ListScene {
public:
    using ListScene::ListScene;
    void road() override {
        table().scrollToRow({0, table().numberOfRows(0) / 2}, TableView::ScrollPosition::Middle, false);
    }
};

// The first row is deleted.
class FirstRowRemoved : public ListScene {
public:
    using ListScene::ListScene;
    void road() override {
        texts_->texts.pop_front();
        table().deleteRows({{0, 0}}, RowAnimation::None);
        table().layoutIfNeeded();
    }
};

// A row is added at the end and shown, as an arriving message.
class RowAppended : public ListScene {
public:
    using ListScene::ListScene;
    void road() override {
        texts_->texts.push_back("arriving");
        const int last = table().numberOfRows(0);
        table().insertRows({{0, last}}, RowAnimation::None);
        table().scrollToRow({0, last}, TableView::ScrollPosition::Bottom, false);
    }
};

// A collection's cell showing a text over its whole content.
class TextCell : public CollectionViewCell {
public:
    TextCell() {
        label->setNumberOfLines(0);
        contentView()->addSubview(label);
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        label->setFrame(contentView()->bounds());
    }

    std::shared_ptr<Label> label = std::make_shared<Label>();
};

// Items of text in a collection, each as high as its lines.
class TextItems : public CollectionViewDataSource {
public:
    int numberOfItems(CollectionView&) override { return static_cast<int>(texts.size()); }
    double heightForItem(CollectionView&, int item) override {
        return texts[static_cast<size_t>(item)].find('\n') == std::string::npos ? 44 : 66;
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, int item) override {
        auto cell = std::static_pointer_cast<TextCell>(collection.dequeueReusableCell(kCellId));
        cell->label->setText(texts[static_cast<size_t>(item)]);
        return cell;
    }

    std::deque<std::string> texts;
};

class CollectionScreen : public ViewController {
public:
    explicit CollectionScreen(std::shared_ptr<TextItems> items) : items_(std::move(items)) {}
    std::shared_ptr<CollectionView> collection = std::make_shared<CollectionView>();

protected:
    void viewDidLoad() override {
        collection->setIdentifier("collection");
        collection->setInverted(true);
        collection->registerCell<TextCell>(kCellId);
        collection->setDataSource(items_);
        view()->addSubview(collection);
    }
    void viewDidLayoutSubviews() override { collection->setFrame(view()->bounds()); }

private:
    std::shared_ptr<TextItems> items_;
};

// A collection upside down as a conversation: item 0, the newest, at the bottom and in view.
class CollectionScene : public ScreenScene<CollectionScreen, TextItems> {
public:
    using ScreenScene::ScreenScene;

protected:
    CollectionView& collection() { return *screen().collection; }
};

// An item goes in at item 0 and is shown, as a message arriving.
class ItemInAtTheTop : public CollectionScene {
public:
    using CollectionScene::CollectionScene;
    void road() override {
        texts_->texts.push_front("arriving");
        collection().insertItems({0}, false);
        collection().scrollToStart(false);
    }
};

// A page of 25 older items goes in after the last.
class PageAfterTheLastItem : public CollectionScene {
public:
    using CollectionScene::CollectionScene;
    void road() override {
        IndexSet page;
        for (int n = 0; n < 25; ++n) {
            page.insert(static_cast<int>(texts_->texts.size()));
            texts_->texts.push_back("older " + std::to_string(n));
        }
        collection().insertItems(page, false);
    }
};

// The collection is taken to its middle, never in view.
class CollectionScrolledToTheMiddle : public CollectionScene {
public:
    using CollectionScene::CollectionScene;
    void road() override {
        collection().scrollToItem(collection().numberOfItems() / 2, CollectionView::ScrollPosition::CenteredVertically, false);
    }
};

}  // namespace

std::vector<MemberRoad> interfaceRoads() {
    return {sceneRoad<PageInAtTheTop>("interface: a page goes in at the top of a long list"),
            sceneRoad<ScrolledToTheMiddle>("interface: a long list is scrolled to its middle, its rows measured"),
            sceneRoad<FirstRowRemoved>("interface: the first row of a long list is removed"),
            sceneRoad<RowAppended>("interface: a row is added at the end of a long list"),
            sceneRoad<ItemInAtTheTop>("interface: an item goes in at the top of a long collection"),
            sceneRoad<PageAfterTheLastItem>("interface: a page goes in after the last item of a long collection"),
            sceneRoad<CollectionScrolledToTheMiddle>("interface: a long collection is scrolled to its middle")};
}

}  // namespace tandivo::test
