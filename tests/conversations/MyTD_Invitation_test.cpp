// The invitation records and their table on one signed-in Device: the local status kept apart from the
// dictionaries, one row per invitation with the status of its last save, the pending list newest first,
// the newest time per member, the identifier inside the details, and rows kept apart per logged member.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Invitations_DBManager.h"
#include "core/DB_Invitations.h"
#include "core/MyTD_CoreDataManager.h"
#include "platform/foundation/log.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// An invitation node as the mailbox delivers it.
json invitationNode(const std::string& invitationId, const std::string& status, int64_t created,
                    const std::string& conversationId = "g1") {
    // The invited member is the literal "me" whoever is logged in. Rows are nevertheless kept
    // apart per member in the tests below, so a row's owner cannot come from this field.
    return {{"details",
             {{"invitationId", invitationId},
              {"conversationId", conversationId},
              {"invited_UserId", "me"},
              {"invited_by_UserId", "u2"},
              {"status", status},
              {"timestamp_creation", created}}}};
}

// Records on their own, without a Device; the trace lines stay out of the test output.
class MyTD_InvitationRecord : public ::testing::Test {
    platform::LogCapture quiet_;
};

TEST_F(MyTD_InvitationRecord, OnlyTheDetailsTravelAndTheLocalStatusStaysPut) {
    MyTD_Invitation invitation;
    // A fresh record counts as pending before any dictionary has been read.
    EXPECT_EQ(invitation.status, "PENDING");
    invitation.status = "ACCEPTED";
    // The node says REJECTED while the record says ACCEPTED, so a mix-up of the two status fields
    // shows in one of the next two checks.
    invitation.setFromDictionary(invitationNode("i1", "REJECTED", 1000));
    EXPECT_EQ(invitation.status, "ACCEPTED") << "a dictionary never touches the local status";
    EXPECT_EQ(invitation.details.status, "REJECTED");

    // This dictionary has a status beside the details, where a local status could be picked up by
    // mistake. Its details hold nothing but an identifier, so the "g1" of the previous call has to
    // disappear rather than linger.
    invitation.setFromDictionary({{"details", {{"invitationId", "i2"}}}, {"status", "PENDING"}});
    EXPECT_EQ(invitation.details.conversationId, "") << "the details reset before they take a dictionary";
    EXPECT_EQ(invitation.status, "ACCEPTED");

    invitation.setFromDictionary(invitationNode("i1", "PENDING", 1000));
    // Comparing the whole JSON also proves that no extra key is written, such as the local status
    // next to the details.
    EXPECT_EQ(invitation.getDictionary(DATA_FOR_DATABASE), invitationNode("i1", "PENDING", 1000));
    const json created = invitation.getDictionary(DATA_FOR_SERVER_CREATION);
    // Creation sends the placeholder so that the server fills in its own time; the 1000 held by
    // the record is not what travels.
    EXPECT_EQ(created["details"]["timestamp_creation"], serverTimestampPlaceholder());
    EXPECT_EQ(invitation.getDictionary(DATA_FOR_SERVER_UPDATE)["details"]["timestamp_creation"], 1000)
        << "an update keeps the creation time";
}

TEST_F(MyTD_InvitationRecord, TheCreationDateIsNoneUntilAfter1970) {
    MyTD_Invitation invitation;
    EXPECT_EQ(invitation.timestamp_creation_asDate(), std::nullopt);
    EXPECT_EQ(invitation.timestamp_creation_asString(), "");
    // The date is cut down to whole seconds, not rounded: 5999 ms gives 5000, where rounding would
    // give 6000.
    invitation.details.timestamp_creation = 5'999;
    EXPECT_EQ(invitation.timestamp_creation_asDate(), 5'000);
}

class MyTD_Invitations_DBManagerTest : public test::DataLayerTest {
protected:
    MyTD_Invitations_DBManager& table() { return *MyTandivo::dbManager().invitationsDBManager(); }

    // The key and the identifier inside the details agree here; the cases where they differ call
    // the table directly.
    MyTD_Invitation receive(const std::string& invitationId, const std::string& status, int64_t created) {
        return table().insertUpdateInvitation(invitationId, invitationNode(invitationId, status, created));
    }

    // The order of the input is kept, so comparing the result checks the sorting as well as the
    // selection.
    static Ids ids(const std::vector<MyTD_Invitation>& invitations) {
        Ids listed;
        for (const MyTD_Invitation& invitation : invitations) listed.push_back(invitation.details.invitationId);
        return listed;
    }

    // No filter is passed, so rows of all members count, whoever is logged in. A failed count
    // becomes -1, which cannot match an expected number of rows.
    int64_t rowCount() {
        return MyTandivo::coreDataManager().countEntitiesOfType(DB_Invitations::kEntityName, std::nullopt).value_or(-1);
    }

    // As a member of the derived fixture it is built after the base class and destroyed before it,
    // so it covers SetUp, the test body and TearDown.
    platform::LogCapture quiet_;
};

TEST_F(MyTD_Invitations_DBManagerTest, PendingInvitationsAreListedNewestFirstAndAnsweredOnesLeaveTheList) {
    // The times go in as 1000, 2000, 1500, so neither insertion order nor its reverse gives the
    // expected i2, i3, i1; that takes sorting by creation time.
    receive("i1", "PENDING", 1000);
    receive("i2", "PENDING", 2000);
    receive("i3", "PENDING", 1500);
    // This one has the newest time of all, so it would head the list if the status were not
    // filtered.
    const MyTD_Invitation accepted = receive("i4", "ACCEPTED", 3000);
    receive("___INITIALIZATION___", "REJECTED", 1);

    EXPECT_EQ(accepted.status, "ACCEPTED") << "the local status is the one just saved";
    EXPECT_EQ(ids(table().getPendingInvitations()), (Ids{"i2", "i3", "i1"}));
    for (const MyTD_Invitation& pending : table().getPendingInvitations()) EXPECT_EQ(pending.status, "PENDING");

    // Saving i2 again with an unchanged time alters its status alone, which is enough to drop it
    // and leave 1500 before 1000.
    receive("i2", "REJECTED", 2000);
    EXPECT_EQ(ids(table().getPendingInvitations()), (Ids{"i3", "i1"}));
}

TEST_F(MyTD_Invitations_DBManagerTest, OneRowPerInvitationWithTheStatusAndDetailsOfItsLastSave) {
    receive("i1", "PENDING", 1000);
    // The identifier and time stay the same while status and conversation change, so a save that
    // refreshed just the status column would still fail on "g2".
    json answered = invitationNode("i1", "REJECTED", 1000, "g2");
    const MyTD_Invitation stored = table().insertUpdateInvitation("i1", answered);
    EXPECT_EQ(stored.status, "REJECTED");
    EXPECT_EQ(rowCount(), 1);

    const auto row = table().getDBInvitationById("i1");
    ASSERT_TRUE(row);
    // These checks read the table's columns directly, while the reread below goes through the
    // record built from the row. Both have to follow the last save.
    EXPECT_EQ(row->text(DB_Invitations::status), "REJECTED");
    EXPECT_EQ(row->text(DB_Invitations::userId), userId_);
    EXPECT_EQ(row->integer(DB_Invitations::timestamp_creation), 1000);
    const auto reread = table().getInvitationById("i1");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->details.conversationId, "g2") << "the new JSON";
    EXPECT_EQ(reread->status, "REJECTED");

    // The two statuses are set against each other: local REJECTED, details PENDING. The save takes
    // the one in the details and the returned record's local status follows it.
    MyTD_Invitation record = *reread;
    record.status = "REJECTED";
    record.details.status = "PENDING";
    EXPECT_EQ(table().insertUpdateInvitation(record).status, "PENDING") << "the details decide, not the local status";
    EXPECT_EQ(table().getInvitationById("i1")->status, "PENDING");
}

