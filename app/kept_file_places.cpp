#include "app/kept_file_places.h"

namespace tandivo::app {

const std::vector<std::string>& keptFilePlaces() {
    static const std::vector<std::string> places = {
        "auth/accounts.json",
        "auth/token_secret",
        "database/log",
        "database/snapshot.json",
        "push/registrations.json",
        "storage/objects/*.json",
        "storage/blobs/*",
        // The application's store and the chat engine's, with the files SQLite keeps beside them.
        "devices/*/documents/*.sqlite",
        "devices/*/documents/*.sqlite-*",
        "devices/*/documents/*.db",
        "devices/*/documents/*.db-*",
        "devices/*/library/*.json",
        "devices/*/library/database/cache.json",
        "devices/*/library/database/requests.json",
        "devices/*/library/database/requests.log",
    };
    return places;
}

}  // namespace tandivo::app
