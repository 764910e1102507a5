#pragma once
// A two-line title for the conversation screen's bar: the title over a grey detail line, or both side by
// side on one line when the phone lies on its side (compact height). Main queue.
#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace tandivo {

class TGTitleView : public platform::ui::View {
public:
    TGTitleView();

    std::string title() const { return titleLabel_->text(); }
    std::string detail() const { return detailLabel_->text(); }
    // A text other than the one shown is taken and the view laid out again.
    void setTitle(const std::string& title);
    void setDetail(const std::string& detail);

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Label>& detailLabel() const { return detailLabel_; }

    // Compact when the vertical size class is compact, else regular.
    void updateLayouts();
    void setupRegularLayouts();
    void setupCompactLayouts();

    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
    std::string kindName() const override { return "TGTitleView"; }

private:
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> detailLabel_;
};

}  // namespace tandivo
