#pragma once
// Error domains and codes of every cloud service (database, storage, authentication, push), in one place
// so that clients, servers and the application agree on them. The authentication codes are the ones the
// log-in and registration screens map to messages.
#include <string>

#include "platform/foundation/error.h"

namespace platform::cloud {

inline constexpr const char* kDatabaseErrorDomain = "tandivo.cloud.database";
inline constexpr const char* kStorageErrorDomain = "tandivo.cloud.storage";
inline constexpr const char* kAuthErrorDomain = "tandivo.cloud.auth";
inline constexpr const char* kPushErrorDomain = "tandivo.cloud.push";

enum class DatabaseError : int {
    PermissionDenied = 1,   // the access rules refuse the read, write or listen
    Disconnected = 2,       // the link dropped with the operation in flight
    InvalidArgument = 3,    // a bad key, path or value; nothing was applied
    WriteCanceled = 4,      // a transaction aborted by a set on its path, or by its own update step
    MaxRetries = 5,         // a transaction kept conflicting
    Unavailable = 6,        // the Device cannot reach the service
    PersistenceLocked = 7,  // offline persistence changed after first use
    DataStale = 8,          // a compare-and-set found other data (between client and server; a transaction retries)
    WriteTooLarge = 9,      // a write larger than the server's limit; nothing was applied
    UnsentWritesFull = 10,  // the writes a Device keeps until they are sent would pass its limit; nothing was applied
};

enum class StorageError : int {
    Unknown = 1,
    ObjectNotFound = 2,
    Unauthorized = 3,
    Cancelled = 4,
    InvalidArgument = 5,    // a bad path
    Unavailable = 6,
};

enum class AuthError : int {
    InvalidCustomToken = 17000,
    InvalidEmail = 17008,
    EmailAlreadyInUse = 17007,
    WrongPassword = 17009,
    TooManyRequests = 17010,
    UserNotFound = 17011,
    InvalidUserToken = 17017,  // an identity or refresh token that is damaged, forged or revoked
    NetworkError = 17020,
    UserTokenExpired = 17021,
    WeakPassword = 17026,
    MissingEmail = 17034,
    NoSignedInUser = 17035,
    InvalidResetCode = 17998,  // a password-reset code that is unknown, used or expired
    Internal = 17999,
};

enum class PushError : int {
    InvalidTopic = 1,
    Unavailable = 2,
    SubscriptionFailed = 3,
    PermissionDenied = 4,
    UnknownToken = 5,
};

inline Error makeError(const char* domain, int code, std::string description) {
    return Error{domain, code, std::move(description), {}};
}
inline Error databaseError(DatabaseError code, std::string description) {
    return makeError(kDatabaseErrorDomain, static_cast<int>(code), std::move(description));
}
inline Error storageError(StorageError code, std::string description) {
    return makeError(kStorageErrorDomain, static_cast<int>(code), std::move(description));
}
inline Error authError(AuthError code, std::string description) {
    return makeError(kAuthErrorDomain, static_cast<int>(code), std::move(description));
}
inline Error pushError(PushError code, std::string description) {
    return makeError(kPushErrorDomain, static_cast<int>(code), std::move(description));
}

}  // namespace platform::cloud
