// The menu language kept in the user defaults, and the location tracker's events.
#include <gtest/gtest.h>

#include "platform/foundation/locale_settings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "shell/MyLanguageManager.h"
#include "shell/MyLocationManager.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using platform::LocationAuthorization;

// Checks the menu language and the location manager on a simulated device. The language tests call
// the manager on the main thread and compare its answers with the user defaults and its fixed
// table. The location tests change the device's location service, drain the world so that the
// posted events arrive, then compare the recorded events with the manager's state. Recording has
// to begin before the location manager is first used, because making it asks for permission and
// may already post an event.
TEST_F(UiTest, MenuLanguageFollowsTheDeviceUntilOneIsChosen) {
    // A tag with a region: de-CH has to give GERMAN below, though the table has no entry for
    // Switzerland.
    ASSERT_FALSE(device.shared<platform::LocaleSettings>().setPreferredLanguages({"de-CH"}).has_value());
    onMain([&] {
        MyLanguageManager& languages = MyLanguageManager::instance();
        auto& defaults = platform::UserDefaults::current();
        EXPECT_EQ(languages.getMenuLanguage(), "GERMAN");
        EXPECT_FALSE(defaults.stringValue("KEY_MENU_LANGUAGE")) << "the Device's language is not stored";

        // Choosing nothing stores nothing, so the menu goes on following the device.
        languages.changeMenuLanguage(std::nullopt);
        EXPECT_FALSE(defaults.stringValue("KEY_MENU_LANGUAGE"));

        languages.changeMenuLanguage("SPANISH");
        EXPECT_EQ(languages.getMenuLanguage(), "SPANISH");
        // Written out at once: a fresh reader of the file sees it.
        EXPECT_EQ(platform::UserDefaults(defaults.file()).stringValue("KEY_MENU_LANGUAGE"), "SPANISH");

        // Stored as given, whatever it is.
        languages.changeMenuLanguage("../KLINGON");
        EXPECT_EQ(languages.getMenuLanguage(), "../KLINGON");
    });
}

// The five languages keep a fixed order, and a language's index is its place in that list.
// Identifiers must match exactly, capitals included.
TEST_F(UiTest, LanguageTableAndUnknownIdentifiers) {
    onMain([&] {
        MyLanguageManager& languages = MyLanguageManager::instance();
        EXPECT_EQ(languages.getAllLanguageIDs(),
                  (std::vector<std::string>{"ENGLISH", "ITALIAN", "FRENCH", "GERMAN", "SPANISH"}));
        EXPECT_EQ(languages.getLanguageIndex("ENGLISH"), 0u);
        EXPECT_EQ(languages.getLanguageIndex("SPANISH"), 4u);
        EXPECT_EQ(languages.getLocalizedString("ITALIAN"), "Italiano");
        EXPECT_EQ(languages.getMenuIcon("FRENCH"), "language_menu_icon_french.png");
        EXPECT_EQ(languages.getIcon("GERMAN"), "language_icon_german.png");
        // An unknown identifier gets index 0, the same as ENGLISH, so the index alone cannot tell
        // the two apart; the empty name and icons can.
        for (const std::string unknown : {"", "spanish", "PORTUGUESE"}) {
            EXPECT_EQ(languages.getLanguageIndex(unknown), 0u) << unknown;
            EXPECT_EQ(languages.getLocalizedString(unknown), "") << unknown;
            EXPECT_EQ(languages.getMenuIcon(unknown), "") << unknown;
            EXPECT_EQ(languages.getIcon(unknown), "") << unknown;
        }
    });
}

// Records what a listener would see: the events in order and, for each, whether the manager had a
// place when it was delivered.
class LocationTest : public UiTest {
protected:
    // Every location event, in the order posted, with whether a place was known at that moment.
    void recordEvents() {
        onMain([&] {
            // No name is given, so notifications of every name arrive here and the prefix test
            // below picks out the location ones.
            observing = platform::NotificationCenter::current().addObserver(
                std::nullopt, [&](const platform::Notification& notification) {
                    if (notification.name.rfind("EVENT_LOCATION_", 0) != 0) return;
                    events.push_back(notification.name);
                    // Asked during delivery, not afterwards, so a place cleared only after its
                    // event would show up as true.
                    placeKnown.push_back(MyLocationManager::instance().getLocation().has_value());
                });
        });
    }

