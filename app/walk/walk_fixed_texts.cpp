/*
 * Gathers into one list the texts that screens take from code: constants and getters first, then
 * the specializations' display names, then sample byte counts formatted by the same sizeText
 * function. The list is built anew on each call.
 */
#include "app/walk/walk_fixed_texts.h"

#include <cstdint>

#include "core/MyTD_Media.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTandivo.h"
#include "posts_ui/MySponsorUtilsViewController.h"
#include "posts_ui/SponsorDeployment.h"
#include "shell/MyProfileViewController.h"

namespace tandivo::app {

std::vector<std::string> walkFixedTexts() {
    std::vector<std::string> texts = {MyProfileViewController::kEmailRowFormat,
                                      MyProfileViewController::kLogoutRowText,
                                      SponsorDeployment::kContactEmail,
                                      SponsorDeployment::kContactWebsite,
                                      MySponsorUtilsViewController::getUtilsTitle_00(),
                                      MySponsorUtilsViewController::getUtilsUrl_00(),
                                      MySponsorUtilsViewController::getUtilsTitle_01(),
                                      MySponsorUtilsViewController::getUtilsUrl_01(),
                                      MySponsorUtilsViewController::getUtilsTitle_02()};
    // The specializations' display names stand for the ids stored in the members' records.
    for (const std::string& name : MyTandivo::specializationManager().getAllSpecializationNames()) {
        texts.push_back(name);
    }
    // One count of each size: bytes, then every unit up to the largest.
    for (uint64_t count = 2; count > 1 && count < UINT64_MAX / 1000; count *= 1000) {
        // Takes 2, 2,000, 2,000,000 and so on up to 2 × 10^15, six texts in all. The bound of
        // UINT64_MAX / 1000, about 1.8 × 10^16, stops the loop at 2 × 10^18, so no multiplication
        // by 1000 can overflow.
        texts.push_back(MyTD_Media::sizeText(count));
    }
    return texts;
}

}  // namespace tandivo::app
