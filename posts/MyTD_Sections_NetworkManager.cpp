/*
 * Brings sections from the cloud database into the local store and keeps them current. A first
 * read and a listener for added children pass whole sections through storeSection; synchSection
 * then adds listeners for one section's details and counters. Their deliveries are saved before an
 * event with the section id is posted. Listeners are registered through listenOnce, which records
 * them under _synchObject and moves their deliveries to a queue. Counter changes take a second
 * lock, because each one rewrites the whole counters part.
 */
#include "posts/MyTD_Sections_NetworkManager.h"

#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "posts/MyTD_Sections_Manager.h"

namespace tandivo {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseReference;
using platform::cloud::DataSnapshot;
using Reference = MyTD_Sections_NetworkManager::Reference;

constexpr MyTD_MethodLog log{"MyTD_Sections_NetworkManager:"};


MyTD_Sections_Manager& sectionsManager() { return *MyTandivo::dataManager().sectionsManager(); }

// The event carries just the id, so an observer has to read the section from the store; callers
// therefore save before they post.
void postSectionEvent(const char* name, const std::string& sectionId) {
    platform::NotificationCenter::current().post(name, {{MyTD_EVENT_USERINFO_SECTION_ID, sectionId}});
}

// sections/<id>, or relativePath below it; the id's error when the id is not one key, so that an id can
// never name another node.
Reference sectionChild(const DatabaseReference& sections, const std::string& sectionId, std::string_view relativePath) {
    if (auto error = platform::cloud::validateKey(sectionId)) return Reference::failure(*error);
    DatabaseReference ref = sections.child(sectionId);
    // An empty relativePath leaves the reference at the section node itself, which is what
    // getSectionPath asks for.
    if (!relativePath.empty()) ref = ref.child(relativePath);
    return Reference::success(std::move(ref));
}

}  // namespace

// Built anew for the current Device on each call. Listeners are matched by URL, so separate
// reference objects for one node still count as the same path.
DatabaseReference MyTD_Sections_NetworkManager::getSections() const {
    return platform::cloud::Database::of(platform::Device::current()).reference(kEnvironmentRootName).child("sections");
}

Reference MyTD_Sections_NetworkManager::getSectionPath(const std::string& sectionId) const {
    return sectionChild(getSections(), sectionId, "");
}

Reference MyTD_Sections_NetworkManager::getSectionDetailsPath(const std::string& sectionId) const {
    return sectionChild(getSections(), sectionId, "details");
}

Reference MyTD_Sections_NetworkManager::getSectionCountersPath(const std::string& sectionId) const {
    return sectionChild(getSections(), sectionId, "counters");
}

// Under key "s1", details without an id are stored as s1, while details naming "s2" are left out.
// The key is filled in before the check so that an adopted key is validated too. The lambdas that
// call this do not capture the manager, so it must use no member state.
std::optional<MyTD_Section> MyTD_Sections_NetworkManager::storeSection(const std::string& key,
                                                                       const nlohmann::json& value) {
    MyTD_Section section;
    section.setFromDictionary(value);
    if (MyTD_Utils::isStringEmptyOrNull(section.details.sectionId)) section.details.sectionId = key;
    if (auto error = platform::cloud::validateKey(section.details.sectionId)) {
        platform::systemLog("MyTD_Sections_NetworkManager: section " + key + " left out: " + error->description);
        return std::nullopt;
    }
    // A node whose details name another section would be stored into that section's row, as the feed of
    // posts would store such a post.
    if (section.details.sectionId != key) {
        platform::systemLog("MyTD_Sections_NetworkManager: section " + key + " left out: its details name " +
                            section.details.sectionId);
        return std::nullopt;
    }
    return sectionsManager().saveSection(section);
}

