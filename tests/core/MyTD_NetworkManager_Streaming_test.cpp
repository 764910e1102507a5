// The video session client of the cloud core: its checks and decryptions against vectors made with the
// OpenSSL command line, its requests as a scripted in-process service sees them, the World's own video
// session service on 127.0.0.1 end to end, and the failures that each end in one generic error.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_address.h"
#include "platform/net/url_handler_registry.h"
#include "platform/net/url_loader.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"
#include "platform/video/video_session_service.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using Settings = std::map<std::string, std::string>;

// checksum: echo -n "<subject>_<time>_<input pass>_<user id>" | openssl dgst -sha256
// sealed:   echo -n "<plain>" | openssl enc -aes-256-cbc -K <hex of the first 32 characters of hex
//           SHA-256(output pass)> -iv <hex of the first 16 characters of hex SHA-256(checksum)> | base64 -w0
struct Vector {
    // The conversation id when a session is asked for, the session id when a token is; either way
    // it opens the hashed text.
    std::string subject;
    int64_t timestamp;
    std::string userId;
    // Sent in the request's query and also hashed into the IV, so a sealed value gives back its
    // plain text only with the checksum it was sealed for.
    std::string checksum;
    std::string plain;
    std::string sealed;
};
// The 32 characters of plain text fill two AES blocks and padding adds a third: 48 bytes, so 64
// Base64 characters with no = at the end.
const Vector kSession{"-Nconv0001", 1765584000000, "uid_alice",
                      "1642f32f031cef74b9c57ec330c8d076704ddc52e45cbc624078fe4378182d01",
                      "4f1c2b9e8d7a60135a2e9c7b1d3f5e08",
                      "M0587SdIYSFDaOLXY6Wt2vdDe+xmds6qTq5lH3qSfbqoGGZlxuUbB96ia9fJ1q7M"};
// The 64 characters of plain text pad to 80 bytes, which take 108 Base64 characters ending in one
// =, so this vector covers padded Base64 too.
const Vector kToken{"9b2f6c1e0d8a4735b1e2c3d4f5a60718", 1765584012345, "uid_bob",
                    "2297bedbeb830e11f6607806f8133292cbdf502cced00e236bf903bf3717ae7b",
                    "c1e0a9f2b3d47586a7b8c9d0e1f20314253647586970a1b2c3d4e5f607182930",
                    "PHvuz4a+mCGp7YGE/UTToTeS32juW8XDvybkgz8OYEGBPbELa6pSQudMnL7ycj/CdtfFriNr4v5uM2jP98S4GBBL1fYsKUCsTjVhXFTHepU="};
// Sealed for kSession's key and IV: bytes FF FE FD, which are no UTF-8.
const std::string kSealedNoUtf8 = "YrsCrN8+l8AXD8fVzYRNaA==";
// Valid Base64 whose decryption with kSession's key and IV fails on its padding.
const std::string kSealedBadPadding = "Y0U7kIprbpCwvirMcqrLtQ==";

// The input pass goes into the checksum, the output pass into the AES key, with separate pairs for
// sessions and tokens. The values differ, so a mix-up breaks a vector.
const std::map<std::string, std::string> kPasses = {
    {"CREATE_SESSION_PWD_INPUT", "session-in-pass"}, {"CREATE_SESSION_PWD_OUTPUT", "session-out-pass"},
    {"CREATE_TOKEN_PWD_INPUT", "token-in-pass"},     {"CREATE_TOKEN_PWD_OUTPUT", "token-out-pass"},
};
// The same four passes as World settings. Keep them equal to kPasses, because the test of the
// World's service searches the log for the values in kPasses.
const Settings kServicePasses = {
    {"video.session_pwd_input", "session-in-pass"}, {"video.session_pwd_output", "session-out-pass"},
    {"video.token_pwd_input", "token-in-pass"},     {"video.token_pwd_output", "token-out-pass"},
};

const platform::Error kGeneric = MyTD_Utils::createGenericErrorWithCode(0);

// A video session service scripted by the test, served in process at http://video.test: it keeps every
// address it was asked and answers each path as told (404 for anything else).
class ScriptedService {
public:
    static constexpr const char* kBase = "http://video.test";

    explicit ScriptedService(platform::World& world)
        : registration_(world.shared<platform::net::UrlHandlerRegistry>().registerHandler(
              kBase, [this](const platform::net::UrlRequest& request, platform::net::UrlReply reply) {
                  // answer() returns a copy and has released the mutex by the time reply runs, so
                  // whatever reply sets off can call into this object without deadlock.
                  reply(answer(request.url));
              })) {}

