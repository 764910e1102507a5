/*
 * Checks that keepContacts fills in a contact for accounts lacking one, leaves existing contacts
 * alone, and that an account signed up afterwards gets its contact without another call.
 */
#include "tests/platform/chat_backend/chat_backend_fixture.h"
#include "tests/support/json.h"

namespace platform::chat_backend::test {
namespace {

class ContactsTest : public ChatBackendTest {};

TEST_F(ContactsTest, EveryAccountHasAContactAtStartAndEachNewOneGetsItsOwn) {
    member("A");
    // B's contact is written before B's account is made, so keepContacts finds it present and A is
    // the one left to count.
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "B", .firstname = "Bea", .email = ""}));
    member("B");
    // Moving the clock ties the expected timestamp to the keepContacts call.
    world.advance(500);

    const auto written = backend().keepContacts(kTenant);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written.value, 1) << "B's contact was there already";
    EXPECT_EQ(value("contacts/A"), (json{{"uid", "A"}, {"firstname", ""}, {"lastname", ""}, {"email", ""}, {"imageurl", ""},
                                         {"timestamp", world.world().nowMs()}}));
    EXPECT_EQ(value("contacts/B/firstname"), "Bea");

    auto session = world.world().shared<cloud::AuthServer>().signUp("new@example.com", "secret1");
    ASSERT_TRUE(session.ok());
    world.drain();
    EXPECT_EQ(value("contacts/" + session.value->user.uid + "/email"), "new@example.com");

    EXPECT_EQ(*backend().keepContacts(kTenant).value, 0) << "a second start writes nothing";
    EXPECT_FALSE(backend().keepContacts("a/b").ok());
}

}  // namespace
}  // namespace platform::chat_backend::test
