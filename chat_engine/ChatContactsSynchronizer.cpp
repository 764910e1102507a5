/*
 * Copies contact changes from the cloud database into ChatContactsDB and decides when a burst of
 * them is over. Listeners pass each snapshot to handOff, which parses it on a serial queue and
 * gives the contact to the store. After an insert or update the store's callback restarts a quiet
 * timer on the main queue; when that runs out, the first synchronization is recorded as done and
 * the subscribers are told. Callbacks hold only weak references, so the object has to be owned by
 * a shared_ptr and may go away while work is still queued.
 */
#include "chat_engine/ChatContactsSynchronizer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatSynchDelegate.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine/ChatValues.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace tandivo::chat {
namespace {

using platform::cloud::DataSnapshot;
using platform::cloud::DatabaseEventType;

// The default's key is the session user's (the manager's), as every other per-user key of the engine.
std::string firstSynchroKey() {
    // For a user "u1" this is "first-contacts-synchro-u1", so each user on the device has a first
    // pass of their own.
    return platform::format("%@-%@", {ChatContactsSynchronizer::kFirstSynchroKey, ChatManager::loggedUserId().value_or("")});
}

}  // namespace

ChatContactsSynchronizer::ChatContactsSynchronizer(std::string tenant, ChatUser user)
    : tenant_(std::move(tenant)),
      loggeduser_(std::move(user)),
      handOffQueue_(platform::Device::current().world().makeSerialQueue("chat.contacts.handoff")) {}

platform::cloud::DatabaseReference ChatContactsSynchronizer::contactsRef() const {
    return platform::cloud::Database::of(platform::Device::current()).reference(ChatUtil::contactsPath());
}

void ChatContactsSynchronizer::startSynchro() {
    platform::assertMainQueue("ChatContactsSynchronizer::startSynchro");
    // Shows a first pass as running at once; startSynchTimer sets the flag for later passes too,
    // when its turn on the main queue comes.
    synchronizing_ = !getFirstSynchroOver();
    synchContacts();
}

// A handle of 0 means that the listener isn't attached, so a repeated call adds no second one.
void ChatContactsSynchronizer::synchContacts() {
    chatTrace("Remote contacts synch start.");
    const auto ref = contactsRef();
    ref.keepSynced(true);
    if (contact_ref_handle_added_ == 0) {
        // Starting at the newest stored contact's second delivers it again: its milliseconds were dropped.
        contact_ref_handle_added_ = ref.orderByChild("timestamp").startAt(lastQueryTime()).observe(
            DatabaseEventType::ChildAdded, [weak = weak_from_this()](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                if (auto self = weak.lock()) self->handOff(snapshot, Change::Added);
            },
            [](const platform::Error& error) { platform::systemLog(error.description); });
    }
    // Started before any contact arrives, so a pass that brings nothing also ends after kQuietMs.
    startSynchTimer();
    // These two listen on the whole node without a starting time, so changes and removals of older
    // contacts arrive as well.
    if (contact_ref_handle_changed_ == 0) contact_ref_handle_changed_ = observe(ref, Change::Changed);
    if (contact_ref_handle_removed_ == 0) contact_ref_handle_removed_ = observe(ref, Change::Removed);
}

// Meant for Changed and Removed only: any value but Changed listens for removals. The listener for
// additions needs an order and a starting point, so synchContacts attaches it itself.
uint64_t ChatContactsSynchronizer::observe(const platform::cloud::DatabaseReference& ref, Change change) {
    const auto type = change == Change::Changed ? DatabaseEventType::ChildChanged : DatabaseEventType::ChildRemoved;
    return ref.observe(
        type,
        [weak = weak_from_this(), change](const DataSnapshot& snapshot, const std::optional<std::string>&) {
            if (auto self = weak.lock()) self->handOff(snapshot, change);
        },
        [](const platform::Error& error) { platform::systemLog(error.description); });
}

// One serial queue takes all three kinds of change, so a removal can't overtake an earlier update
// of the same contact.
void ChatContactsSynchronizer::handOff(const DataSnapshot& snapshot, Change change) {
    handOffQueue_->async(
        [weak = weak_from_this(), snapshot, change] {
            auto self = weak.lock();
            if (!self) return;
            auto contact = contactFromSnapshotFactory(snapshot);
            // A node that makes no valid contact is dropped here, and the quiet timer isn't
            // restarted for it.
            if (!contact) return;
            if (change == Change::Removed) {
                chatTrace(platform::format("CLOUD: REMOVED CONTACT SNAPSHOT: %@", {jsonText(snapshot.value())}));
                self->removeContactOnDB(*contact);
                return;
            }
            if (change == Change::Changed) {
                chatTrace(platform::format("CLOUD: UPDATED CONTACT SNAPSHOT: %@", {jsonText(snapshot.value())}));
            }
            // Additions and changes share this path because the store itself decides between
            // insert and update; an addition delivered twice just updates the row.
            self->insertOrUpdateContactOnDB(*contact);
        });
}

void ChatContactsSynchronizer::dispose() {
    if (contact_ref_handle_added_ != 0 || contact_ref_handle_changed_ != 0 || contact_ref_handle_removed_ != 0) {
        // Removing at the location ends the ordered listener too.
        contactsRef().removeAllObservers();
    }
    // Back to 0, so that a later startSynchro attaches the listeners again.
    contact_ref_handle_added_ = contact_ref_handle_changed_ = contact_ref_handle_removed_ = 0;
    resetSynchTimer();
}

// The list shares ownership, keeping the subscriber alive until it is removed. One added twice is
// told twice, and a single removal takes out both entries.
void ChatContactsSynchronizer::addSynchSubscriber(std::shared_ptr<ChatSynchDelegate> subscriber) {
    synchSubscribers_.push_back(std::move(subscriber));
}

