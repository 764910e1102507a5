#include "posts/MyTD_Sections_Manager.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

void MyTD_Sections_Manager::initializeSections() {
    MyTD_Utils::logCurrentMethod("MyTD_Sections_Manager:initializeSections");
}

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeAdmin() { return {}; }

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsTypeSponsor() { return {}; }

std::vector<MyTD_Section> MyTD_Sections_Manager::getAllSectionsForNewsPage() { return {}; }

}  // namespace tandivo
