// The video session service over HTTP on 127.0.0.1, asked through a Device's service loader exactly as the
// application's client asks it: time, session ids for one-to-one and group conversations, tokens, the
// checks that refuse a request, and the sealing of the answers.
#include "platform/video/video_session_service.h"
#include "tests/support/json.h"

#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/net/net_errors.h"
#include "platform/net/service_loader.h"
#include "platform/video/video_session_cipher.h"
#include "tests/platform/video/video_session_test_client.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using platform::video::requestChecksum;
using platform::video::VideoSessionAddresses;
using platform::video::VideoSessionService;

// Asks the service for sessions and tokens over real HTTP requests and checks both the replies and
// the service's own view of the tokens. An Ask holds the values of a request; VideoSessionPeer
// turns it into a query with a checksum, fetches it through the Device's loader and returns an
// Answer. valueOf then opens the sealed value, for which it needs the checksum that very request
// carried. Requests must be stamped with World time, since the service compares the timestamp with
// its window, so an Ask is best made just before it is sent.
constexpr int64_t kWindowMs = 5 * 60 * 1000;
const std::string kSessionIn = "session-in-pass";
const std::string kSessionOut = "session-out-pass";
const std::string kTokenIn = "token-in-pass";
const std::string kTokenOut = "token-out-pass";

// Built from the constants above, which are initialised first because they are defined first in
// this file; the order has to stay. Settings are text, so the window goes in as "300000".
const std::map<std::string, std::string> kAllPasses = {
    {"video.session_pwd_input", kSessionIn}, {"video.session_pwd_output", kSessionOut},
    {"video.token_pwd_input", kTokenIn},     {"video.token_pwd_output", kTokenOut},
    {"video.timestamp_window_ms", std::to_string(kWindowMs)},
};

// One session or token request as the client builds it, with the knobs the refusal cases turn.
struct Ask {
    // Takes part in the checksum whichever of the two it is; the parameter name it is sent under
    // is chosen by the caller of ask.
    std::string subject = "-Nconv0001";  // conversation id, or session id for a token
    std::string userId = "uid_alice";
    int64_t timestamp = 0;               // World time unless a case changes it
    std::string pass;                    // the input pass mixed into the checksum
    // Replaces only what is sent: the checksum is still made over the numeric timestamp.
    std::optional<std::string> timestampText;  // sent instead of the number
    std::optional<std::string> checksum;       // sent instead of the right one
    // Compared with the parameter names, so the empty default leaves nothing out.
    std::string omitted;                       // a parameter left out
};

// What came back: the HTTP status (0 when no answer came) and the JSON body of a 200.
struct Answer {
    int status = 0;
    // Stays null unless a response body was received, so look at status before reading it.
    nlohmann::json body;
    // Kept because the sealing depends on it: the IV is taken from the SHA-256 of the checksum, so
    // an answer opens only with the checksum of its own request.
    std::string checksum;  // the checksum the request carried
};

// A World running the service, and one Device asking it.
class VideoSessionPeer {
public:
    explicit VideoSessionPeer(std::map<std::string, std::string> settings) : testWorld(std::move(settings)) {
        const auto found = service.addresses();
        // An EXPECT is used because GoogleTest's ASSERT macros return from the function and cannot
        // be used in a constructor. If it fails, addresses stays empty and the requests that
        // follow fail too.
        EXPECT_TRUE(found.ok()) << found.error->text();
        if (found.ok()) addresses = *found.value;
    }