    void script(const std::string& path, int status, const nlohmann::json& body) {
        std::lock_guard lock(mutex_);
        // A JSON string goes out as its bare text, without quotes, so a test can send a body that
        // is no JSON, or an empty one. Other values are dumped as JSON.
        answers_[path] = {.status = status, .body = platform::bytesOf(body.is_string() ? body.get<std::string>() : body.dump())};
    }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    platform::net::UrlHandlerReply answer(const std::string& url) {
        std::lock_guard lock(mutex_);
        // Recorded before the lookup, so a request answered with 404 counts too.
        requests_.push_back(url);
        const std::string path = url.substr(std::string(kBase).size(), url.find('?') - std::string(kBase).size());
        const auto found = answers_.find(path);
        return found != answers_.end() ? found->second : platform::net::UrlHandlerReply{.status = 404};
    }

    mutable std::mutex mutex_;
    std::map<std::string, platform::net::UrlHandlerReply> answers_;
    std::vector<std::string> requests_;
    platform::Subscription registration_;  // last: gone before what its handler uses
};

// What a completion received, how often, and where.
struct Outcome {
    int calls = 0;
    int callsInsideTheCall = 0;
    bool onBackground = false;
    std::optional<std::string> value;
    std::optional<platform::Error> error;
};

// A phone with the data layer started, the constants it is given, and the scripted service.
class StreamingPhone {
public:
    // The members are built before this body runs, so configure() finds the World, the phone and
    // its scope in place.
    explicit StreamingPhone(Settings settings = {}) : world(std::move(settings)) { MyTandivo::configure(); }

    void storeConstant(const std::string& id, const std::string& value) {
        MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
            id, {{"details", {{"constantId", id}, {"value", value}}}});
    }
    // The scripted service's addresses and the pass values, except those named in missing.
    void storeScriptedConstants(const std::set<std::string>& missing = {}) {
        std::map<std::string, std::string> constants = kPasses;
        constants["STREAMING_GET_TIMESTAMP_URL"] = std::string(ScriptedService::kBase) + "/timestamp";
        constants["STREAMING_CREATE_SESSION_1V1_URL"] = std::string(ScriptedService::kBase) + "/session/1v1";
        constants["CREATE_SESSION_GROUP_URL"] = std::string(ScriptedService::kBase) + "/session/group";
        constants["CREATE_TOKEN_URL"] = std::string(ScriptedService::kBase) + "/token";
        for (const auto& [id, value] : constants) {
            // A constant named in missing is not stored at all, which is a different case from one
            // stored with an empty value.
            if (!missing.contains(id)) storeConstant(id, value);
        }
    }

    MyTD_NetworkManager& core() { return MyTandivo::networkManager(); }

    // Runs start with a recording completion, then lets the World run until everything is answered.
    Outcome ask(const std::function<void(MyTD_NetworkManager::StreamingValueCompletion)>& start) {
        // Shared with the completion, so an answer that came after ask() had returned would still
        // write to live memory.
        auto outcome = std::make_shared<Outcome>();
        platform::Queue* background = &world.world().globalQueue(platform::Priority::Background);
        start([outcome, background](const std::optional<std::string>& value, const std::optional<platform::Error>& error) {
            ++outcome->calls;
            outcome->onBackground = platform::Queue::current() == background;
            outcome->value = value;
            outcome->error = error;
        });
        // Has to be read between start and drain(): afterwards an answer given inside the call
        // could not be told from a later one.
        outcome->callsInsideTheCall = outcome->calls;
        world.drain();
        return *outcome;
    }
    Outcome askSession(const std::string& conversationId, const std::string& type, const std::string& userId) {
        return ask([&](auto done) { core().streaming_getSessionForConversation(conversationId, type, userId, done); });
    }
    Outcome askToken(const std::string& sessionId, const std::string& userId) {
        return ask([&](auto done) { core().streaming_getTokenForSession(sessionId, userId, done); });
    }

    // The order of these members matters: log is built first and destroyed last, so it spans the
    // World's whole life, and scripted unregisters while the World still exists.
    platform::LogCapture log;
    TestWorld world;
    platform::Device& phone = world.device("phone");
    platform::DeviceScope scope{phone};
    ScriptedService scripted{world.world()};
};

// The contract shared by success and failure: exactly one answer, after the call has returned, on
// the World's Background queue.
void expectAnsweredOnce(const Outcome& outcome) {
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.callsInsideTheCall, 0) << "answered inside the call";
    EXPECT_TRUE(outcome.onBackground);
}

