/*
 * Tells whether two member records show the same member, and lists the record's parts under their
 * dictionary keys.
 */
#include "users/MyTD_User.h"

namespace tandivo {

bool MyTD_User::isEqualToUser(const MyTD_User& other) const {
    // Shared empty details for a record without a public part; const, because both sides may refer
    // to it at once.
    static const MyTD_User_Public_Details none;
    const MyTD_User_Public_Details& mine = userPublic ? userPublic->details : none;
    const MyTD_User_Public_Details& theirs = other.userPublic ? other.userPublic->details : none;
    return mine.lastname == theirs.lastname && mine.firstname == theirs.firstname && userId == other.userId;
}

const MyTD_RecordDescriptor<MyTD_User>& MyTD_User::descriptor() {
    using R = MyTD_User;
    // userId is described nowhere: it belongs to the device, not to the node.
    static const MyTD_RecordDescriptor<R> described("MyTD_User", MyTD_RecordKind::Holder, {
        record::part("public", &R::userPublic),
        record::part("private", &R::userPrivate),
    });
    return described;
}

}  // namespace tandivo