    // The fetch is started on the Device's main queue while the test thread waits for the callback
    // to fill the result. A refusal is a normal outcome here: its status is returned and the test
    // is not failed for it.
    Answer get(const std::string& url, std::string checksum = "") {
        // Shared with the callback, which may still run after the wait has timed out and this
        // function has returned.
        auto result = std::make_shared<std::optional<platform::net::UrlResult>>();
        device.runAsMain([&] {
            loader.fetch({.url = url, .maxBytes = 4096}, [result](platform::net::UrlResult r) { *result = std::move(r); });
        });
        EXPECT_TRUE(testWorld.waitFor([&] { return result->has_value(); })) << url;
        Answer answer{.checksum = std::move(checksum)};
        // After a timeout the status stays 0, which matches none of the statuses the tests expect.
        if (!result->has_value()) return answer;
        const platform::net::UrlResult& r = **result;
        if (r.ok()) {
            answer.status = r.response->status;
            // With exceptions turned off, text that is not JSON gives a discarded value instead of
            // a throw, and valueOf then reports it as not being an object.
            answer.body = nlohmann::json::parse(platform::textOf(r.body), nullptr, false);
        } else if (r.error->code == static_cast<int>(platform::net::NetError::HttpStatus)) {
            // The loader hands over refusals such as 400 and 403 as errors, with the number under
            // "status" in userInfo.
            answer.status = r.error->userInfo->value("status", 0);
        } else {
            // Anything else, such as a connection that fails, is not an answer from the service,
            // so it fails the test here.
            ADD_FAILURE() << r.error->text();
        }
        return answer;
    }

    // The request the client sends: address?<subjectName>=..&userId=..&timestamp=..&checksum=.., values
    // percent-encoded.
    Answer ask(const std::string& address, const std::string& subjectName, const Ask& ask) {
        const std::string timestamp = ask.timestampText.value_or(std::to_string(ask.timestamp));
        // Made over the plain values, before any percent-encoding, and from the Ask as it stands
        // now. A case that changes the user id or time therefore still gets a matching checksum
        // unless it sets one itself.
        const std::string checksum = ask.checksum.value_or(requestChecksum(ask.subject, ask.timestamp, ask.pass, ask.userId));
        std::string query;
        for (const auto& [name, value] : {std::pair{subjectName, ask.subject}, std::pair{std::string("userId"), ask.userId},
                                          std::pair{std::string("timestamp"), timestamp},
                                          std::pair{std::string("checksum"), checksum}}) {
            // The left-out value has still gone into the checksum, so what the service lacks is
            // the parameter alone.
            if (name == ask.omitted) continue;
            query += (query.empty() ? "" : "&") + name + "=" + percentEncoded(value);
        }
        return get(address + "?" + query, checksum);
    }

    // Fields not named here keep their defaults. The time is read at each call, so an Ask made
    // before the clock is advanced carries the older time.
    Ask sessionAsk() { return {.timestamp = testWorld.world().nowMs(), .pass = kSessionIn}; }
    Ask tokenAsk(const std::string& sessionId) {
        // The subject is now the session id, and the pass is the token's own, not the one for
        // sessions.
        return {.subject = sessionId, .timestamp = testWorld.world().nowMs(), .pass = kTokenIn};
    }

    // Declared first so that it is built before the World and destroyed after it, which also
    // catches lines logged while the World starts or goes.
    platform::LogCapture log;  // the refusals' lines, kept off the test output
    // Must stay above the three references below, which are initialised from it in order of
    // declaration.
    TestWorld testWorld;
    platform::Device& device = testWorld.device("phone");
    platform::net::ServiceLoader& loader = device.shared<platform::net::ServiceLoader>();
    VideoSessionService& service = testWorld.world().shared<VideoSessionService>();
    VideoSessionAddresses addresses;
};

// The value under key of a 200 answer, opened with outputPass (or taken as it is without one).
std::string valueOf(const Answer& answer, const std::string& key, const std::optional<std::string>& outputPass) {
    // These checks record a failure but do not stop, so the same conditions are tested again below
    // before the value is read, and a bad answer yields "". The size check makes sure the body
    // holds nothing besides the key.
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.is_object() && answer.body.size() == 1 && answer.body.contains(key) && answer.body[key].is_string())
        << answer.body.dump();
    if (answer.status != 200 || !answer.body.contains(key) || !answer.body[key].is_string()) return "";
    const std::string sent = answer.body[key];
    if (!outputPass) return sent;
    const auto opened = openAnswer(sent, *outputPass, answer.checksum);
    EXPECT_TRUE(opened.has_value()) << "the answer does not open with the output pass";
    return opened.value_or("");
}

