#pragma once
// The sections domain: the sections node mirrored after log-in and the section lists the news screens
// read from the local store. Held by the data manager (MyTandivo dataManager sectionsManager); any thread
// may call it.
//
// Minimal for now: the device stores no sections yet, so every list is empty; the sections work fills it in.
#include <vector>

#include "posts/MyTD_Section.h"

namespace tandivo {

class MyTD_Sections_Manager {
public:
    MyTD_Sections_Manager() = default;
    MyTD_Sections_Manager(const MyTD_Sections_Manager&) = delete;
    MyTD_Sections_Manager& operator=(const MyTD_Sections_Manager&) = delete;

    // The fourth domain start of the log-in start: reads the sections once and listens for new ones.
    // Returns at once.
    void initializeSections();

    // Stored sections of type "SECTION_TYPE_ADMIN"; empty when none.
    std::vector<MyTD_Section> getAllSectionsTypeAdmin();
    // Stored "SECTION_TYPE_SPONSOR" sections of the logged user's specialization, then of "ALL".
    std::vector<MyTD_Section> getAllSectionsTypeSponsor();
    // Stored normal sections of every specialization in table order, then the administrator sections.
    std::vector<MyTD_Section> getAllSectionsForNewsPage();
};

}  // namespace tandivo