void expectValue(const Outcome& outcome, const std::string& value) {
    expectAnsweredOnce(outcome);
    EXPECT_EQ(outcome.value, value);
    EXPECT_EQ(outcome.error, std::nullopt) << outcome.error->text();
}

void expectGenericError(const Outcome& outcome) {
    expectAnsweredOnce(outcome);
    EXPECT_EQ(outcome.value, std::nullopt);
    // Stops before the next line dereferences an empty optional. ASSERT leaves just this helper;
    // the calling test goes on.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, kGeneric) << outcome.error->text();
}

TEST(StreamingClient, ChecksAndDecryptionsMatchTheOpensslVectors) {
    StreamingPhone phone;
    phone.storeScriptedConstants();
    MyTD_NetworkManager& core = phone.core();
    // The arguments come as subject, user, time, but the hashed text is
    // -Nconv0001_1765584000000_session-in-pass_uid_alice: time second, pass third, user last.
    EXPECT_EQ(core.streaming_checkSum_createSession(kSession.subject, kSession.userId, kSession.timestamp), kSession.checksum);
    EXPECT_EQ(core.streaming_checkSum_createToken(kToken.subject, kToken.userId, kToken.timestamp), kToken.checksum);
    EXPECT_EQ(core.decryptSessionIdReceived(kSession.sealed, kSession.checksum), kSession.plain);
    EXPECT_EQ(core.decryptTokenReceived(kToken.sealed, kToken.checksum), kToken.plain);

    // The entries fail at different points: the AES padding, the check for text, and the form of
    // the input. Cutting the last character leaves 63, not a multiple of four, and the break after
    // 32 characters shows that wrapped Base64 is refused. An empty string is a failure as well,
    // not an empty value.
    const std::pair<const char*, std::string> undecryptable[] = {
        {"bad padding", kSealedBadPadding},
        {"no UTF-8", kSealedNoUtf8},
        {"line break", kSession.sealed.substr(0, 32) + "\n" + kSession.sealed.substr(32)},
        {"no padding", kSession.sealed.substr(0, kSession.sealed.size() - 1)},
        {"empty", ""},
    };
    for (const auto& [what, sealed] : undecryptable) {
        EXPECT_EQ(core.decryptSessionIdReceived(sealed, kSession.checksum), std::nullopt) << what;
    }
}

// An absent input pass leaves its field empty but keeps both underscores, hence the double one
// before uid_alice. An absent output pass turns decryption off.
TEST(StreamingClient, WithoutPassesTheCheckHasAnEmptyFieldAndValuesPassUnchanged) {
    StreamingPhone phone;
    // echo -n "-Nconv0001_1765584000000__uid_alice" | openssl dgst -sha256
    EXPECT_EQ(phone.core().streaming_checkSum_createSession(kSession.subject, kSession.userId, kSession.timestamp),
              "82b3a2745f76b5d5e9f023e48fd81be941de07ffad79f14aaa3064133ed58492");
    // The second value is not even Base64, so getting it back as it came shows that decoding is
    // skipped altogether.
    for (const std::string& received : {kSealedBadPadding, std::string("not Base64!")}) {
        EXPECT_EQ(phone.core().decryptTokenReceived(received, kToken.checksum), received);
    }
}

// The server's time is fetched first, because both the query and the checksum of the second
// request contain it. It is fetched again for the token, so two questions make four requests.
TEST(StreamingClient, RequestsGoOutInTheirOrderWithTheirQuery) {
    StreamingPhone phone;
    phone.storeScriptedConstants();
    const std::string base = ScriptedService::kBase;
    phone.scripted.script("/timestamp", 200, {{"timestamp", kSession.timestamp}});
    phone.scripted.script("/session/1v1", 200, {{"sessionId", kSession.sealed}});
    expectValue(phone.askSession(kSession.subject, "1_V_1", kSession.userId), kSession.plain);

    // Replaces the earlier time, since kToken's checksum, and with it the IV for its sealed value,
    // was made for 1765584012345.
    phone.scripted.script("/timestamp", 200, {{"timestamp", kToken.timestamp}});
    phone.scripted.script("/token", 200, {{"token", kToken.sealed}});
    expectValue(phone.askToken(kToken.subject, kToken.userId), kToken.plain);

    EXPECT_EQ(phone.scripted.requests(),
              (std::vector<std::string>{
                  base + "/timestamp",
                  base + "/session/1v1?conversationId=-Nconv0001&userId=uid_alice&timestamp=1765584000000&checksum=" + kSession.checksum,
                  base + "/timestamp",
                  base + "/token?sessionId=" + kToken.subject + "&userId=uid_bob&timestamp=1765584012345&checksum=" + kToken.checksum,
              }));
    // Passes, checksums and values, sealed or plain, must stay out of the log. A log line that
    // prints a request's address with its query would fail here.
    for (const auto& [id, pass] : kPasses) EXPECT_FALSE(phone.log.contains(pass)) << id;
    for (const Vector* v : {&kSession, &kToken}) {
        EXPECT_FALSE(phone.log.contains(v->checksum));
        EXPECT_FALSE(phone.log.contains(v->plain));
        EXPECT_FALSE(phone.log.contains(v->sealed));
    }
}

