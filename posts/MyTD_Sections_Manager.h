#pragma once
// The sections domain: starts the sections data at log-in, answers which sections a member sees or may
// publish in (by type, specialization and role), which layout the sections page uses, and stores what the
// sections cloud manager receives, keeping the section picture's media entry in step. Holds no state:
// every list is read from the local store when asked, one query after the other (no single snapshot).
// Held by the data manager (MyTandivo dataManager sectionsManager); any thread may call it.
#include <optional>
#include <string>
#include <vector>

#include "posts/MyTD_Section.h"

namespace tandivo {

inline constexpr const char* SECTION_TYPE_NORMAL = "SECTION_TYPE_NORMAL";
inline constexpr const char* SECTION_TYPE_SPONSOR = "SECTION_TYPE_SPONSOR";
inline constexpr const char* SECTION_TYPE_ADMIN = "SECTION_TYPE_ADMIN";
// The remote constant choosing the sections page layout, and the layout used when it is not stored.
inline constexpr const char* SECTION_VISUALIZATION_MODE = "SECTION_VISUALIZATION_MODE";
inline constexpr const char* VISUALIZATION_MODE_1 = "VISUALIZATION_MODE_1";

class MyTD_Sections_Manager {
public:
    MyTD_Sections_Manager() = default;
    MyTD_Sections_Manager(const MyTD_Sections_Manager&) = delete;
    MyTD_Sections_Manager& operator=(const MyTD_Sections_Manager&) = delete;

    // The fourth domain start of the log-in start: the sections are read once and every section reported
    // (by the read or later by the new-section listener) gets its details and counters listeners. Returns
    // at once.
    void initializeSections();

    // The stored "SECTION_VISUALIZATION_MODE" value unchanged (even ""), or "VISUALIZATION_MODE_1".
    std::string getSectionVisualizationMode();

    // Lists: shown sections only, each part smallest sequence first, parts joined in the order given and
    // never de-duplicated. The member's specialization is the one of the logged user's stored public
    // details; with none, every part that depends on it is empty.

    // Normal sections of the member's specialization.
    std::vector<MyTD_Section> getAllSectionsTypeNormal();
    // Normal sections of that specialization; none for "" (no specialization).
    std::vector<MyTD_Section> getAllSectionsTypeNormalWithSpecialization(const std::string& specializationId);
    // Sponsor sections of the member's specialization, then those of "ALL".
    std::vector<MyTD_Section> getAllSectionsTypeSponsor();
    // Administrator sections of every specialization.
    std::vector<MyTD_Section> getAllSectionsTypeAdmin();
    // The normal sections of every specialization in table order, then the administrator sections.
    std::vector<MyTD_Section> getAllSectionsForNewsPage();
    // The sections the member may publish in, in the order offered: an administrator (sponsor or not)
    // gets the administrator sections, then the own normal ones; a sponsor the sponsor list; anyone else
    // the own normal sections, then those of every other specialization in case-insensitive order.
    std::vector<MyTD_Section> getAllSectionsToWriteOn();
    // The same rule for a given role, specialization and specialization table.
    std::vector<MyTD_Section> getAllSectionsToWriteOn(bool isAdmin, bool isSponsor, const std::string& specialization,
                                                      std::vector<std::string> specializationIds);

    // The stored section, hidden or not, or none.
    std::optional<MyTD_Section> getSection(const std::string& sectionId);

    // Saves from the sections cloud manager. Each answers what was stored; the two with details refresh
    // the section picture's media entry (checkMedia).
    MyTD_Section saveSection(const MyTD_Section& section);
    MyTD_Section_Details saveSectionDetails(const MyTD_Section_Details& details);
    MyTD_Section_Counters saveSectionCounters(const MyTD_Section_Counters& counters, const std::string& sectionId);

    // Keeps the media entry of the section picture in step with the details' addresses; a changed address
    // marks only its own side stale. Nothing downloads.
    void checkMedia(const MyTD_Section_Details& details);

private:
    std::vector<MyTD_Section> getAllSectionsTypeSponsor(const std::string& specialization);
};

}  // namespace tandivo
