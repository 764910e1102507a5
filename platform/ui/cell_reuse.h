#pragma once
// The cells of a list that reuses them: the registrations that make cells by reuse identifier, the pool of
// cells waiting to be taken again, and the cells shown now by key (a table's row, a collection's item).
// Owned by its list, which calls it on the main queue only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

template <class Key, class Cell>
class CellReuse {
public:
    using Factory = std::function<std::shared_ptr<Cell>()>;

    void registerCell(const std::string& reuseIdentifier, Factory factory) {
        factories_[reuseIdentifier] = std::move(factory);
    }
    // A pooled cell (after prepareForReuse) or a new one named reuseIdentifier; nullptr when none is pooled
    // and nothing is registered under it.
    std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier) {
        auto& pooled = pool_[reuseIdentifier];
        if (!pooled.empty()) {
            auto cell = std::move(pooled.back());
            pooled.pop_back();
            cell->prepareForReuse();
            return cell;
        }
        auto factory = factories_.find(reuseIdentifier);
        if (factory == factories_.end() || !factory->second) return nullptr;
        auto cell = factory->second();
        if (!cell) return nullptr;
        ++made_;
        cell->reuseIdentifier_ = reuseIdentifier;
        return cell;
    }
    // How many cells the registrations have made so far.
    int made() const { return made_; }

    const std::map<Key, std::shared_ptr<Cell>>& shown() const { return shown_; }
    bool showing(const Key& key) const { return shown_.count(key) > 0; }
    void show(const Key& key, std::shared_ptr<Cell> cell) { shown_[key] = std::move(cell); }
    std::shared_ptr<Cell> cellFor(const Key& key) const {
        auto it = shown_.find(key);
        return it == shown_.end() ? nullptr : it->second;
    }
    std::vector<std::shared_ptr<Cell>> cells() const {
        std::vector<std::shared_ptr<Cell>> cells;
        for (const auto& [key, cell] : shown_) cells.push_back(cell);
        return cells;
    }
    // Ascending.
    std::vector<Key> keys() const {
        std::vector<Key> keys;
        for (const auto& [key, cell] : shown_) keys.push_back(key);
        return keys;
    }
    std::optional<Key> keyOf(const Cell& cell) const {
        for (const auto& [key, shownCell] : shown_) {
            if (shownCell.get() == &cell) return key;
        }
        return std::nullopt;
    }
    // Takes the cell of key out of its list into its pool and answers it (nullptr when none showed).
    std::shared_ptr<Cell> recycle(const Key& key) {
        auto it = shown_.find(key);
        if (it == shown_.end()) return nullptr;
        auto cell = it->second;
        shown_.erase(it);
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
        return cell;
    }

private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<Cell>>> pool_;
    std::map<Key, std::shared_ptr<Cell>> shown_;
    int made_ = 0;
};

}  // namespace platform::ui