// Just the exact text 1_V_1 picks the one-to-one address. The empty type and the lower-case 1_v_1
// go to the group address, so the comparison respects case and an unknown type is no error.
TEST(StreamingClient, EveryTypeButOneToOneUsesTheGroupAddress) {
    StreamingPhone phone;
    phone.storeScriptedConstants();
    phone.scripted.script("/timestamp", 200, {{"timestamp", kSession.timestamp}});
    // Both paths can give the same sealed value because the type is not part of the checksum. The
    // value cannot tell them apart, so the loop below looks at the last address asked.
    for (const std::string path : {"/session/1v1", "/session/group"}) {
        phone.scripted.script(path, 200, {{"sessionId", kSession.sealed}});
    }
    const std::pair<std::string, std::string> types[] = {
        {"1_V_1", "/session/1v1"}, {"PRIVATE_GROUP", "/session/group"}, {"PUBLIC_GROUP", "/session/group"},
        {"", "/session/group"},    {"1_v_1", "/session/group"},
    };
    for (const auto& [type, path] : types) {
        SCOPED_TRACE(type);
        expectValue(phone.askSession(kSession.subject, type, kSession.userId), kSession.plain);
        const std::string asked = phone.scripted.requests().back();
        EXPECT_EQ(asked.substr(0, asked.find('?')), ScriptedService::kBase + path);
    }
}

TEST(StreamingClient, QueryValuesArePercentEncodedAndTheTimeIsWholeMilliseconds) {
    StreamingPhone phone;
    // Without the output pass the answer comes through unchanged, so a plain text can be scripted
    // and no further vector has to be sealed for these ids.
    phone.storeScriptedConstants({"CREATE_SESSION_PWD_OUTPUT"});
    // The fraction is dropped: rounding 1765584000000.75 would give 1765584000001 and with it
    // another checksum.
    phone.scripted.script("/timestamp", 200, nlohmann::json::parse(R"({"timestamp": 1765584000000.75})"));
    phone.scripted.script("/session/group", 200, {{"sessionId", "plain-session"}});

    std::optional<int64_t> time;
    phone.core().streaming_getTimestampOnServer([&](int64_t t, const std::optional<platform::Error>&) { time = t; });
    phone.world.drain();
    EXPECT_EQ(time, 1765584000000);

    // echo -n "a b&c=d/é_1765584000000_session-in-pass_u+1" | openssl dgst -sha256: checked on the plain values.
    expectValue(phone.askSession("a b&c=d/\xC3\xA9", "PUBLIC_GROUP", "u+1"), "plain-session");
    // Reserved characters go out as encoded bytes: the space as %20 and not +, the + itself as
    // %2B, and é as its two UTF-8 bytes. Encoding the ids before hashing them would change the
    // checksum.
    EXPECT_EQ(phone.scripted.requests().back(),
              std::string(ScriptedService::kBase) +
                  "/session/group?conversationId=a%20b%26c%3Dd%2F%C3%A9&userId=u%2B1&timestamp=1765584000000"
                  "&checksum=1a9e6698a42eaca8bdf115eae5e1067d570ecac79894e10ae0760807862d11c4");
}