    platform::LocationService& service = device.shared<platform::LocationService>();
    platform::Subscription observing;
    std::vector<std::string> events;
    // Runs parallel to events, but the two are cleared separately: their entries match only if
    // both were empty at the same moment.
    std::vector<bool> placeKnown;
};

// Follows one manager from the grant through two reports to the denial, each step starting from
// the state the last one left.
TEST_F(LocationTest, GrantedUpdatesKeepTheLastPlaceAndDenialForgetsIt) {
    // Set before the manager exists, so the question it asks when made is answered at once.
    service.setWhenInUseAnswer(LocationAuthorization::AuthorizedWhenInUse);
    recordEvents();
    onMain([] { MyLocationManager::instance(); });
    world.drain();
    EXPECT_EQ(events, std::vector<std::string>{EVENT_LOCATION_PERMISSION_CHANGED}) << "asked once when made";
    onMain([] { EXPECT_TRUE(MyLocationManager::instance().permissionEnabled()); });

    const platform::Location first{45.46, 9.19, 10, 1};
    const platform::Location last{45.47, 9.20, 5, 2};
    events.clear();
    // Two places in one report give a single event, and the later one, 45.47, is kept.
    service.reportLocations({first, last});
    world.drain();
    EXPECT_EQ(events, std::vector<std::string>{EVENT_LOCATION_FOUND_LOCATION});
    onMain([&] { EXPECT_EQ(MyLocationManager::instance().getLocation(), last); });

    events.clear();
    // An empty report posts nothing and does not wipe the place already known.
    service.reportLocations({});
    world.drain();
    EXPECT_TRUE(events.empty());
    onMain([&] { EXPECT_EQ(MyLocationManager::instance().getLocation(), last); });

    placeKnown.clear();
    service.setAuthorization(LocationAuthorization::Denied);
    world.drain();
    // The found-location event is also posted when the place is forgotten, so a listener has to
    // ask getLocation() and not assume there is one.
    EXPECT_EQ(events, (std::vector<std::string>{EVENT_LOCATION_FOUND_LOCATION, EVENT_LOCATION_PERMISSION_CHANGED}));
    EXPECT_EQ(placeKnown, (std::vector<bool>{false, false})) << "the place is gone before anyone hears";
    onMain([] {
        EXPECT_FALSE(MyLocationManager::instance().getLocation());
        EXPECT_FALSE(MyLocationManager::instance().permissionEnabled());
        EXPECT_FALSE(MyLocationManager::instance().canAskPermission());
    });
}

// Takes the same manager through all five states. Permission may still be asked for in every state
// but Restricted and Denied, even once it is granted.
TEST_F(LocationTest, PermissionStatesAndWhatTheyAllow) {
    struct Case {
        LocationAuthorization authorization;
        bool enabled;
        bool canAsk;
    };
    const Case cases[] = {
        {LocationAuthorization::NotDetermined, false, true},
        {LocationAuthorization::AuthorizedAlways, true, true},
        {LocationAuthorization::AuthorizedWhenInUse, true, true},
        {LocationAuthorization::Restricted, false, false},
        {LocationAuthorization::Denied, false, false},
    };
    recordEvents();
    onMain([] { MyLocationManager::instance(); });  // asks, but the prompt stays open
    world.drain();
    // No answer was set in this test, so the question alone posts no event.
    EXPECT_TRUE(events.empty());
    for (const Case& test : cases) {
        events.clear();
        service.setAuthorization(test.authorization);
        // Read before the drain: the manager's answers follow the new state at once, without
        // waiting for the events to arrive.
        onMain([&] {
            EXPECT_EQ(MyLocationManager::instance().permissionEnabled(), test.enabled);
            EXPECT_EQ(MyLocationManager::instance().canAskPermission(), test.canAsk);
        });
        world.drain();
        // A refusing state posts two events, ending with the permission change, even though no
        // place was ever reported here; the other states post only the permission change.
        const bool lost = !test.canAsk;
        EXPECT_EQ(events.size(), lost ? 2u : 1u) << static_cast<int>(test.authorization);
        EXPECT_EQ(events.back(), EVENT_LOCATION_PERMISSION_CHANGED);
    }
}

}  // namespace
}  // namespace tandivo::test
