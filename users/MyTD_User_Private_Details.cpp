/*
 * Ties language and push token to their dictionary keys; only the token is marked secret, and that
 * mark must stay with it.
 */
#include "users/MyTD_User_Private_Details.h"

namespace tandivo {

const MyTD_RecordDescriptor<MyTD_User_Private_Details>& MyTD_User_Private_Details::descriptor() {
    using R = MyTD_User_Private_Details;
    static const MyTD_RecordDescriptor<R> described("MyTD_User_Private_Details", MyTD_RecordKind::Field, {
        record::text("language", &R::language),
        record::text("push_token", &R::push_token).secret(),
    });
    return described;
}

}  // namespace tandivo
