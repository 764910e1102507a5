#pragma once
// What a collection view asks of its client: how many items its one section has, how high each is (the
// width is the view's) and the cell that shows an item, taken from dequeueReusableCell. Held weakly;
// called on the main queue.
#include <memory>

namespace platform::ui {

class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItems(CollectionView&) = 0;
    virtual double heightForItem(CollectionView&, int item) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, int item) = 0;
};

}  // namespace platform::ui
