/*
 * Downloads run here inside a simulated world, and what reaches the caller is recorded in an
 * Outcome: the bytes or the error, how often the completion ran, the progress values and whether
 * it ran on the main queue. The progress test builds its own downloader and plays the network
 * itself, passing the response, the pieces and the end to the URLSession overloads. The other
 * tests go through core(), answered by a registered handler, the storage server or a refusal.
 * Queued work runs only in world.drain(), so results are read after it, except where an answer
 * inside the call is the point.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_DataDownloader.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/storage/address.h"
#include "platform/cloud/storage/server.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_handler_registry.h"
#include "tests/core/cloud_core_fixture.h"

namespace tandivo::test {
namespace {

using platform::Bytes;

const platform::Error kGeneric = MyTD_Utils::createGenericErrorWithCode(0);

// Everything one download handed over.
struct Outcome {
    // Counted rather than flagged, since data and error keep only the latest answer and would hide
    // a second one.
    int calls = 0;
    std::optional<Bytes> data;
    std::optional<platform::Error> error;
    std::vector<int> progress;
    // Sampled inside the completion, because the current queue can only be asked about while the
    // callback runs.
    bool onMain = false;
};

class MyTD_DataDownloaderTest : public CloudCoreTest {
protected:
    MyTD_DataDownloader::Completion completion(Outcome& outcome) {
        return [this, &outcome](const std::optional<Bytes>& data, const std::optional<platform::Error>& error) {
            ++outcome.calls;
            outcome.data = data;
            outcome.error = error;
            outcome.onMain = phone.isMainQueueCurrent();
        };
    }
    static MyTD_DataDownloader::Progress progress(Outcome& outcome) {
        return [&outcome](int value) { outcome.progress.push_back(value); };
    }
    // The callbacks hold a reference to the local outcome, so the drain has to come before the
    // return; a later answer would write to an object that is gone.
    Outcome download(const std::optional<std::string>& url) {
        Outcome outcome;
        core().downloadDataFromUrl(url, completion(outcome), progress(outcome));
        world.drain();
        return outcome;
    }
    // Serves every address under prefix with status and body.
    platform::Subscription serve(const std::string& prefix, int status, Bytes body) {
        // The handler copies status and body, so it can answer after this function has returned.
        // Callers keep the returned subscription in a local for as long as they need the handler.
        return world.world().shared<platform::net::UrlHandlerRegistry>().registerHandler(
            prefix, [status, body](const platform::net::UrlRequest&, const platform::net::UrlReply& reply) {
                reply({status, {}, body});
            });
    }
};

TEST_F(MyTD_DataDownloaderTest, ProgressIsWholeFractionsOfAKnownLengthAndNeverDividesByZero) {
    struct Case {
        const char* name;
        int64_t announced;
        std::vector<size_t> pieces;
        std::vector<int> progress;
    };
    // Each progress value is the total received so far divided by the announced length in whole
    // numbers: 400/1000 and 800/1000 give 0, 1000/1000 gives 1, and 800/500 also gives 1. Lengths
    // of -1 and 0 report nothing. The low 32 bits of 5 << 32 are all zero, so a length cut to 32
    // bits would become a division by zero.
    const Case cases[] = {
        {"1000 bytes in three pieces", 1000, {400, 400, 200}, {0, 0, 1}},
        {"unknown length", -1, {500, 500}, {}},
        {"announced zero", 0, {10}, {}},
        {"more than announced", 500, {400, 400}, {0, 1}},
        {"beyond 32 bits", int64_t{5} << 32, {1000}, {0}},
    };
    // A server that never answers, so that the test alone drives the transfer's events and chooses the pieces.
    auto silent = world.world().shared<platform::net::UrlHandlerRegistry>().registerHandler(
        "tandivo-test://silent", [](const platform::net::UrlRequest&, const platform::net::UrlReply&) {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        auto downloader = std::make_shared<MyTD_DataDownloader>(phone);
        downloader->downloadDataFromUrl("tandivo-test://silent/file", completion(outcome), progress(outcome));
        world.drain();
        ASSERT_EQ(outcome.calls, 0);
        platform::net::UrlResponse head;
        head.status = 200;
        head.expectedLength = c.announced;
        downloader->URLSession(head);
        Bytes whole;
        for (size_t size : c.pieces) {
            // The fill byte comes from the piece's offset, so neighbouring pieces differ: offsets
            // 0, 400 and 800 give 0, 149 and 47. A lost or swapped piece therefore shows in the
            // comparison with whole.
            const Bytes piece(size, static_cast<uint8_t>(whole.size() % 251));
            whole.insert(whole.end(), piece.begin(), piece.end());
            downloader->URLSession(piece);
        }
        // The spelled-out type selects the overload for the end of the transfer; an empty optional
        // means it ended without an error.
        downloader->URLSession(std::optional<platform::Error>{});
        EXPECT_EQ(outcome.progress, c.progress);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.data, whole);
        EXPECT_EQ(outcome.error, std::nullopt);
    }
}

TEST_F(MyTD_DataDownloaderTest, AStatusOutside2xxIsTheGenericErrorWithNoBytes) {
    // 304 is in the list because the rule is "outside 2xx", not "400 and above". The body is not
    // empty, so the checks also show that an error page reaches neither data nor progress.
    for (const int status : {404, 403, 500, 304}) {
        SCOPED_TRACE(status);
        auto token = serve("tandivo-test://files", status, platform::bytesOf("<html>error page</html>"));
        const Outcome outcome = download("tandivo-test://files/a.jpg");
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.error, kGeneric);
        EXPECT_EQ(outcome.data, std::nullopt);
        EXPECT_TRUE(outcome.progress.empty());
        EXPECT_TRUE(outcome.onMain);
    }
}

TEST_F(MyTD_DataDownloaderTest, AnEmptyBodyIsEmptyBytesNotAFailure) {
    auto token = serve("tandivo-test://files", 200, {});
    const Outcome outcome = download("tandivo-test://files/empty");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, std::nullopt);
    // An optional holding empty bytes differs from nullopt, which stands for failure.
    EXPECT_EQ(outcome.data, Bytes{});
    EXPECT_TRUE(outcome.progress.empty());
}

TEST_F(MyTD_DataDownloaderTest, AddressesOffTheAllowListAreRefusedBeforeAnythingIsSent) {
    const Outcome outcome = download("https://elsewhere.example/a.jpg");
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.error);
    // The network layer's own domain and code tell this refusal apart from the generic error that
    // a bad status gives.
    EXPECT_EQ(outcome.error->domain, platform::net::kNetErrorDomain);
    EXPECT_EQ(outcome.error->code, static_cast<int>(platform::net::NetError::NotAllowed));
    EXPECT_EQ(outcome.data, std::nullopt);
}

TEST_F(MyTD_DataDownloaderTest, StorageAddressesLoadOnADeviceThatNeverUsedStorage) {
    // A public file's address, as another member's record would carry it; nothing on this phone has asked
    // the storage service for anything yet.
    const std::string path = "test_marsek/media/bob/a.jpg";
    const std::string url = platform::cloud::StorageAddress{"tandivo", path, std::nullopt}.text();
    const Outcome missing = download(url);
    EXPECT_EQ(missing.error, kGeneric) << "the storage service answered (no file: 404), nothing was refused";

    auto& storage = world.world().shared<platform::cloud::StorageServer>();
    ASSERT_FALSE(storage.setRules(nlohmann::json{{"rules", {{".read", true}, {".write", true}}}}));
    ASSERT_TRUE(storage.put(path, platform::bytesOf("jpeg"), "application/octet-stream", "", {}, [] { return false; }).ok());
    const Outcome found = download(url);
    EXPECT_EQ(found.error, std::nullopt);
    EXPECT_EQ(found.data, platform::bytesOf("jpeg"));
    // All four bytes arrive as one piece, so 4/4 yields a single 1.
    EXPECT_EQ(found.progress, std::vector<int>{1});

    world.world().setReachable(phone, false);
    const Outcome offline = download(url);
    ASSERT_TRUE(offline.error);
    EXPECT_EQ(offline.error->code, static_cast<int>(platform::net::NetError::Unavailable)) << "the loader's own error";
    EXPECT_EQ(offline.data, std::nullopt);
}

TEST_F(MyTD_DataDownloaderTest, NoAddressIsTheGenericErrorAtOnce) {
    Outcome outcome;
    // Called directly instead of through download(), whose drain would hide whether the answer
    // came inside the call.
    core().downloadDataFromUrl(std::nullopt, completion(outcome), progress(outcome));
    EXPECT_EQ(outcome.calls, 1) << "inside the call";
    EXPECT_EQ(outcome.error, kGeneric);
    EXPECT_TRUE(log.contains("downloadDataFromUrl: url NULL"));

    int plainCalls = 0;
    core().downloadDataFromUrl(std::nullopt, [&](const std::optional<Bytes>& data) {
        ++plainCalls;
        EXPECT_EQ(data, std::nullopt);
    });
    EXPECT_EQ(plainCalls, 1);
}

TEST_F(MyTD_DataDownloaderTest, ThePlainDownloadAnswersNothingOnAnyFailure) {
    auto token = serve("tandivo-test://files", 404, platform::bytesOf("not found"));
    // The outer optional tells whether the callback ran at all, the inner one what it answered; a
    // single optional could not tell "no answer" from "answered with nothing".
    std::optional<std::optional<Bytes>> answer;
    core().downloadDataFromUrl("tandivo-test://files/a", [&](const std::optional<Bytes>& data) {
        EXPECT_TRUE(phone.isMainQueueCurrent());
        answer = data;
    });
    world.drain();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
}  // namespace tandivo::test