// There are no fixed vectors here: the service supplies the time and makes the ids, so the test
// checks their form and lets the service judge the token.
TEST(StreamingClient, TheWorldsServiceMakesSessionsAndTokens) {
    StreamingPhone phone(kServicePasses);
    auto& service = phone.world.world().shared<platform::video::VideoSessionService>();
    const auto addresses = service.addresses();
    ASSERT_TRUE(addresses.ok()) << addresses.error->text();
    phone.storeConstant("STREAMING_GET_TIMESTAMP_URL", addresses.value->timestamp);
    phone.storeConstant("STREAMING_CREATE_SESSION_1V1_URL", addresses.value->session1v1);
    phone.storeConstant("CREATE_SESSION_GROUP_URL", addresses.value->sessionGroup);
    phone.storeConstant("CREATE_TOKEN_URL", addresses.value->token);
    const auto& passes = service.passes();
    // Read back from the service, so the client is given what the service really uses. Each pass
    // is optional, and an unset one ends the test before it is dereferenced.
    for (const auto& [id, pass] : {std::pair{"CREATE_SESSION_PWD_INPUT", passes.sessionInput},
                                   {"CREATE_SESSION_PWD_OUTPUT", passes.sessionOutput},
                                   {"CREATE_TOKEN_PWD_INPUT", passes.tokenInput},
                                   {"CREATE_TOKEN_PWD_OUTPUT", passes.tokenOutput}}) {
        ASSERT_TRUE(pass) << id;
        phone.storeConstant(id, *pass);
    }

    // A set, so two equal ids would collapse into one and fail the size check after the loop.
    std::set<std::string> sessions;
    for (const std::string type : {"1_V_1", "PRIVATE_GROUP"}) {
        const Outcome session = phone.askSession("-Nconv-" + type, type, "uid_alice");
        expectAnsweredOnce(session);
        ASSERT_TRUE(session.value) << type << ": " << (session.error ? session.error->text() : "");
        EXPECT_EQ(session.value->size(), 32u) << *session.value;
        sessions.insert(*session.value);
    }
    EXPECT_EQ(sessions.size(), 2u);

    const std::string sessionId = *sessions.begin();
    const Outcome token = phone.askToken(sessionId, "uid_alice");
    expectAnsweredOnce(token);
    ASSERT_TRUE(token.value) << (token.error ? token.error->text() : "");
    EXPECT_TRUE(service.tokenValid(*token.value, sessionId, "uid_alice"));
    EXPECT_FALSE(phone.log.contains(*token.value));
    for (const auto& [id, pass] : kPasses) EXPECT_FALSE(phone.log.contains(pass)) << id;
}

// The client's call to the service must not open the rest of that host to ordinary fetches. The
// successful call comes first, because an opening left behind by it is what the test looks for.
TEST(StreamingClient, ACallToTheServiceOpensNoOtherPortOfItsHostToTheDevicesLoader) {
    StreamingPhone phone(kServicePasses);
    auto& service = phone.world.world().shared<platform::video::VideoSessionService>();
    const auto addresses = service.addresses();
    ASSERT_TRUE(addresses.ok());
    phone.storeConstant("STREAMING_GET_TIMESTAMP_URL", addresses.value->timestamp);
    std::optional<int64_t> time;
    phone.core().streaming_getTimestampOnServer([&](int64_t t, const std::optional<platform::Error>&) { time = t; });
    phone.world.drain();
    ASSERT_TRUE(time && *time > 0) << "the service call went through";

    // A member writes another port of the service's host as a media address.
    const auto serviceAddress = platform::net::UrlAddress::parse(addresses.value->timestamp);
    ASSERT_TRUE(serviceAddress);
    const std::string media = "http://" + serviceAddress->host + ":" + std::to_string(serviceAddress->port + 1) + "/media/a.jpg";
    std::optional<platform::net::UrlResult> fetched;
    phone.phone.shared<platform::net::UrlLoader>().fetch({.url = media}, [&](platform::net::UrlResult result) { fetched = std::move(result); });
    // The outer optional says whether the completion ran, the inner one whether it got data.
    // Without the outer one, a completion that never came would pass for a refusal.
    std::optional<std::optional<platform::Bytes>> downloaded;
    phone.core().downloadDataFromUrl(media, [&](const std::optional<platform::Bytes>& data) { downloaded = data; });
    phone.world.drain();
    ASSERT_TRUE(fetched && fetched->error);
    // NotAllowed tells a refusal from a failed connection, which a port where nothing listens
    // would give as well.
    EXPECT_EQ(fetched->error->code, static_cast<int64_t>(platform::net::NetError::NotAllowed)) << fetched->error->text();
    ASSERT_TRUE(downloaded);
    EXPECT_FALSE(*downloaded) << "the data layer's download is refused too";
}

