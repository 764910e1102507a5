/*
 * Composes section lists for a member from queries on the local sections table, and passes
 * sections received from the cloud on to that table. A list method chooses section types and
 * specializations, for some lists by the member's role, and joins the query results in order. In
 * the other direction, initializeSections starts the cloud manager, which calls back into the save
 * methods; those that carry details write the row first and then update the picture's media entry.
 */
#include "posts/MyTD_Sections_Manager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/locale_settings.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

constexpr MyTD_MethodLog log{"MyTD_Sections_Manager:"};

// The database manager must already hold its sections table when a method here asks for it.
MyTD_Sections_DBManager& sectionsTable() { return *MyTandivo::dbManager().sectionsDBManager(); }

// Takes the second list by value so that its records can be moved out instead of copied; their
// order is kept.
void append(std::vector<MyTD_Section>& list, std::vector<MyTD_Section> more) {
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The logged member's specialization; "" with no stored public record.
std::string memberSpecialization() {
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    const auto details = logged ? logged->getUserLoggedPublicDetails() : std::nullopt;
    return details ? details->specialization : std::string();
}

// Sorts texts as the Device's language orders them, letter case ignored (accents still count).
void sortLocalizedCaseInsensitive(std::vector<std::string>& texts) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(platform::LocaleSettings::current().get().languageTag(), status);
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(U_SUCCESS(status) ? locale : icu::Locale::getRoot(), status));
    if (!collator || U_FAILURE(status)) {
        std::stable_sort(texts.begin(), texts.end());
        return;
    }
    // Secondary strength compares letters and accents but not case: "cardio" and "Cardio" are
    // equal, and the stable sort leaves them in the order given, while "resume" and "résumé"
    // differ.
    collator->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(texts.begin(), texts.end(), [&collator](const std::string& a, const std::string& b) {
        // A new status for each comparison, because ICU functions do nothing when handed a code
        // that already holds a failure.
        UErrorCode compared = U_ZERO_ERROR;
        return collator->compareUTF8(a, b, compared) == UCOL_LESS;
    });
}

}  // namespace

void MyTD_Sections_Manager::initializeSections() {
    log("initializeSections");
    const auto cloud = MyTandivo::networkManager().sectionsNetworkManager();
    if (!cloud) return;
    // This completion runs for the first read with the whole list and again for a section added
    // later, so one section can be reported twice. synchSection then finds its listeners recorded
    // and adds none.
    cloud->initializeSectionsWithCompletion([cloud](const std::optional<std::vector<MyTD_Section>>& sections,
                                                    const std::optional<platform::Error>& error) {
        // An error ends this delivery only; the listener for added sections is registered
        // separately and can still report.
        if (error || !sections) return;
        for (const MyTD_Section& section : *sections) cloud->synchSection(section.details.sectionId);
    });
}

std::string MyTD_Sections_Manager::getSectionVisualizationMode() {
    log("getSectionVisualizationMode");
    const auto constants = MyTandivo::dataManager().constantsManager();
    const auto constant = constants ? constants->getConstant(SECTION_VISUALIZATION_MODE) : std::nullopt;
    return constant ? constant->details.value : std::string(VISUALIZATION_MODE_1);
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeNormal() {
    return getAllSectionsTypeNormalWithSpecialization(memberSpecialization());
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeNormalWithSpecialization(
    const std::string& specializationId) {
    // Passed on, an empty id would be a value to match and would list sections whose
    // specialization column is empty.
    if (specializationId.empty()) return {};
    return sectionsTable().getAllSectionsOfType(SECTION_TYPE_NORMAL, specializationId);
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeSponsor() {
    return getAllSectionsTypeSponsor(memberSpecialization());
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeSponsor(const std::string& specialization) {
    std::vector<MyTD_Section> list;
    // With no specialization the first part is skipped, but the query below still runs.
    if (!specialization.empty()) list = sectionsTable().getAllSectionsOfType(SECTION_TYPE_SPONSOR, specialization);
    append(list, sectionsTable().getAllSectionsOfType(SECTION_TYPE_SPONSOR,
                                                      MyTandivo::specializationManager().getSpecializationAll()));
    return list;
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeAdmin() {
    return sectionsTable().getAllSectionsOfType(SECTION_TYPE_ADMIN);
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsForNewsPage() {
    std::vector<MyTD_Section> list;
    // Runs one query per specialization in the table, so a normal section whose specialization is
    // not in that table does not appear.
    for (const std::string& id : MyTandivo::specializationManager().getAllSpecializationIds()) {
        append(list, getAllSectionsTypeNormalWithSpecialization(id));
    }
    append(list, getAllSectionsTypeAdmin());
    return list;
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsToWriteOn() {
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    // Without a logged user manager both roles are false and the specialization is empty, which
    // leads to the last branch of the overload below.
    return getAllSectionsToWriteOn(logged && logged->isAdmin(), logged && logged->isSponsor(), memberSpecialization(),
                                   MyTandivo::specializationManager().getAllSpecializationIds());
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsToWriteOn(bool isAdmin, bool isSponsor,
                                                                        const std::string& specialization,
                                                                        std::vector<std::string> specializationIds) {
    log("getAllSectionsToWriteOn");
    if (isAdmin) {
        std::vector<MyTD_Section> list = getAllSectionsTypeAdmin();
        append(list, getAllSectionsTypeNormalWithSpecialization(specialization));
        return list;
    }
    if (isSponsor) return getAllSectionsTypeSponsor(specialization);
    std::vector<MyTD_Section> list = getAllSectionsTypeNormalWithSpecialization(specialization);
    sortLocalizedCaseInsensitive(specializationIds);
    for (const std::string& id : specializationIds) {
        // The own specialization is already at the front. With "B" as own and ids c, B, a, the
        // sorted order is a, B, c and the list holds the sections of B, then a, then c.
        if (id != specialization) append(list, getAllSectionsTypeNormalWithSpecialization(id));
    }
    return list;
}

std::optional<MyTD_Section> MyTD_Sections_Manager::getSection(const std::string& sectionId) {
    return sectionsTable().getSectionById(sectionId);
}

MyTD_Section MyTD_Sections_Manager::saveSection(const MyTD_Section& section) {
    log("saveSection");
    MyTD_Section stored = sectionsTable().insertUpdateSection(section);
    // Runs after the row is written and works from the record passed in, not from the stored copy.
    checkMedia(section.details);
    return stored;
}

MyTD_Section_Details MyTD_Sections_Manager::saveSectionDetails(const MyTD_Section_Details& details) {
    log("saveSectionDetails");
    MyTD_Section_Details stored = sectionsTable().insertUpdateSectionDetails(details);
    checkMedia(details);
    return stored;
}

MyTD_Section_Counters MyTD_Sections_Manager::saveSectionCounters(const MyTD_Section_Counters& counters,
                                                                 const std::string& sectionId) {
    log("saveSectionCounters");
    return sectionsTable().insertUpdateSectionCounters(counters, sectionId);
}

void MyTD_Sections_Manager::checkMedia(const MyTD_Section_Details& details) {
    log("checkMedia");
    // A section without id has no entry of its own to keep (its media id would be shared by every such).
    if (MyTD_Utils::isStringEmptyOrNull(details.sectionId)) return;
    // The media id is derived from the section id and not from the address, so a new picture
    // address reaches the section's existing entry instead of starting another.
    MyTandivo::dbManager().mediaDBManager()->refreshImageAddresses(MyTD_Media_Manager::getSection_MediaId(details.sectionId),
                                                                   details.image_url, details.thumbnail_url,
                                                                   details.timestamp_update);
}

}  // namespace tandivo
