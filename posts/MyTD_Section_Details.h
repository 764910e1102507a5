#pragma once
// A news section's details under sections/<id>/details: its type, specialization, texts, pictures, times,
// display order, availability and card colours, with the title as the logged user reads it and the
// section's picture and thumbnail fetched through the media cache. A plain value record (MyTD_Record,
// field record) inside a MyTD_Section, one thread at a time per copy; the getters may be called from any
// thread with a Device current, and a download answers on the Device's main queue.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MyTD_Media_Fetch.h"
#include "core/MyTD_Record.h"
#include "platform/media/image.h"

namespace tandivo {

// Posted after the section's picture or thumbnail was downloaded into the media cache for a getter below,
// with {MyTD_EVENT_USERINFO_SECTION_ID: the section's id}.
inline constexpr const char* MyTD_EVENT_SECTIONS_UPDATED_DETAILS_MEDIA = "MyTD_EVENT_SECTIONS_UPDATED_DETAILS_MEDIA";
inline constexpr const char* MyTD_EVENT_USERINFO_SECTION_ID = "MyTD_EVENT_USERINFO_SECTION_ID";

struct MyTD_Section_Details : MyTD_Record<MyTD_Section_Details> {
    using ImageCompletion = MyTD_Media_Fetch::Completion<platform::media::Image>;

    std::string sectionId;
    // "SECTION_TYPE_NORMAL", "SECTION_TYPE_SPONSOR" or "SECTION_TYPE_ADMIN".
    std::string section_type;
    // An id of the specialization table, or "ALL" for every specialization.
    std::string section_specialization;
    std::string title;
    // Key "description".
    std::string desc;
    std::string image_url;
    std::string thumbnail_url;
    int64_t timestamp_creation = 0;
    int64_t timestamp_update = 0;
    // Display order: lists put the smallest first.
    int64_t sequence = 0;
    // "DISABLED" hides the section; anything else, "" included, shows it.
    std::string availability_status;
    // Card colours: "" or "null" for the screen's own, "TRASPARENT", or "RRGGBB" with an optional "#".
    std::string color_title_text;
    std::string color_title_back;
    std::string color_desc_text;
    std::string color_desc_back;

    bool isStatusAvailable() const;

    // The title as the logged user reads it: administrators and sponsors always see
    // "<specialization name> > <title>" ("ALL" for a general section); other members see it only for a
    // section of one specialization when the table holds at least two, and the plain title otherwise.
    std::string getTitleWithSpecialization() const;
    // The same rule for a given role and specialization table.
    std::string getTitleWithSpecialization(bool hasRole, const std::string& specializationAll,
                                           const std::vector<std::string>& specializationIds,
                                           const std::string& specializationName) const;

    // The section's picture (thumbnail) from its media cache entry. No address (empty or "null"), no
    // entry, cached bytes that are no picture or a failed download: the generic error (code 0). Cached and
    // valid: the picture before returning. Otherwise it is downloaded into the cache, answered on the main
    // queue, and "MyTD_EVENT_SECTIONS_UPDATED_DETAILS_MEDIA" is posted. The completion may be empty.
    void getImageWithCompletion(ImageCompletion completion) const;
    void getThumbnailWithCompletion(ImageCompletion completion) const;

    static const MyTD_RecordDescriptor<MyTD_Section_Details>& descriptor();
    bool operator==(const MyTD_Section_Details&) const = default;
};

}  // namespace tandivo