TEST_F(MyTD_Invitations_DBManagerTest, TheDetailsIdentifierDecidesTheRowAndItsAbsenceKeepsTheGivenOne) {
    // The argument says "A" and the details say "B". The row lands under "B" and nothing is left
    // under "A".
    const MyTD_Invitation other = table().insertUpdateInvitation("A", invitationNode("B", "PENDING", 10));
    EXPECT_EQ(other.details.invitationId, "B");
    EXPECT_TRUE(table().getInvitationById("B"));
    EXPECT_FALSE(table().getInvitationById("A"));

    // The key is erased, not set to an empty string, because the case is a dictionary that does
    // not mention the identifier at all. The argument "C" then survives.
    json withoutId = invitationNode("", "PENDING", 20);
    withoutId["details"].erase("invitationId");
    const MyTD_Invitation given = table().insertUpdateInvitation("C", withoutId);
    EXPECT_EQ(given.details.invitationId, "C");
    ASSERT_TRUE(table().getInvitationById("C"));
    EXPECT_EQ(table().getInvitationById("C")->details.timestamp_creation, 20);
    EXPECT_EQ(rowCount(), 2) << "no row without identifier";
}

TEST_F(MyTD_Invitations_DBManagerTest, TheNewestTimeIsPerMember) {
    // With no rows the answer is 0, so a first start has a usable lower bound.
    EXPECT_EQ(table().getInvitationMaxTimestamp(userId_), 0);
    receive("i1", "PENDING", 5);
    receive("i2", "REJECTED", 7);
    // Ana's id is copied before the second sign-up, so that both members can be asked about
    // afterwards.
    const std::string ana = userId_;
    const std::string bruno = signUp("bruno@example.com");
    // Bruno is logged in now, so time 9 belongs to him. Ana's answer stays 7, although he is the
    // one asking: the argument selects the member, not the log-in.
    receive("i3", "PENDING", 9);

    EXPECT_EQ(table().getInvitationMaxTimestamp(ana), 7) << "answered invitations count, another member's do not";
    EXPECT_EQ(table().getInvitationMaxTimestamp(bruno), 9);
    EXPECT_EQ(table().getInvitationMaxTimestamp("nobody"), 0);
}

TEST_F(MyTD_Invitations_DBManagerTest, AnotherMembersInvitationsAreNeitherFoundNorListed) {
    receive("i1", "PENDING", 1000);
    signUp("bruno@example.com");
    EXPECT_FALSE(table().getInvitationById("i1"));
    EXPECT_EQ(ids(table().getPendingInvitations()), Ids{});

    // The same identifier is saved under a second member. Were rows keyed by the invitation alone,
    // this would overwrite ana's row and the count would stay at 1.
    const MyTD_Invitation own = receive("i1", "ACCEPTED", 1000);
    EXPECT_EQ(own.status, "ACCEPTED");
    EXPECT_EQ(rowCount(), 2) << "each member has a row of its own for the same invitation";

    // A set result means an error, so the assertion demands that signing out succeeded before the
    // logged-out checks run.
    ASSERT_FALSE(device_->shared<platform::cloud::AuthClient>().signOut());
    EXPECT_FALSE(table().getInvitationById("i1"));
    EXPECT_EQ(ids(table().getPendingInvitations()), Ids{});
    receive("i9", "PENDING", 1);
    EXPECT_EQ(rowCount(), 2) << "nothing is stored with nobody logged in";
}

}  // namespace
}  // namespace tandivo
