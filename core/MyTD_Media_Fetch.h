#pragma once
// A record's attachment file or thumbnail read through the logged user's media cache, downloaded into the
// cache when it is not there yet, for the attachment records (messages, posts) and the section pictures.
// Every fetch answers exactly once, with the content or the generic error (code 0). Stateless, no
// instances: any thread may call it; a download answers on the Device's main queue.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo {

class MyTD_Media_Fetch {
public:
    MyTD_Media_Fetch() = delete;

    enum class Side { Data, Thumbnail };

    // What a fetch answers for the side's bytes; none when they cannot be that.
    template <class T>
    using Convert = std::optional<T> (*)(const platform::Bytes& bytes);
    template <class T>
    using Completion = std::function<void(const std::optional<T>& content, const std::optional<platform::Error>& error)>;

    // The bytes as they are, or decoded as a picture (none for bytes that are no picture).
    static std::optional<platform::Bytes> asData(const platform::Bytes& bytes);
    static std::optional<platform::media::Image> asImage(const platform::Bytes& bytes);

    // Where a fetch goes: the record's own address of the side and the cache entry that holds it, and the
    // event (with its user information) posted after a download that was stored and answered.
    struct Request {
        std::string_view label;
        std::string address;
        std::string mediaId;
        Side side = Side::Data;
        std::string event;
        nlohmann::json userInfo;
    };

    // Logs the label, then: no address (empty or "null" in any case) or no cache entry: the generic error,
    // before returning. Cached and valid: the converted bytes before returning, and they are also the
    // result; bytes that do not convert answer the generic error. Otherwise the side is downloaded into the
    // cache (the result is none): a failed download, or bytes still not valid or not convertible after it,
    // answer the generic error on the main queue; else the content is answered, then the event is posted.
    // The completion may be empty.
    template <class T>
    static std::optional<T> fetch(Request request, Convert<T> convert, Completion<T> completion) {
        const auto answer = [convert, completion = std::move(completion)](const std::optional<platform::Bytes>& bytes) {
            std::optional<T> content = bytes ? convert(*bytes) : std::nullopt;
            if (completion) {
                if (content) {
                    completion(content, std::nullopt);
                } else {
                    completion(std::nullopt, genericError());
                }
            }
            return content;
        };
        const Found found = lookUp(request, [answer](const std::optional<platform::Bytes>& bytes) {
            return answer(bytes).has_value();
        });
        if (found.downloading) return std::nullopt;
        return answer(found.bytes);
    }

private:
    struct Found {
        // A download was started; its bytes go to the downloaded callback.
        bool downloading = false;
        // The valid cached bytes when they were found at once.
        std::optional<platform::Bytes> bytes;
    };
    // Called once with the downloaded bytes (none on failure); answers whether they were taken, which
    // decides whether the event follows.
    using Downloaded = std::function<bool(const std::optional<platform::Bytes>& bytes)>;

    static Found lookUp(const Request& request, Downloaded downloaded);
    static platform::Error genericError();
};

}  // namespace tandivo
