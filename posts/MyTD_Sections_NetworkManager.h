#pragma once
// The sections' cloud manager: the paths under sections/, the initial load with its new-section listener,
// one details (value) and one counters (child-changed) listener per section, all recorded in _handlers so
// the log-out sweep detaches them, and the single read of one section. It stores what arrives through the
// sections manager and writes no section content. Created by the cloud core (MyTandivo networkManager
// sectionsNetworkManager); any thread may call it with its Device current.
//
// Section ids become path keys: an id that is not one valid database key is refused with the database's
// InvalidArgument error, and nothing is read, stored or attached for it. Cloud answers hop to the
// background global queue, where records are stored, events posted and completions called, never under
// this manager's locks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_CloudManager_Base.h"
#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"
#include "platform/cloud/database/snapshot.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "posts/MyTD_Section.h"

namespace tandivo {

// Posted on the background global queue with {MyTD_EVENT_USERINFO_SECTION_ID: the section id}: after a
// section's new details were stored, and after one changed counter was stored.
inline constexpr const char* MyTD_EVENT_SECTIONS_UPDATED = "MyTD_EVENT_SECTIONS_UPDATED";
inline constexpr const char* MyTD_EVENT_SECTIONS_UPDATED_COUNTERS = "MyTD_EVENT_SECTIONS_UPDATED_COUNTERS";

class MyTD_Sections_NetworkManager : public MyTD_CloudManager_Base {
public:
    using Reference = platform::Result<platform::cloud::DatabaseReference>;
    using SectionsCompletion = std::function<void(const std::optional<std::vector<MyTD_Section>>& sections,
                                                  const std::optional<platform::Error>& error)>;
    using SectionCompletion =
        std::function<void(const std::optional<MyTD_Section>& section, const std::optional<platform::Error>& error)>;

    MyTD_Sections_NetworkManager() = default;

    // New references under the environment root on every call.
    platform::cloud::DatabaseReference getSections() const;     // sections
    Reference getSectionPath(const std::string& sectionId) const;          // sections/<id>
    Reference getSectionDetailsPath(const std::string& sectionId) const;   // sections/<id>/details
    Reference getSectionCountersPath(const std::string& sectionId) const;  // sections/<id>/counters

    // Reads the whole sections node once, storing every section, and attaches the new-section listener
    // unless it is recorded already. The completion runs on the background global queue and more than once:
    // (every stored section, none) for the read, and ({that one stored section}, none) for every section the
    // listener reports, those present at start included. No sections node: (none, the generic error); a
    // refused read: (none, the database's error). A section without "sectionId" in its details is stored
    // under its node key; one whose details name another id than its key is logged and left out.
    void initializeSectionsWithCompletion(SectionsCompletion completion);

    // Attaches the section's details and counters listeners, each only when not recorded yet.
    void synchSection(const std::string& sectionId);
    void synchSectionsDetails(const std::string& sectionId);
    void synchSectionsCounters(const std::string& sectionId);

    // Reads one section once and stores it. Completion on the background global queue: (the stored
    // section, none); (none, the generic error) when the node does not exist or its details name another
    // section; (none, the database's or the id's error) when the read is refused or the id is no key.
    void checkSection(const std::string& sectionId, SectionCompletion completion);

    // Adds the whole part of seconds, held to the 32-bit counter's range (nothing for NaN or infinity), to
    // the section's "counter_livestreaming_seconds" by the core's counter transaction. The completion is not
    // used: the transaction has no answer.
    void addLivestreamingSeconds(const std::string& sectionId, double seconds, std::function<void()> completion);

private:
    // Stores one section delivered under key (a node without its own id takes the key) and answers it; none,
    // with a log line, when its details name another id than the key or one that is no valid key.
    static std::optional<MyTD_Section> storeSection(const std::string& key, const nlohmann::json& value);
    // Attaches, under _synchObject and unless that address and handler type are recorded, a listener of
    // eventType on ref, and records it. Answers that hold a value go to deliver on the background global
    // queue; a refused listener is logged.
    void listenOnce(const platform::cloud::DatabaseReference& ref, platform::cloud::DatabaseEventType eventType,
                    std::string_view handlerType, const std::string& label,
                    std::function<void(const platform::cloud::DataSnapshot&)> deliver);
    // Merges one changed counter into the stored counters, stores them and posts.
    void mergeCounter(const std::string& sectionId, const std::string& key, const nlohmann::json& value);

    // Held while one counter change reads, merges and stores the section's counters (posting follows).
    platform::RankedMutex _sectionCounterSynch{platform::lock_rank::kManager,
                                               "MyTD_Sections_NetworkManager._sectionCounterSynch"};
    // Held while a listener is tested for and attached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Sections_NetworkManager._synchObject"};
};

}  // namespace tandivo
