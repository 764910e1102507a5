// Screen snapshots, as the screens walk and the screen tests make them: a 375 × 667 point screen at scale 2
// (a navigation bar over a table of 14 rows with pictures, rounded buttons and shadows) drawn to a picture,
// then that picture encoded as the PNG a person keeps (Fast, what snapshots use) and as the smaller PNG the
// application stores (Small).
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/test_world.h"

namespace {

using namespace platform::ui;

class Rows : public TableViewDataSource {
public:
    // More rows than the 540 points of table show at once, so the picture holds a list cut off by
    // its own height.
    int numberOfRows(TableView&, int) override { return 40; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell("row");
        cell->textLabel()->setText("Member " + std::to_string(indexPath.row) + ", cardiology ward");
        // Both texts come from the row number alone, so every run draws the same screen: row 17
        // reads "Member 17, cardiology ward" and "12:37", the modulo keeping the minutes at two
        // digits.
        cell->detailTextLabel()->setText("12:3" + std::to_string(indexPath.row % 10));
        cell->imageView()->setImage(platform::media::Image(80, 80, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF}));
        return cell;
    }
};

class ListScreen : public ViewController {
public:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();

protected:
    void viewDidLoad() override {
        setTitle("Members");
        auto table = std::make_shared<TableView>();
        // The identifier must match the one cellForRow dequeues with; this factory is where the
        // Subtitle style, and so the second line of text, comes from.
        table->registerCell("row", [] { return std::make_shared<TableViewCell>(CellStyle::Subtitle); });
        table->setDataSource(rows);
        table->setFrame({0, 0, 375, 540});
        view()->addSubview(table);
        auto send = std::make_shared<Button>("Send", Button::Type::Custom);
        send->setBackgroundColor(Color::rgb(0x74BD91));
        send->setCornerRadius(10);
        send->setShadow({{0, 2}, 4, 0.3, Color::black()});
        send->setFrame({20, 550, 335, 44});
        view()->addSubview(send);
    }
};

// Member order matters: the log capture is made before the world and destroyed after it, and phone
// refers to a Device reached through world, so world must be declared first.
struct Screen {
    platform::LogCapture quiet;
    tandivo::test::TestWorld world;
    platform::Device& phone = world.device("phone");

    Screen() {
        phone.runAsMain([&] {
            auto nav = ViewController::create<NavigationController>(ViewController::create<ListScreen>());
            phone.shared<Application>().mainWindow()->setRootViewController(nav);
        });
        // Runs here, ahead of the timed loops, so that work left queued by installing the screen
        // is not counted in a measured draw.
        world.drain();
    }
    platform::media::Image draw() {
        // Filled by reference inside the block and returned right after it, which relies on
        // runAsMain finishing the block before it returns.
        platform::media::Image picture;
        phone.runAsMain([&] {
            Application& application = phone.shared<Application>();
            // Layout comes before rendering so the picture shows views at their final frames; its
            // cost is part of what DrawScreen measures.
            application.layoutNow();
            picture = Snapshot::renderScreen(application);
        });
        return picture;
    }
};

void DrawScreen(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) benchmark::DoNotOptimize(screen.draw());
}
BENCHMARK(DrawScreen)->Unit(benchmark::kMillisecond);

void EncodeScreen(benchmark::State& state) {
    Screen screen;
    // Drawn once outside the loop, so only the encoding is timed and both efforts work on the same
    // screen.
    const platform::media::Image picture = screen.draw();
    const auto effort = state.range(0) ? platform::media::PngEffort::Fast : platform::media::PngEffort::Small;
    size_t bytes = 0;
    // Each pass overwrites the size, so the "KB" counter is that of one PNG, not a sum: 51,200
    // bytes show as 50.
    for (auto _ : state) bytes = picture.encodePng(effort).value->size();
    state.SetLabel(state.range(0) ? "Fast" : "Small");
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(EncodeScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
