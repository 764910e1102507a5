#pragma once
// One item of a collection view: a content view filling the cell, under the reuse identifier it was
// registered with. Cells are made by their collection view's registrations and reused; prepareForReuse
// runs when a pooled cell is taken again, and what the cell shows is for its filler to replace. Main
// queue only.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class CollectionView;

class CollectionViewCell : public View {
public:
    CollectionViewCell();

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<View> contentView() const { return contentView_; }
    virtual void prepareForReuse() {}
    // The collection view this cell is shown in, if any.
    std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

    void layoutSubviews() override;
    std::string kindName() const override { return "CollectionViewCell"; }

private:
    friend class CollectionView;
    template <class, class>
    friend class CellReuse;
    std::string reuseIdentifier_;
    std::weak_ptr<CollectionView> collectionView_;
    std::shared_ptr<View> contentView_;
};

}  // namespace platform::ui
