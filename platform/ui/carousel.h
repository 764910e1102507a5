#pragma once
// A row of item views that the user moves through item by item, the current item in the middle: items
// come from the data source by index, and only those around the current one have views (the others are
// handed back as spare views when the data source asks for a view again). The layout options are asked of
// the delegate at each reload; a tap on an item makes it current and tells the delegate it was selected.
// Made with std::make_shared; main queue only.
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/carousel_data_source.h"
#include "platform/ui/carousel_delegate.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Carousel : public View {
public:
    enum class Type {
        Linear,      // items side by side in index order
        CoverFlow2,  // items overlap, the current one in front and the others behind it by their distance
    };

    // The carousel's own value of option for a carousel of type.
    static double defaultValue(Type type, CarouselOption option);

    Carousel();

    Type type() const { return type_; }
    // Reloads with the new type's options.
    void setType(Type type);
    void setDataSource(std::weak_ptr<CarouselDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<CarouselDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks for the count and the options again; every view shown becomes spare and items are asked anew.
    void reloadData();
    int numberOfItems() const { return count_; }
    // The item in the middle; -1 with no items.
    int currentItemIndex() const { return current_; }
    // Makes the item current (kept within the items).
    void scrollToItem(int index);
    // The user's swipe by items (positive: towards later items), within the items. Answers whether the
    // current item changed.
    bool userSwipes(int items);
    // The view shown for the item, or nullptr when it has none now.
    std::shared_ptr<View> itemView(int index) const;
    double spacing() const { return spacing_; }

    bool handleTap(Point point) override;
    void layoutSubviews() override;
    std::string kindName() const override { return "Carousel"; }
    std::string dumpDetails() const override;

private:
    double option(CarouselOption option);
    // Views for the items around the current one; the others' views become spare.
    void loadVisibleItems();
    void spare(const std::shared_ptr<View>& view);

    Type type_ = Type::Linear;
    std::weak_ptr<CarouselDataSource> dataSource_;
    std::weak_ptr<CarouselDelegate> delegate_;
    int count_ = 0;
    int current_ = -1;
    double spacing_ = 1;
    int visibleItems_ = 1;
    std::map<int, std::shared_ptr<View>> items_;
    std::vector<std::shared_ptr<View>> spare_;
};

}  // namespace platform::ui
