// The live session screen's participant sheets and the participant's profile.
#include <algorithm>

#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyUtils.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "live_video/MyLiveStreaming_Stream.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "shell/MainQueueHop.h"
#include "users/MyTD_Users_Public_DBManager.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {

using platform::localizedString;
using platform::ui::AlertAction;
using platform::ui::AlertController;

// number counts from 1 while getLiveStreamAtIndex() counts from 0, so 2 selects index 1. With
// nobody at that index the earlier selection stays and no sheet opens. The choice is left in
// streamSelected_, which the sheet's actions read only when tapped.
void MyLiveStreamingViewController::onClick_Info(int number) {
    const Element selected = getLiveStreamAtIndex(number - 1);
    if (!selected) return;
    streamSelected_ = selected;
    openShownPersonInfo();
}

// Builds the part both sheets share; the callers append their switch actions and hand the result
// to presentSheet(). The actions hold the screen weakly, so an open sheet does not keep it alive.
std::shared_ptr<AlertController> MyLiveStreamingViewController::personSheet() {
    auto sheet = ViewController::create<AlertController>("", "", AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocAlertButtonCancel"), AlertAction::Style::Cancel, {}});
    sheet->addAction({localizedString("strlocStreaming_Options_Info"), AlertAction::Style::Default, [weak = weakSelf()] {
                          if (auto self = weak.lock()) self->openInfoUserSelected();
                      }});
    return sheet;
}

void MyLiveStreamingViewController::presentSheet(const std::shared_ptr<AlertController>& sheet) {
    auto navigation = navigationController();
    if (!navigation) return;
    // The first right bar button, if there is one, anchors the sheet where it shows as a popover;
    // the source view is set in either case.
    if (const auto& items = navigationItem().rightItems(); !items.empty()) sheet->popoverAnchor().setBarButtonItem(items.front());
    sheet->popoverAnchor().setSourceView(view());
    sheet->view()->setTintColor(platform::ui::Color::blue());
    navigation->present(sheet, true);
}

void MyLiveStreamingViewController::openShownPersonInfo() {
    auto sheet = personSheet();
    const auto users = MyTandivo::dbManager().usersPublicDBManager();
    for (const Element& element : streamsNotShown()) {
        std::string name;
        // A stream without a user id skips the lookup and is still offered, with an empty name in
        // its title.
        if (!element->getUserId().empty()) {
            // Only a participant stored on this phone can be named, and so offered.
            const auto user = users->getUserPublicById(element->getUserId());
            if (!user) continue;
            name = user->details.fullname();
        }
        // The action captures the participant itself rather than an index, so a list that changes
        // while the sheet is open cannot shift the target.
        sheet->addAction({platform::format(localizedString("strlocStreaming_Options_Switch_Here_Person"), {name}),
                          AlertAction::Style::Default, [weak = weakSelf(), element] {
                              if (auto self = weak.lock()) self->switchPositionOfStream(self->streamSelected_, element);
                          }});
    }
    presentSheet(sheet);
}

void MyLiveStreamingViewController::openNotShownPersonInfo() {
    auto sheet = personSheet();
    // Types 4 and 6 offer up to that many positions, any other type one. The stream count caps
    // this: type 6 with 3 streams offers positions 1 to 3, and no streams leave just the shared
    // actions.
    const size_t tiles = currentVisualizationType_ == 4 ? 4 : currentVisualizationType_ == 6 ? 6 : 1;
    const size_t positions = std::min(streams().size(), tiles);
    for (size_t position = 1; position <= positions; ++position) {
        sheet->addAction({platform::format(localizedString("strlocStreaming_Options_Switch_To_Pos"), {position}),
                          AlertAction::Style::Default, [weak = weakSelf(), position] {
                              auto self = weak.lock();
                              if (!self) return;
                              // Unlike the other sheet, this one looks the target up at the tap:
                              // position 3 means whoever is at index 2 by then.
                              self->switchPositionOfStream(self->streamSelected_,
                                                           self->getLiveStreamAtIndex(static_cast<int>(position) - 1));
                          }});
    }
    presentSheet(sheet);
}

void MyLiveStreamingViewController::openInfoUserSelected() {
    if (!streamSelected_ || MyUtils::isStringEmptyOrNull(streamSelected_->getUserId())) return;
    // The answer may come on another queue, so hop carries it to the main queue, with the user
    // copied because the callback's reference ends with the callback. A lookup without a user
    // opens nothing, and its error is ignored.
    MyTandivo::dataManager().usersPublicManager()->getUserPublic(
        streamSelected_->getUserId(), [weak = weakSelf(), hop = MainQueueHop()](const auto& user, const auto&) {
            if (!user) return;
            hop([weak, user = *user] {
                auto self = weak.lock();
                auto navigation = self ? self->navigationController() : nullptr;
                if (!navigation) return;
                navigation->push(ViewController::create<MyContactProfileViewController>(user, false), true);
            });
        });
}

}  // namespace tandivo
