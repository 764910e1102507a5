#pragma once
// A record's picture or thumbnail read through the logged user's media cache, downloaded into the cache
// when it is not there yet, for the details records that show one. Stateless, no instances: any thread may
// call it; a download answers on the Device's main queue.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo {

struct MyTD_Media_Picture {
    using Completion = std::function<void(const std::optional<platform::media::Image>& image,
                                          const std::optional<platform::Error>& error)>;

    // One side of a cache entry: where it keeps its bytes and their validity, and which download fills it.
    struct Side {
        bool (MyTD_Media::*isValid)() const;
        std::optional<platform::Bytes> MyTD_Media::*bytes;
        void (MyTD_Media_Manager::*download)(const MyTD_Media&, MyTD_Media_Manager::Completion,
                                             MyTD_Media_Manager::Progress);
    };
    static const Side kData;
    static const Side kThumbnail;

    // Logs label, then answers the side of the cache entry mediaId as a picture. No address (url empty or
    // "null") or no cache entry: the generic error (code 0) at once. Cached and valid: the picture at once,
    // on the calling thread. Otherwise the side is downloaded into the cache; valid after it, the picture is
    // answered and then event is posted with userInfo, else the generic error is answered. Bytes that are
    // no picture answer no image and no error. The completion may be empty.
    static void get(std::string_view label, const std::string& mediaId, const std::string& url, const Side& side,
                    std::string event, nlohmann::json userInfo, Completion completion);
};

}  // namespace tandivo
