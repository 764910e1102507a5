// A small screen built here, drawn to a PNG a person can open: bars, rounded and circular views, styled
// text, a field, a switch, a table with accessories and a tab badge. Set TANDIVO_UI_SAMPLE to a path to
// keep a copy of the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using platform::media::Image;
using platform::media::Rgba;

constexpr Color kAccent = Color::rgb(0x74BD91);

// Serves three fixed rows to the table that CardScreen builds. The table must have a cell
// registered under "row" before it asks for one.
class SettingsRows : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return 3; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell("row");
        const char* titles[] = {"Notifications", "Language", "Privacy"};
        // The row is used as an index without a check, so numberOfRows() and this list have to
        // change together.
        cell->textLabel()->setText(titles[indexPath.row]);
        // The detail text and the accessory are set for every row, also when empty or default,
        // because a dequeued cell may still carry what another row put there.
        cell->detailTextLabel()->setText(indexPath.row == 1 ? "Italiano" : "");
        cell->setAccessoryType(indexPath.row == 2 ? AccessoryType::Checkmark : AccessoryType::DisclosureIndicator);
        return cell;
    }
};

class CardScreen : public ViewController {
public:
    // The screen owns the rows, so they live as long as it does, whatever the table itself holds
    // on to.
    std::shared_ptr<SettingsRows> rows = std::make_shared<SettingsRows>();

protected:
    void viewDidLoad() override {
        setTitle("Profile");
        Image picture(120, 120, Rgba{0x2b, 0x64, 0xb0, 0xff});
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 120; ++x) {
                // Squares of 20 pixels alternate, orange where the sum of column and row is even.
                // Pixel (60, 60) is in column 3, row 3; 6 is even, so the middle of the picture is
                // orange, and the test relies on that.
                if ((x / 20 + y / 20) % 2 == 0) picture.setPixel(x, y, Rgba{0xf5, 0xa6, 0x23, 0xff});
            }
        }
        // At scale 2 the 120 pixels measure 60 points, exactly the frame below, so the picture is
        // neither stretched nor shrunk.
        picture.setScale(2);
        auto avatar = std::make_shared<ImageView>(picture);
        avatar->setIdentifier("avatar");
        avatar->setFrame({20, 16, 60, 60});
        // Half of the 60-point side, which makes the view a circle. The clipping set next is what
        // cuts the picture's own corners to that shape.
        avatar->setCornerRadius(30);
        avatar->setClipsToBounds(true);
        avatar->setBorderWidth(2);
        avatar->setBorderColor(kAccent);
        view()->addSubview(avatar);

        auto name = std::make_shared<Label>();
        // Two runs with their own font and colour; the test counts only the black one.
        name->setStyledText({{"Maria ", Font::boldSystem(20), Color::black()}, {"Rossi", Font::system(20), kAccent}});
        name->setFrame({96, 20, 260, 24});
        view()->addSubview(name);
        auto city = std::make_shared<Label>("Cardiology · Milano, a long line that ends in an ellipsis");
        city->setFont(Font::system(13));
        city->setTextColor(Color::darkGray());
        city->setFrame({96, 48, 260, 16});
        view()->addSubview(city);

        auto field = std::make_shared<TextField>();
        field->setPlaceholder("email");
        field->setBorderStyle(TextField::BorderStyle::RoundedRect);
        field->setFrame({20, 92, 250, 34});
        view()->addSubview(field);
        auto toggle = std::make_shared<Switch>();
        toggle->setOn(true);
        toggle->setFrame({300, 94, 51, 31});
        view()->addSubview(toggle);

        auto save = std::make_shared<Button>("Save", Button::Type::Custom);
        save->setIdentifier("save");
        save->setBackgroundColor(kAccent);
        save->setCornerRadius(10);
        save->setFrame({20, 140, 335, 44});
        view()->addSubview(save);

        auto table = std::make_shared<TableView>();
        // Registered before the data source is set, so that cellForRow() finds a cell however
        // early the table asks.
        table->registerCell("row", [] { return std::make_shared<TableViewCell>(CellStyle::Value1); });
        table->setDataSource(rows);
        table->setFrame({0, 200, 375, 132});
        view()->addSubview(table);
    }
};

TEST_F(UiTest, ASmallScreenIsDrawnToAPngAPersonCanOpen) {
    onMain([&] {
        auto card = ViewController::create<CardScreen>();
        auto nav = ViewController::create<NavigationController>(card);
        nav->setTitle("Profile");
        // The badge goes on the navigation controller's item, because that controller, and not the
        // card inside it, is what the tab bar holds.
        nav->tabBarItem().setBadgeCount(2);
        auto tabs = ViewController::create<TabBarController>();
        auto other = ViewController::create<ViewController>();
        other->setTitle("Chats");
        tabs->setViewControllers({nav, other});
        application().mainWindow()->setRootViewController(tabs);
    });
    robot.drain();

    TempFolder folder;
    const auto path = folder.path() / "card.png";
    // snapshot() answers with a problem or with nothing, so nullopt means that the file was
    // written.
    ASSERT_EQ(robot.snapshot(path), std::nullopt);
    if (const char* keep = std::getenv("TANDIVO_UI_SAMPLE")) {
        ASSERT_EQ(robot.snapshot(keep), std::nullopt);
    }

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would be read as the declaration of a function.
    const platform::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The picture is decoded from the file just written, so the checks cover the saved PNG and not
    // only the drawing in memory.
    auto decoded = Image::decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error->text();
    const Image& png = *decoded.value;
    // The phone's 375 x 667 points at 2 pixels a point.
    EXPECT_EQ(png.width(), 750);
    EXPECT_EQ(png.height(), 1334);
    // Takes points of the screen and reads the pixel at twice their value.
    const auto at = [&](double x, double y) { return png.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
    // Points of the screen: content starts under the 64-point bar.
    EXPECT_EQ(at(30, 64 + 150), (Rgba{0x74, 0xBD, 0x91, 0xff})) << "the save button's background";
    EXPECT_EQ(at(10, 30), (Rgba{0xF7, 0xF7, 0xF7, 0xff})) << "the navigation bar";
    // This is point (1, 1) of the avatar. It lies 29 across and 29 down from the centre, about 41
    // points away and so outside the radius of 30, where the white screen shows.
    EXPECT_EQ(at(21, 64 + 17), (Rgba{0xff, 0xff, 0xff, 0xff})) << "outside the avatar's rounded corner";
    // This is point (30, 30) of the avatar, pixel (60, 60) of the picture: an orange square.
    EXPECT_EQ(at(50, 64 + 46), (Rgba{0xf5, 0xa6, 0x23, 0xff})) << "inside the avatar";
    int inked = 0;
    for (int y = 64 + 20; y < 64 + 44; ++y) {
        // One pixel is read for each point of the label's height. The bound of 0x40 counts the
        // black "Maria" and leaves out "Rossi", whose accent colour has a red of 0x74.
        for (int x = 96; x < 200; ++x) inked += at(x, y).r < 0x40 ? 1 : 0;
    }
    EXPECT_GT(inked, 50) << "the name's glyphs are drawn";
}

}  // namespace
}  // namespace tandivo::test