bool isLowerHex(const std::string& text, size_t length) {
    // find_first_not_of gives npos when every character is in the set. Session ids are checked for
    // 32 characters and tokens for 64, and capitals do not pass.
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// GoogleTest makes a new fixture for each test, so every test starts with its own World, service
// and log.
class VideoSessionServiceTest : public ::testing::Test {
protected:
    VideoSessionPeer peer{kAllPasses};
};

TEST_F(VideoSessionServiceTest, TellsWorldTimeAsAWholeNumber) {
    // The steps add up: the first request is made at the starting time and the second 1234 ms
    // later.
    for (int64_t step : {0, 1234}) {
        peer.testWorld.advance(step);
        const Answer answer = peer.get(peer.addresses.timestamp);
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body["timestamp"].is_number_integer()) << answer.body.dump();
        // The exact match needs a World clock that stands still between the answer and this
        // reading.
        EXPECT_EQ(answer.body["timestamp"], peer.testWorld.world().nowMs());
    }
}

TEST_F(VideoSessionServiceTest, OneToOneAndGroupAddressesEachMakeANewSession) {
    // rfind with position 0 is a prefix test; the port after the colon is left open.
    EXPECT_EQ(peer.addresses.session1v1.rfind("http://127.0.0.1:", 0), 0u) << peer.addresses.session1v1;
    EXPECT_NE(peer.addresses.session1v1, peer.addresses.sessionGroup);
    std::set<std::string> sessions;
    // The group address is asked twice with the same conversation id, to show that a conversation
    // does not get its earlier session back. A repeated id would leave two entries in the set, not
    // three.
    for (const std::string& address : {peer.addresses.session1v1, peer.addresses.sessionGroup, peer.addresses.sessionGroup}) {
        SCOPED_TRACE(address);
        const std::string sessionId = valueOf(peer.ask(address, "conversationId", peer.sessionAsk()), "sessionId", kSessionOut);
        EXPECT_TRUE(isLowerHex(sessionId, 32)) << sessionId;
        sessions.insert(sessionId);
    }
    EXPECT_EQ(sessions.size(), 3u) << "every request gets a session of its own";
}

TEST_F(VideoSessionServiceTest, ATokenIsBoundToItsSessionAndUserForItsLifetime) {
    const std::string sessionId =
        valueOf(peer.ask(peer.addresses.session1v1, "conversationId", peer.sessionAsk()), "sessionId", kSessionOut);
    const std::string token = valueOf(peer.ask(peer.addresses.token, "sessionId", peer.tokenAsk(sessionId)), "token", kTokenOut);
    EXPECT_TRUE(isLowerHex(token, 64)) << token;
    // The same token is tried with one thing changed at a time: first the user, then the session.
    EXPECT_TRUE(peer.service.tokenValid(token, sessionId, "uid_alice"));
    EXPECT_FALSE(peer.service.tokenValid(token, sessionId, "uid_bob"));
    EXPECT_FALSE(peer.service.tokenValid(token, "another-session", "uid_alice"));
    // The sealed text the client received is not the token.
    const Answer sealed = peer.ask(peer.addresses.token, "sessionId", peer.tokenAsk(sessionId));
    EXPECT_FALSE(peer.service.tokenValid(sealed.body.value("token", ""), sessionId, "uid_alice"));

    // The settings of this fixture name no token lifetime, so the default of 86,400,000 ms
    // applies. The token is refused at exactly that age.
    peer.testWorld.advance(24 * 60 * 60 * 1000);  // the default lifetime
    EXPECT_FALSE(peer.service.tokenValid(token, sessionId, "uid_alice"));
}

