#pragma once
// A news section's identity under sections/<id>/details. A plain value record (MyTD_Record); the sections
// managers fill, store and read it.
//
// Only the id for now, which the members code reads; the sections work adds the rest.
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Section_Details : MyTD_Record<MyTD_Section_Details> {
    std::string sectionId;

    static const MyTD_RecordDescriptor<MyTD_Section_Details>& descriptor();
    bool operator==(const MyTD_Section_Details&) const = default;
};

}  // namespace tandivo
