#pragma once
// The caption's line placement under an image bubble: the same fixed baselines as the text bubble's.
// Immutable once handed to a text container; any queue.
#include "alt_conversation/TGTextLinePositionModifier.h"

namespace tandivo {

class TGMediaImageTextLinePositionModifier : public TGTextLinePositionModifier {
public:
    std::unique_ptr<platform::ui::LinePositionModifier> copy() const override {
        return std::make_unique<TGMediaImageTextLinePositionModifier>(*this);
    }
};

}  // namespace tandivo
