// The location stand-in: the person's answer to the when-in-use prompt, and deliveries on the main queue
// to listeners that are still listening.
#include <gtest/gtest.h>

#include "platform/location/location_service.h"
#include "tests/support/test_world.h"

namespace platform {
namespace {

struct Heard {
    std::vector<LocationAuthorization> authorizations;
    std::vector<std::vector<Location>> reports;
    bool onMain = true;
};

class LocationServiceTest : public ::testing::Test {
protected:
    Subscription listenInto(Heard& heard) {
        return service.listen({
            [&](LocationAuthorization authorization) {
                heard.onMain = heard.onMain && device.isMainQueueCurrent();
                heard.authorizations.push_back(authorization);
            },
            [&](const std::vector<Location>& locations) {
                heard.onMain = heard.onMain && device.isMainQueueCurrent();
                heard.reports.push_back(locations);
            },
        });
    }

    tandivo::test::TestWorld world;
    Device& device = world.device("phone");
    LocationService& service = device.shared<LocationService>();
};

TEST_F(LocationServiceTest, TheWhenInUsePromptIsOnlyShownBeforeThePersonHasAnswered) {
    Heard heard;
    Subscription listening = listenInto(heard);

    service.requestWhenInUse();  // no answer set: the prompt stays open
    world.drain();
    EXPECT_EQ(service.authorization(), LocationAuthorization::NotDetermined);
    EXPECT_TRUE(heard.authorizations.empty());

    service.setWhenInUseAnswer(LocationAuthorization::AuthorizedWhenInUse);
    service.requestWhenInUse();
    EXPECT_TRUE(heard.authorizations.empty()) << "delivered later, on the main queue";
    world.drain();
    EXPECT_EQ(heard.authorizations, std::vector{LocationAuthorization::AuthorizedWhenInUse});

    service.setAuthorization(LocationAuthorization::Denied);
    service.setWhenInUseAnswer(LocationAuthorization::AuthorizedAlways);
    service.requestWhenInUse();  // once denied, only the settings can give access again
    world.drain();
    EXPECT_EQ(service.authorization(), LocationAuthorization::Denied);
    EXPECT_EQ(heard.authorizations,
              (std::vector{LocationAuthorization::AuthorizedWhenInUse, LocationAuthorization::Denied}));
    EXPECT_TRUE(heard.onMain);
}

TEST_F(LocationServiceTest, ReportsReachListenersOnTheMainQueueUntilTheyStop) {
    Heard first;
    Heard second;
    Subscription firstListening = listenInto(first);
    std::optional<Subscription> secondListening = listenInto(second);

    const Location rome{41.9, 12.5, 5, 1000};
    service.reportLocations({rome});
    secondListening.reset();  // gone before its turn on the main queue: hears nothing
    world.drain();
    EXPECT_EQ(first.reports, std::vector<std::vector<Location>>{{rome}});
    EXPECT_TRUE(second.reports.empty());
    EXPECT_TRUE(first.onMain);
}

TEST_F(LocationServiceTest, AListenerMayOutliveTheService) {
    Subscription listening;
    {
        LocationService own(device);
        listening = own.listen({});
    }
    listening = Subscription();  // ending it after the service is gone touches nothing
    SUCCEED();
}

}  // namespace
}  // namespace platform