TEST_F(VideoSessionServiceTest, RefusesWhatTheChecksOrTheWindowDoNotPass) {
    // The edge cases are counted from this one reading, so the clock must not move during the
    // loop. With a window of 300,000 ms, now - 300000 still passes and now - 300001 does not, and
    // likewise ahead of now.
    const int64_t now = peer.testWorld.world().nowMs();
    struct Case {
        const char* what;
        // Gets an Ask that would be accepted and spoils one thing in it, so the status can be put
        // down to that change.
        std::function<void(Ask&)> change;
        int status;
    };
    // A request that is incomplete or cannot be read gets 400; one that reads well but fails the
    // checksum or the window gets 403. The time 0 case needs a World clock more than five minutes
    // past 0. The 64-bit extremes are there for the arithmetic: for a now of 0 or more, now minus
    // the lowest value does not fit in 64 bits.
    const Case cases[] = {
        {"as the client sends it", [](Ask&) {}, 200},
        {"at the window's far edge", [&](Ask& a) { a.timestamp = now - kWindowMs; }, 200},
        {"at the window's near edge", [&](Ask& a) { a.timestamp = now + kWindowMs; }, 200},
        {"checksum of another user", [](Ask& a) { a.checksum = requestChecksum(a.subject, a.timestamp, a.pass, "uid_bob"); }, 403},
        {"checksum without the configured input pass", [](Ask& a) { a.pass = ""; }, 403},
        {"checksum with the token's input pass", [](Ask& a) { a.pass = kTokenIn; }, 403},
        {"checksum in capitals",
         [](Ask& a) {
             std::string upper = requestChecksum(a.subject, a.timestamp, a.pass, a.userId);
             // toupper is defined only for EOF and values an unsigned char can hold, hence the
             // casts. The digits stay as they are, so only the case of the letters differs from
             // the right checksum.
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             a.checksum = upper;
         },
         403},
        {"stale by a millisecond", [&](Ask& a) { a.timestamp = now - kWindowMs - 1; }, 403},
        {"ahead by a millisecond too many", [&](Ask& a) { a.timestamp = now + kWindowMs + 1; }, 403},
        {"time 0 of a failed time request", [](Ask& a) { a.timestamp = 0; }, 403},
        {"the lowest 64-bit time", [](Ask& a) { a.timestamp = std::numeric_limits<int64_t>::min(); }, 403},
        {"the highest 64-bit time", [](Ask& a) { a.timestamp = std::numeric_limits<int64_t>::max(); }, 403},
        {"timestamp with a fraction", [&](Ask& a) { a.timestampText = std::to_string(now) + ".5"; }, 400},
        {"timestamp not a number", [](Ask& a) { a.timestampText = "soon"; }, 400},
        {"timestamp beyond 64 bits", [](Ask& a) { a.timestampText = "99999999999999999999"; }, 400},
        {"no conversation id", [](Ask& a) { a.omitted = "conversationId"; }, 400},
        {"no user id", [](Ask& a) { a.omitted = "userId"; }, 400},
        {"no timestamp", [](Ask& a) { a.omitted = "timestamp"; }, 400},
        {"no checksum", [](Ask& a) { a.omitted = "checksum"; }, 400},
        {"empty user id", [](Ask& a) { a.userId = ""; }, 400},
        {"user id of 513 bytes", [](Ask& a) { a.userId = std::string(513, 'u'); }, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ask ask = peer.sessionAsk();
        c.change(ask);
        const Answer answer = peer.ask(peer.addresses.sessionGroup, "conversationId", ask);
        EXPECT_EQ(answer.status, c.status);
        // A refusal carries no value to open, so only the accepted requests go on to valueOf.
        if (c.status == 200) {
            EXPECT_TRUE(isLowerHex(valueOf(answer, "sessionId", kSessionOut), 32));
        }
    }
}

TEST_F(VideoSessionServiceTest, TokenRequestsAreCheckedWithTheTokenPass) {
    struct Case {
        const char* what;
        std::string pass;
        std::string omitted;
        int status;
    };
    const Case cases[] = {
        {"token pass", kTokenIn, "", 200},
        {"session pass", kSessionIn, "", 403},
        {"no pass", "", "", 403},
        {"no session id", kTokenIn, "sessionId", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This id was not handed out by the service in this test, yet the first case expects 200:
        // a token request is judged by its parameters and checksum, not by whether the session is
        // known.
        Ask ask = peer.tokenAsk("4f1c2b9e8d7a60135a2e9c7b1d3f5e08");
        ask.pass = c.pass;
        ask.omitted = c.omitted;
        EXPECT_EQ(peer.ask(peer.addresses.token, "sessionId", ask).status, c.status);
    }
}

TEST_F(VideoSessionServiceTest, PercentEncodedValuesAreCheckedAndBoundDecoded) {
    // Holds characters that would break an unencoded query: & and = would split it, while + and %
    // could be decoded into something else. The é adds bytes outside ASCII.
    const std::string sessionId = "session 1/é&x=+%";
    const std::string userId = "uid+bob=1&2";
    Ask ask = peer.tokenAsk(sessionId);
    ask.userId = userId;
    const std::string token = valueOf(peer.ask(peer.addresses.token, "sessionId", ask), "token", kTokenOut);
    // The token is looked up with the plain texts, so this passes only if the service decoded the
    // parameters before binding the token to them.
    EXPECT_TRUE(peer.service.tokenValid(token, sessionId, userId));

    // A checksum made over the encoded texts is not the one the client makes.
    ask.checksum = requestChecksum(percentEncoded(sessionId), ask.timestamp, kTokenIn, percentEncoded(userId));
    // Time, pass and parameters are those of the request accepted above, so the 403 comes from the
    // checksum alone.
    EXPECT_EQ(peer.ask(peer.addresses.token, "sessionId", ask).status, 403);
}

TEST_F(VideoSessionServiceTest, LogsNoPassChecksumOrToken) {
    const Answer session = peer.ask(peer.addresses.session1v1, "conversationId", peer.sessionAsk());
    const std::string sessionId = valueOf(session, "sessionId", kSessionOut);
    const Answer tokenAnswer = peer.ask(peer.addresses.token, "sessionId", peer.tokenAsk(sessionId));
    const std::string token = valueOf(tokenAnswer, "token", kTokenOut);
    Ask wrong = peer.tokenAsk(sessionId);
    // A session pass on a token request brings about a refusal, the one kind of line this test
    // expects in the log.
    wrong.pass = kSessionIn;
    const Answer refused = peer.ask(peer.addresses.token, "sessionId", wrong);
    EXPECT_EQ(refused.status, 403);
    // Also shows that the capture works; with an empty log the checks below would pass without
    // proving anything.
    EXPECT_TRUE(peer.log.contains("refused a token request")) << "the refusal is logged, without its values";

    // Covers the checksums as sent, that of the refused request included, and the session id and
    // token in their opened form.
    for (const std::string& secret : {kSessionIn, kSessionOut, kTokenIn, kTokenOut, session.checksum, tokenAnswer.checksum,
                                      refused.checksum, sessionId, token}) {
        EXPECT_FALSE(peer.log.contains(secret)) << secret;
    }
}

TEST(VideoSessionServiceSettings, WithoutOutputPassesTheValuesGoPlain) {
    // Shows both ways of having no output pass: the session's is set to an empty text and the
    // token's is not set at all. The window is left unset as well, so the service's default
    // applies.
    VideoSessionPeer peer({{"video.session_pwd_input", kSessionIn}, {"video.token_pwd_input", kTokenIn},
                           {"video.session_pwd_output", ""}});
    EXPECT_EQ(peer.service.passes().sessionInput, kSessionIn);
    EXPECT_EQ(peer.service.passes().tokenInput, kTokenIn);
    EXPECT_EQ(peer.service.passes().sessionOutput, std::nullopt) << "an empty setting is no pass";
    EXPECT_EQ(peer.service.passes().tokenOutput, std::nullopt);

    const std::string sessionId =
        valueOf(peer.ask(peer.addresses.sessionGroup, "conversationId", peer.sessionAsk()), "sessionId", std::nullopt);
    EXPECT_TRUE(isLowerHex(sessionId, 32)) << sessionId;
    // With std::nullopt valueOf returns the text as it came, so the next check proves that the
    // answer held the token itself.
    const std::string token = valueOf(peer.ask(peer.addresses.token, "sessionId", peer.tokenAsk(sessionId)), "token", std::nullopt);
    EXPECT_TRUE(peer.service.tokenValid(token, sessionId, "uid_alice"));
}

TEST(VideoSessionServiceSettings, ReportsThePassesItUses) {
    VideoSessionPeer peer(kAllPasses);
    const auto& passes = peer.service.passes();
    // The four passes all differ, so a setting read into the wrong field would show up here.
    EXPECT_EQ(passes.sessionInput, kSessionIn);
    EXPECT_EQ(passes.sessionOutput, kSessionOut);
    EXPECT_EQ(passes.tokenInput, kTokenIn);
    EXPECT_EQ(passes.tokenOutput, kTokenOut);
}

}  // namespace
}  // namespace tandivo::test