TEST(StreamingClient, EachFailureEndsInOneGenericError) {
    struct Case {
        const char* what;
        bool token;                        // a token request, else a session request for "1_V_1"
        std::set<std::string> missing;     // constants not stored
        std::map<std::string, std::pair<int, nlohmann::json>> answers;  // by path, over the working script
        // Shows how far the client got: 0 when an address is missing, 1 when the time answer stops
        // it, 2 when the session or token answer does.
        size_t requests;                   // how many reached the service
    };
    // The 500 answers carry a good body, so the status alone has to fail them; the oversized body
    // holds a good sealed value beside 20,000 characters of filler, so its size has to. A missing
    // session or token address is noticed before the time is asked, hence 0 requests. In the last
    // entry no output pass is stored, so the empty value would come through unchanged if it were
    // not refused.
    const Case cases[] = {
        {"no session address", false, {"STREAMING_CREATE_SESSION_1V1_URL"}, {}, 0},
        {"no token address", true, {"CREATE_TOKEN_URL"}, {}, 0},
        {"no time address", false, {"STREAMING_GET_TIMESTAMP_URL"}, {}, 0},
        {"time answered 500", false, {}, {{"/timestamp", {500, {{"timestamp", kSession.timestamp}}}}}, 1},
        {"time without its number", false, {}, {{"/timestamp", {200, nlohmann::json::object()}}}, 1},
        {"time as text", true, {}, {{"/timestamp", {200, {{"timestamp", "1765584000000"}}}}}, 1},
        {"session answered 500", false, {}, {{"/session/1v1", {500, {{"sessionId", kSession.sealed}}}}}, 2},
        {"session answered 204", false, {}, {{"/session/1v1", {204, ""}}}, 2},
        {"token answered 403", true, {}, {{"/token", {403, ""}}}, 2},
        {"200 without the value", false, {}, {{"/session/1v1", {200, nlohmann::json::object()}}}, 2},
        {"200 with a number", false, {}, {{"/session/1v1", {200, {{"sessionId", 42}}}}}, 2},
        {"200 that is no JSON", false, {}, {{"/session/1v1", {200, "<html>"}}}, 2},
        {"200 over the size cap", false, {}, {{"/session/1v1", {200, {{"sessionId", kSession.sealed}, {"pad", std::string(20'000, 'x')}}}}}, 2},
        {"200 that is not Base64", false, {}, {{"/session/1v1", {200, {{"sessionId", "not Base64!"}}}}}, 2},
        {"200 that does not decrypt", false, {}, {{"/session/1v1", {200, {{"sessionId", kSealedBadPadding}}}}}, 2},
        {"200 that decrypts to no text", false, {}, {{"/session/1v1", {200, {{"sessionId", kSealedNoUtf8}}}}}, 2},
        {"200 with an empty value and no pass", false, {"CREATE_SESSION_PWD_OUTPUT"}, {{"/session/1v1", {200, {{"sessionId", ""}}}}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new phone for each case, so the stored constants and the list of requests start
        // afresh.
        StreamingPhone phone;
        phone.storeScriptedConstants(c.missing);
        phone.scripted.script("/timestamp", 200, {{"timestamp", kSession.timestamp}});
        phone.scripted.script("/session/1v1", 200, {{"sessionId", kSession.sealed}});
        phone.scripted.script("/token", 200, {{"token", kToken.sealed}});
        for (const auto& [path, answer] : c.answers) phone.scripted.script(path, answer.first, answer.second);
        expectGenericError(c.token ? phone.askToken(kSession.subject, kSession.userId)
                                   : phone.askSession(kSession.subject, "1_V_1", kSession.userId));
        EXPECT_EQ(phone.scripted.requests().size(), c.requests);
    }

    SCOPED_TRACE("a check with another input pass, refused by the World's service");
    StreamingPhone phone(kServicePasses);
    const auto addresses = phone.world.world().shared<platform::video::VideoSessionService>().addresses();
    ASSERT_TRUE(addresses.ok());
    phone.storeConstant("STREAMING_GET_TIMESTAMP_URL", addresses.value->timestamp);
    phone.storeConstant("STREAMING_CREATE_SESSION_1V1_URL", addresses.value->session1v1);
    // The wrong input pass gives a checksum the service cannot match. The output pass is the right
    // one, which rules out decryption as the cause of the error.
    phone.storeConstant("CREATE_SESSION_PWD_INPUT", "another-pass");
    phone.storeConstant("CREATE_SESSION_PWD_OUTPUT", "session-out-pass");
    expectGenericError(phone.askSession(kSession.subject, "1_V_1", kSession.userId));
}

}  // namespace
}  // namespace tandivo::test