// The completion is shared by the one-time read and the lasting listener, so it is copied into
// both and can run many times; callers must not treat it as a single answer.
void MyTD_Sections_NetworkManager::initializeSectionsWithCompletion(SectionsCompletion completion) {
    log("initializeSectionsWithCompletion");
    const DatabaseReference sections = getSections();
    MyTandivo::networkManager().readValueOnce(
        sections, "MyTD_Sections_NetworkManager:initializeSectionsWithCompletion",
        [completion](const std::optional<DataSnapshot>& snapshot, const std::optional<platform::Error>& error) {
            log("initializeSectionsWithCompletion:response");
            // Tested before the snapshot is dereferenced; the code below relies on a snapshot
            // being there when no error is given.
            if (error) {
                if (completion) completion(std::nullopt, error);
                return;
            }
            if (!snapshot->exists()) {
                if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
                return;
            }
            std::vector<MyTD_Section> stored;
            for (const DataSnapshot& child : snapshot->children()) {
                if (auto section = storeSection(child.key().value_or(""), child.value())) {
                    stored.push_back(std::move(*section));
                }
            }
            // Sections that storeSection left out are missing here, so the list can be shorter
            // than the node, or empty, without an error.
            if (completion) completion(stored, std::nullopt);
        });

    // Recorded, so that the log-out sweep detaches it and a later log-in start does not add a second one.
    listenOnce(sections, DatabaseEventType::ChildAdded, MyTD_HANDLER_TYPE_ADDED, "initializeSectionsWithCompletion",
               [completion](const DataSnapshot& child) {
                   // A section that is left out is not reported, so the completion starts no
                   // listeners for it.
                   auto section = storeSection(child.key().value_or(""), child.value());
                   if (section && completion) completion(std::vector<MyTD_Section>{std::move(*section)}, std::nullopt);
               });
}

void MyTD_Sections_NetworkManager::synchSection(const std::string& sectionId) {
    log("synchSection");
    // Keeps the registration of the two listeners together. listenOnce takes the same lock again,
    // so it must be recursive.
    std::lock_guard lock(_synchObject);
    synchSectionsDetails(sectionId);
    synchSectionsCounters(sectionId);
}

void MyTD_Sections_NetworkManager::synchSectionsDetails(const std::string& sectionId) {
    const Reference ref = getSectionDetailsPath(sectionId);
    if (!ref.ok()) return platform::systemLog("MyTD_Sections_NetworkManager:synchSectionsDetails: " + ref.error->description);
    listenOnce(*ref.value, DatabaseEventType::Value, MyTD_HANDLER_TYPE_UPDATE, "synchSectionsDetails",
               [sectionId](const DataSnapshot& snapshot) {
                   MyTD_Section_Details details;
                   // Filled before the id is set, because the dictionary may carry an id of its
                   // own that would otherwise replace the right one.
                   details.setFromDictionary(snapshot.value());
                   // Stored in the row of the section listened to, whatever id the details carry.
                   details.sectionId = sectionId;
                   sectionsManager().saveSectionDetails(details);
                   postSectionEvent(MyTD_EVENT_SECTIONS_UPDATED, sectionId);
               });
}

void MyTD_Sections_NetworkManager::synchSectionsCounters(const std::string& sectionId) {
    const Reference ref = getSectionCountersPath(sectionId);
    if (!ref.ok()) return platform::systemLog("MyTD_Sections_NetworkManager:synchSectionsCounters: " + ref.error->description);
    // Changes only: the counters the initial load stored are the starting values.
    listenOnce(*ref.value, DatabaseEventType::ChildChanged, MyTD_HANDLER_TYPE_UPDATE, "synchSectionsCounters",
               [this, sectionId](const DataSnapshot& child) {
                   // The delivery holds one changed counter, its name as the key. The callback
                   // captures this, so the manager has to outlive the listener.
                   mergeCounter(sectionId, child.key().value_or(""), child.value());
               });
}