void ChatContactsSynchronizer::removeSynchSubscriber(const std::shared_ptr<ChatSynchDelegate>& subscriber) {
    std::erase(synchSubscribers_, subscriber);
}

void ChatContactsSynchronizer::callEndOnSubscribers() {
    // A subscriber may unsubscribe from its synchEnd.
    const auto subscribers = synchSubscribers_;
    // Walking the copy means that a subscriber removed during this round is still called in it.
    for (const auto& subscriber : subscribers) subscriber->synchEnd();
}

// Goes through the main queue because the store's callback calls it from the store's queue, while
// synchTimer_ is handled on the main one. Each call replaces the running timer: calls at 0 and
// 1500 ms end the pass at 3500 ms, not at 2000.
void ChatContactsSynchronizer::startSynchTimer() {
    platform::Device::current().mainQueue().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->synchronizing_ = true;
        self->resetSynchTimer();
        self->synchTimer_ = platform::Device::current().mainQueue().after(kQuietMs, [weak] {
            if (auto alive = weak.lock()) alive->synchTimerPaused();
        });
    });
}

// The default and the flag are set before the subscribers are told, so one that asks
// synchronizing() from its synchEnd gets false. A change stored later starts another pass, which
// ends with another synchEnd.
void ChatContactsSynchronizer::synchTimerPaused() {
    platform::assertMainQueue("ChatContactsSynchronizer::synchTimerPaused");
    setFirstSynchroOver(true);
    synchronizing_ = false;
    callEndOnSubscribers();
    resetSynchTimer();
}

void ChatContactsSynchronizer::resetSynchTimer() {
    if (synchTimer_.valid()) synchTimer_.cancel();
    // Emptied after the cancel, so a repeated reset has nothing left to cancel.
    synchTimer_ = {};
}

// Reads the store directly on the caller's thread. A createdon of 1700000000 seconds gives
// 1700000000000, the unit of the cloud's "timestamp".
int64_t ChatContactsSynchronizer::lastQueryTime() const {
    const auto newest = ChatContactsDB::getSharedInstance().getMostRecentContact();
    return newest ? newest->createdon * 1000 : 0;
}

void ChatContactsSynchronizer::setFirstSynchroOver(bool over) const {
    auto& defaults = platform::UserDefaults::current();
    auto failed = defaults.setBool(firstSynchroKey(), over);
    // Synchronizes only when the value was set; the first failure is the one logged.
    if (!failed) failed = defaults.synchronize();
    if (failed) platform::systemLog(failed->text());
}

bool ChatContactsSynchronizer::getFirstSynchroOver() const {
    return platform::UserDefaults::current().boolValue(firstSynchroKey()).value_or(false);
}

void ChatContactsSynchronizer::saveLastTimestamp(int64_t timestamp) const {
    if (auto failed = platform::UserDefaults::current().setInteger(kLastTimestampKey, timestamp)) platform::systemLog(failed->text());
}

int64_t ChatContactsSynchronizer::restoreLastTimestamp() const {
    return platform::UserDefaults::current().integerValue(kLastTimestampKey).value_or(0);
}

// The callback runs on the store's queue even when the write failed, so every attempt postpones
// the end of the pass.
void ChatContactsSynchronizer::insertOrUpdateContactOnDB(const ChatUser& contact) {
    ChatContactsDB::getSharedInstance().insertOrUpdateContactSyncronized(contact, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // Read off the main queue, so only a hint for the log.
        chatTrace(self->synchronizing_ ? "SYNCHRONIZING" : "NO-SYNCHRONIZING");
        self->startSynchTimer();
    });
}

void ChatContactsSynchronizer::removeContactOnDB(const ChatUser& contact) {
    chatTrace(platform::format("REMOVING CONTACT: %@ (%@ %@)", {contact.userId.value_or(""), contact.firstname, contact.lastname}));
    // No callback is given, so a removal doesn't restart the quiet timer.
    ChatContactsDB::getSharedInstance().removeContactSynchronized(contact.userId.value_or(""), nullptr);
}

std::optional<ChatUser> ChatContactsSynchronizer::contactFromSnapshotFactory(const DataSnapshot& snapshot) {
    const auto value = snapshot.value();
    if (value.is_string()) {
        platform::systemLog("ERROR. USER IS A STRING. MUST BE A DICTIONARY.");
        return std::nullopt;
    }
    // A null value ends here too, as it is no object.
    if (!value.is_object()) {
        platform::systemLog("ERROR. USER IS NOT A DICTIONARY. INVALID USER.");
        return std::nullopt;
    }
    return contactFromDictionaryFactory(value);
}

// Only "uid" is required, and it is read from the map itself, not from the node's key. Other texts
// that are missing become empty, the email included.
std::optional<ChatUser> ChatContactsSynchronizer::contactFromDictionaryFactory(const nlohmann::json& dictionary) {
    const auto uid = textValue(dictionary, "uid");
    if (!uid) {
        platform::systemLog("ERROR. NO UID. INVALID USER.");
        return std::nullopt;
    }
    ChatUser contact;
    contact.userId = uid;
    contact.firstname = textValue(dictionary, "firstname").value_or("");
    contact.lastname = textValue(dictionary, "lastname").value_or("");
    contact.email = textValue(dictionary, "email").value_or("");
    contact.imageurl = textValue(dictionary, "imageurl").value_or("");
    // The cloud counts milliseconds and the store seconds: 1700000000456 becomes 1700000000. A
    // missing timestamp gives 0, which ranks the contact as the oldest.
    contact.createdon = integerValue(dictionary, "timestamp").value_or(0) / 1000;
    return contact;
}

}  // namespace tandivo::chat