void MyTD_Sections_NetworkManager::listenOnce(const DatabaseReference& ref, DatabaseEventType eventType,
                                              std::string_view handlerType, const std::string& label,
                                              std::function<void(const DataSnapshot&)> deliver) {
    // Covers the lookup, the observe call and addHandler, so that two threads cannot both find no
    // handler and listen twice.
    std::lock_guard lock(_synchObject);
    // A listener is identified by URL and handler type. Details and counters share the update type
    // and are told apart by their URLs; a second listener of the same type on one URL would be
    // skipped, even for another event type.
    if (getHandlerForPath(ref.url(), handlerType)) return;
    const auto handle = ref.observe(
        eventType,
        [label, deliver = std::move(deliver)](const DataSnapshot& snapshot, const auto&) {
            // The snapshot is copied because the task runs after this callback may have returned,
            // and deliver is copied because the next event needs it again.
            MyTD_CloudListener::deliveryQueue().async([label, deliver, snapshot] {
                log(label + ":response");
                // A node that is gone (deleted details, say) leaves what is stored as it was.
                if (snapshot.exists()) deliver(snapshot);
            });
        },
        [label, path = ref.url()](const platform::Error& error) {
            platform::systemLog("MyTD_Sections_NetworkManager:" + label + " " + path + " with error: " + error.description);
        });
    addHandler(handle, ref, handlerType);
}

void MyTD_Sections_NetworkManager::mergeCounter(const std::string& sectionId, const std::string& key,
                                                const nlohmann::json& value) {
    {
        // Makes load, change and store one step. With a at 3 and b at 5, parallel changes to a = 4
        // and b = 6 could otherwise end with a back at 3. The store lock is taken inside this one,
        // so a thread already holding the store lock must not enter here.
        std::lock_guard lock(_sectionCounterSynch);
        auto& table = *MyTandivo::dbManager().sectionsDBManager();
        // A section not stored yet starts from reset counters.
        MyTD_Section_Counters counters;
        // Starts from the stored counters because the write below replaces the whole part: a
        // record with just the changed counter would set the others back to 0.
        if (auto stored = table.getSectionById(sectionId)) counters = stored->counters;
        counters.setSingleCounter(key, value);
        table.insertUpdateSectionCounters(counters, sectionId);
    }
    // Posted outside the block, so that observers do not run while the counter lock is held.
    postSectionEvent(MyTD_EVENT_SECTIONS_UPDATED_COUNTERS, sectionId);
}

void MyTD_Sections_NetworkManager::checkSection(const std::string& sectionId, SectionCompletion completion) {
    log("checkSection");
    const Reference ref = getSectionPath(sectionId);
    if (!ref.ok()) {
        platform::systemLog("MyTD_Sections_NetworkManager:checkSection with error: " + ref.error->description);
        // Queued rather than called directly, so the caller does not get its completion from
        // inside its own call. Moving the completion here is fine because this branch returns
        // before the second move below.
        MyTD_CloudListener::deliveryQueue().async([completion = std::move(completion), error = *ref.error] {
            if (completion) completion(std::nullopt, error);
        });
        return;
    }
    MyTandivo::networkManager().readValueOnce(
        *ref.value, "MyTD_Sections_NetworkManager:checkSection " + sectionId,
        [sectionId, completion = std::move(completion)](const std::optional<DataSnapshot>& snapshot,
                                                        const std::optional<platform::Error>& error) {
            log("checkSection:response");
            const auto answer = [&completion](const std::optional<MyTD_Section>& section,
                                              const std::optional<platform::Error>& failure) {
                if (completion) completion(section, failure);
            };
            if (error) return answer(std::nullopt, error);
            if (!snapshot->exists()) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            auto stored = storeSection(sectionId, snapshot->value());
            // Gives the same code as a missing node, so the caller cannot tell an absent section
            // from one that was left out; the log line of storeSection holds the reason.
            if (!stored) return answer(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
            answer(stored, std::nullopt);
        });
}

void MyTD_Sections_NetworkManager::addLivestreamingSeconds(const std::string& sectionId, double seconds,
                                                           std::function<void()> /*completion*/) {
    log("addLivestreamingSeconds");
    const Reference ref = getSectionCountersPath(sectionId);
    if (!ref.ok()) return platform::systemLog("MyTD_Sections_NetworkManager:addLivestreamingSeconds: " + ref.error->description);
    // Nothing is written to the local table here; a change of this counter reaches it through the
    // listener that synchSectionsCounters registers.
    MyTandivo::networkManager().addWholeValueToCounter(ref.value->child("counter_livestreaming_seconds"), seconds);
}

}  // namespace tandivo
