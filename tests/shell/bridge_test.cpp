/*
 * Tests the bridge between a page and bound native methods. parseMessage sorts posted text into a
 * call, a window command, an invalid message that must be answered, or one to drop. Bridge::call
 * dispatches a call by its qualified name, and encodeReply and encodeReplyText turn the outcome
 * into reply JSON. Host supplies methods of several signature shapes, which makeBridge binds under
 * two object names. A message is only looked at when it opens with the exact keyed prefix holding
 * the secret, and only answered when a string id can be read; size and nesting limits are checked
 * alongside those rules.
 */
#include "core/bridge.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using shell::core::Bridge;
using shell::core::CallMessage;
using shell::core::Message;
using shell::core::WindowCommand;

// Passed as the secret to parseMessage and beginsWithKey; tests build keys from it and from
// altered copies of it.
constexpr std::string_view kSecret = "c2BeuzG4CIhtnZ2kz8JgyRBjlME";

// Starts at 1024x700 so a test can tell whether SaveWindowSettings ran. Throws and ThrowsOddly
// check how a standard exception and a thrown int are reported.
struct Host {
    std::int32_t width = 1024, height = 700;
    std::string GetUrl() const { return "https://example.org/"; }
    std::map<std::string, std::int32_t> GetWindowSettings() { return {{"width", width}, {"height", height}}; }
    shell::MaybeError SaveWindowSettings(std::int32_t w, std::int32_t h) {
        width = w;
        height = h;
        return std::nullopt;
    }
    std::int32_t Twice(std::int32_t n) { return 2 * n; }
    void Throws() { throw std::runtime_error("disk on fire"); }
    void ThrowsOddly() { throw 42; }
};

// gtest's ASSERT macros cannot be used in a function that returns a value, so a failed create is
// recorded with its error text and the process aborts, since no test can go on without a bridge.
Bridge makeBridge(Host& host) {
    shell::Error error;
    auto bridge = Bridge::create(
        {shell::bindObject("main.App",
                           {shell::method("GetUrl", host, &Host::GetUrl),
                            shell::method("GetWindowSettings", host, &Host::GetWindowSettings),
                            shell::method("SaveWindowSettings", host, &Host::SaveWindowSettings),
                            shell::method("Twice", host, &Host::Twice), shell::method("Throws", host, &Host::Throws),
                            shell::method("ThrowsOddly", host, &Host::ThrowsOddly)}),
         shell::bindObject("other.Thing", {shell::method("GetUrl", host, &Host::GetUrl)})},
        error);
    if (!bridge) {
        ADD_FAILURE() << error.text;
        std::abort();
    }
    return std::move(*bridge);
}

std::string errorOf(const shell::core::Reply& reply) { return reply.error ? reply.error->text : "<none>"; }

// A method name must begin with an ASCII capital letter. Lower case, an empty name, an underscore
// and a name opening with a multi-byte UTF-8 character all fail, as does an empty object name.
// Duplicates are judged on the joined qualified name, so object "main" with "App.GetUrl" collides
// with "main.App" with "GetUrl".
TEST(BridgeCreate, RefusesBadNames) {
    Host host;
    struct Case {
        std::vector<shell::BoundObject> objects;
        std::string error;
    };
    std::vector<Case> cases{
        {{shell::bindObject("main.App", {shell::method("getUrl", host, &Host::GetUrl)})},
         "bound method main.App.getUrl does not begin with a capital letter"},
        {{shell::bindObject("main.App", {shell::method("", host, &Host::GetUrl)})},
         "bound method main.App. does not begin with a capital letter"},
        {{shell::bindObject("main.App", {shell::method("\xc3\x89t", host, &Host::GetUrl)})},
         "bound method main.App.\xc3\x89t does not begin with a capital letter"},
        {{shell::bindObject("main.App", {shell::method("_Url", host, &Host::GetUrl)})},
         "bound method main.App._Url does not begin with a capital letter"},
        {{shell::bindObject("", {shell::method("GetUrl", host, &Host::GetUrl)})}, "bound object has no name"},
        {{shell::bindObject("main.App",
                            {shell::method("GetUrl", host, &Host::GetUrl), shell::method("GetUrl", host, &Host::GetUrl)})},
         "bound method main.App.GetUrl is bound twice"},
        {{shell::bindObject("main.App", {shell::method("GetUrl", host, &Host::GetUrl)}),
          shell::bindObject("main.App", {shell::method("GetUrl", host, &Host::GetUrl)})},
         "bound method main.App.GetUrl is bound twice"},
        // Two spellings of one qualified name.
        {{shell::bindObject("main", {shell::method("App.GetUrl", host, &Host::GetUrl)}),
          shell::bindObject("main.App", {shell::method("GetUrl", host, &Host::GetUrl)})},
         "bound method main.App.GetUrl is bound twice"},
    };
    // Each case gives create its own objects and expects it to fail with this exact text.
    for (auto& c : cases) {
        shell::Error error;
        EXPECT_FALSE(Bridge::create(std::move(c.objects), error));
        EXPECT_EQ(error.text, c.error);
    }
}

// Names come back as object.method in byte order across both objects, not in binding order: Twice
// was bound before Throws but sorts after ThrowsOddly.
TEST(BridgeCreate, ListsQualifiedNamesSorted) {
    Host host;
    Bridge bridge = makeBridge(host);
    EXPECT_EQ(bridge.methodNames(),
              (std::vector<std::string>{"main.App.GetUrl", "main.App.GetWindowSettings", "main.App.SaveWindowSettings",
                                        "main.App.Throws", "main.App.ThrowsOddly", "main.App.Twice",
                                        "other.Thing.GetUrl"}));
}

// Every call gets a reply carrying the id it was sent with, whether it succeeded or was refused.
// Lookup needs the full qualified name and is case-sensitive. Arity is checked before any argument
// is decoded, and an object given as args counts as zero arguments. A std::exception becomes the
// qualified name plus its message, while the thrown int becomes "failed".
TEST(BridgeCall, AnswersEveryCallWithItsId) {
    Host host;
    Bridge bridge = makeBridge(host);
    struct Case {
        std::string name;
        json args;
        json result;
        std::string error;
    };
    std::vector<Case> cases{
        {"main.App.GetUrl", json::array(), "https://example.org/", "<none>"},
        {"other.Thing.GetUrl", json::array(), "https://example.org/", "<none>"},
        {"main.App.Twice", json::array({21}), 42, "<none>"},
        {"main.App.Nope", json::array(), nullptr, "unknown method main.App.Nope"},
        {"main.App", json::array(), nullptr, "unknown method main.App"},
        {"main.app.geturl", json::array(), nullptr, "unknown method main.app.geturl"},
        {"main.App.GetUrl", json::array({1}), nullptr, "main.App.GetUrl: expected 0 arguments, got 1"},
        {"main.App.Twice", json::array(), nullptr, "main.App.Twice: expected 1 argument, got 0"},
        {"main.App.SaveWindowSettings", json::array({800}), nullptr,
         "main.App.SaveWindowSettings: expected 2 arguments, got 1"},
        {"main.App.SaveWindowSettings", json::array({800, 600, 1}), nullptr,
         "main.App.SaveWindowSettings: expected 2 arguments, got 3"},
        {"main.App.SaveWindowSettings", json::array({"800", 600}), nullptr,
         "main.App.SaveWindowSettings: argument 1: expected a 32-bit integer, got string \"800\""},
        {"main.App.SaveWindowSettings", json::object(), nullptr,
         "main.App.SaveWindowSettings: expected 2 arguments, got 0"},
        {"main.App.Throws", json::array(), nullptr, "main.App.Throws: disk on fire"},
        {"main.App.ThrowsOddly", json::array(), nullptr, "main.App.ThrowsOddly: failed"},
    };
    // Each call gets a distinct id, so a reply paired with the wrong call would show up.
    int id = 0;
    for (const auto& c : cases) {
        std::string callId = std::to_string(++id);
        auto reply = bridge.call(CallMessage{c.name, c.args, callId});
        EXPECT_EQ(reply.id, callId);
        EXPECT_EQ(reply.result, c.result) << c.name;
        EXPECT_EQ(errorOf(reply), c.error) << c.name;
    }
    // Every SaveWindowSettings call in the table was refused, so the starting width must remain.
    EXPECT_EQ(host.width, 1024) << "a refused call reached the method";
}

// Goes from posted text through parseMessage, call and encodeReplyText. The reply text has sorted
// keys and an explicit null error. A null argument decodes to zero, which is why height becomes 0.
// The members after the key may come in any order; the third message puts id last.
TEST(BridgeCall, RunsAPostedMessageToTheReplyText) {
    Host host;
    Bridge bridge = makeBridge(host);
    auto run = [&](const std::string& posted) {
        Message message = shell::core::parseMessage(posted, kSecret);
        EXPECT_EQ(message.kind, Message::Kind::Call);
        return shell::core::encodeReplyText(bridge.call(*message.call));
    };
    std::string key(kSecret);
    EXPECT_EQ(run(R"({"key":")" + key + R"(","id":"7","type":"call","name":"main.App.GetWindowSettings","args":[]})"),
              R"({"error":null,"id":"7","result":{"height":700,"width":1024}})");
    EXPECT_EQ(run(R"({"key":")" + key + R"(","id":"8","type":"call","name":"main.App.SaveWindowSettings","args":[800,null]})"),
              R"({"error":null,"id":"8","result":null})");
    EXPECT_EQ(host.width, 800);
    EXPECT_EQ(host.height, 0);
    EXPECT_EQ(run(R"({"key":")" + key + R"(","type":"call","name":"main.App.SaveWindowSettings","args":[1.5,2],"id":"9"})"),
              R"({"error":"main.App.SaveWindowSettings: argument 1: expected a 32-bit integer, got 1.5","id":"9","result":null})");
}

// The text form must parse back to the same object that encodeReply gives. Bytes that are not
// valid UTF-8, in the result or in the error, are each replaced by the Unicode replacement
// character rather than making the encoding fail.
TEST(EncodeReply, TextMatchesTheObjectAndSurvivesBadUtf8) {
    shell::core::Reply good{"a\"b", json{{"x", {1, 2}}}, std::nullopt};
    EXPECT_EQ(json::parse(shell::core::encodeReplyText(good)), shell::core::encodeReply(good));
    EXPECT_EQ(shell::core::encodeReply(good).dump(), R"({"error":null,"id":"a\"b","result":{"x":[1,2]}})");

    shell::core::Reply failed{"1", nullptr, shell::Error{"no"}};
    EXPECT_EQ(shell::core::encodeReplyText(failed), R"({"error":"no","id":"1","result":null})");

    // An address from the command line need not be UTF-8.
    shell::core::Reply bad{"2", std::string("http://x/\xff"), shell::Error{"bad \xfe"}};
    EXPECT_EQ(shell::core::encodeReplyText(bad),
              "{\"error\":\"bad \xef\xbf\xbd\",\"id\":\"2\",\"result\":\"http://x/\xef\xbf\xbd\"}");
}

// parseMessage ----------------------------------------------------------------

std::string withKey(const std::string& rest) { return "{\"key\":\"" + std::string(kSecret) + "\"," + rest + "}"; }

// id and error are only checked for Invalid, the one kind that carries a reply.
struct Expect {
    Message::Kind kind;
    std::string id = {};     // Invalid
    std::string error = {};  // Invalid
};

// Checks that exactly the member matching the kind is set: call for Call, window for Window, reply
// for Invalid and none for Drop. An Invalid reply must have a null result. Long texts are cut to
// 120 bytes in failure output.
void expectMessage(const std::string& text, const Expect& expected, std::string_view secret = kSecret) {
    Message message = shell::core::parseMessage(text, secret);
    std::string shown = text.size() > 120 ? text.substr(0, 120) + "..." : text;
    ASSERT_EQ(message.kind, expected.kind) << shown;
    EXPECT_EQ(bool(message.call), expected.kind == Message::Kind::Call) << shown;
    EXPECT_EQ(bool(message.window), expected.kind == Message::Kind::Window) << shown;
    EXPECT_EQ(bool(message.reply), expected.kind == Message::Kind::Invalid) << shown;
    if (message.reply) {
        EXPECT_EQ(message.reply->id, expected.id) << shown;
        EXPECT_EQ(errorOf(*message.reply), expected.error) << shown;
        EXPECT_TRUE(message.reply->result.is_null());
    }
}

// A message is dropped unanswered unless it carries a string key equal to the secret byte for byte
// and a string id. Texts that are not JSON objects, or not JSON at all, are dropped too.
TEST(ParseMessage, DropsWhatHasNoRightKeyOrNoId) {
    const Expect drop{Message::Kind::Drop};
    std::string call = R"("type":"call","name":"main.App.GetUrl","args":[],"id":"1")";
    for (const std::string& text : {
             "{" + call + "}",                                                   // no key
             "{\"key\":\"wrong\"," + call + "}",                                 // wrong key
             "{\"key\":\"" + std::string(kSecret.substr(1)) + "\"," + call + "}",  // part of it
             "{\"key\":\"" + std::string(kSecret) + "x\"," + call + "}",         // longer
             "{\"key\":42," + call + "}",                                        // not a string
             "{\"key\":[\"" + std::string(kSecret) + "\"]," + call + "}",
             withKey(R"("type":"call","name":"main.App.GetUrl","args":[])"),     // no id
             withKey(R"("type":"call","name":"main.App.GetUrl","args":[],"id":7)"),
             withKey(R"("type":"call","name":"main.App.GetUrl","args":[],"id":null)"),
             withKey(R"("name":"main.App.GetUrl")"),
             std::string(""), std::string("hello"), std::string("{"), std::string("null"), std::string("[1]"),
             std::string("\"text\""), std::string("42"),
             std::string("[\"") + std::string(kSecret) + "\"]",
         })
        expectMessage(text, drop);
    // The key is checked before anything else is answered.
    expectMessage("{\"key\":\"wrong\",\"id\":\"1\"}", drop);
    // With a wrong key the broken args are never reached; reading them would have produced an
    // Invalid reply for id 1.
    expectMessage("{\"key\":\"wrong\",\"id\":\"1\",\"args\":[,]}", drop);
    // Right key, but not where the channel script puts it: never parsed.
    expectMessage("{\"id\":\"1\",\"key\":\"" + std::string(kSecret) + "\",\"args\":[,]}", drop);
    // One space after the opening brace is enough to drop it, because the key is matched on exact
    // bytes, not on parsed JSON.
    expectMessage("{ \"key\":\"" + std::string(kSecret) + "\"," + call + "}", drop);
    // Twice the size limit, with the right key placed second: this is dropped, not answered as too
    // large, because the keyed opening is missing.
    std::string unkeyedHuge = "{\"id\":\"1\",\"key\":\"" + std::string(kSecret) + "\",\"a\":\"";
    unkeyedHuge.resize(2 * shell::core::kMaxMessageBytes, 'a');
    expectMessage(unkeyedHuge, drop);
    // An empty secret accepts nothing, not even an empty key.
    expectMessage("{\"key\":\"\"," + call + "}", drop, "");
}

// keyedPrefixLength is the length of the opening {"key":" followed by the secret and its closing
// quote. Nothing after that opening is examined, so the opening alone also matches.
TEST(BeginsWithKey, OnlyTheExactOpeningTheChannelWrites) {
    const std::string key(kSecret);
    const std::string opening = "{\"key\":\"" + key + "\"";
    ASSERT_EQ(shell::core::keyedPrefixLength(kSecret), opening.size());
    EXPECT_TRUE(shell::core::beginsWithKey(opening + ",\"id\":\"1\"}", kSecret));
    EXPECT_TRUE(shell::core::beginsWithKey(opening + "}", kSecret));
    EXPECT_TRUE(shell::core::beginsWithKey(opening, kSecret));

    // Any one byte of the opening wrong, wherever it is, and every shorter text.
    for (std::size_t i = 0; i < opening.size(); ++i) {
        std::string guess = opening + "}";
        // Swapping in 'x', or 'y' where the byte already is 'x', guarantees the byte at position i
        // really changes.
        guess[i] = guess[i] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(shell::core::beginsWithKey(guess, kSecret)) << guess;
        // Every proper prefix of the opening is refused, the empty text included.
        EXPECT_FALSE(shell::core::beginsWithKey(opening.substr(0, i), kSecret)) << i;
    }
    // Texts that match the opening in JSON meaning but not in bytes are refused: extra spaces,
    // reordered members, an escaped character, an array.
    for (const std::string& text : {
             "{ \"key\":\"" + key + "\"}",                          // a space JSON.stringify never writes
             "{\"key\": \"" + key + "\"}",
             "{\"id\":\"1\",\"key\":\"" + key + "\"}",               // key not first
             "{\"key\":\"" + key + "x\"}",                          // longer key
             "{\"key\":\"\\u0063" + key.substr(1) + "\"}",           // same string, escaped
             "[\"key\",\"" + key + "\"]",
         })
        EXPECT_FALSE(shell::core::beginsWithKey(text, kSecret)) << text;
    EXPECT_FALSE(shell::core::beginsWithKey("{\"key\":\"\"}", ""));  // an empty secret matches nothing
}

// Once the key matches and a string id is found, each problem is answered as Invalid with that id.
// These cover a missing or non-string name, args missing or not an array, a type other than the
// exact string "call", and invalid JSON anywhere after the id.
TEST(ParseMessage, AnswersMalformedCallsWhoseIdIsReadable) {
    auto invalid = [](const char* error) { return Expect{Message::Kind::Invalid, "5", error}; };
    expectMessage(withKey(R"("id":"5","type":"call","args":[])"), invalid("call has no method name"));
    expectMessage(withKey(R"("id":"5","type":"call","name":3,"args":[])"), invalid("call has no method name"));
    expectMessage(withKey(R"("id":"5","type":"call","name":"main.App.GetUrl")"),
                  invalid("call arguments are not an array"));
    expectMessage(withKey(R"("id":"5","type":"call","name":"main.App.GetUrl","args":{})"),
                  invalid("call arguments are not an array"));
    expectMessage(withKey(R"("id":"5","type":"call","name":"main.App.GetUrl","args":"[]")"),
                  invalid("call arguments are not an array"));
    expectMessage(withKey(R"("id":"5","name":"main.App.GetUrl","args":[])"), invalid("unknown message type"));
    expectMessage(withKey(R"("id":"5","type":"cal","name":"main.App.GetUrl","args":[])"),
                  invalid("unknown message type"));
    expectMessage(withKey(R"("id":"5","type":1,"name":"main.App.GetUrl","args":[])"),
                  invalid("unknown message type"));
    // Broken JSON after the id: the id could still be read.
    expectMessage(withKey(R"("id":"5","type":"call","args":[1,,2])"), invalid("message is not valid JSON"));
    // An unpaired surrogate escape counts as invalid JSON, not as a bad name.
    expectMessage(withKey(R"("id":"5","type":"call","name":"\ud800","args":[])"), invalid("message is not valid JSON"));
    expectMessage(withKey(R"("id":"5","type":"call","name":"main.App.GetUrl","args":[])") + "}",
                  invalid("message is not valid JSON"));
    // Here the id comes last, yet it is still read even though a stray byte after the closing
    // brace makes the text invalid.
    expectMessage(withKey(R"("type":"call","name":"main.App.GetUrl","args":[],"id":"5")") + "x",
                  invalid("message is not valid JSON"));
}

// Args may hold any JSON, nested arrays and objects included, and are kept as given; an empty
// string is still a valid id.
TEST(ParseMessage, ReadsAWellFormedCall) {
    Message message = shell::core::parseMessage(
        withKey(R"("type":"call","name":"main.App.SaveWindowSettings","args":[800,[1,{"a":null}]],"id":"")"),
        kSecret);
    ASSERT_EQ(message.kind, Message::Kind::Call);
    EXPECT_EQ(message.call->name, "main.App.SaveWindowSettings");
    EXPECT_EQ(message.call->args, json::parse(R"([800,[1,{"a":null}]])"));
    EXPECT_EQ(message.call->id, "");
}

// Window commands need no id. quit and toggleMaximise ignore extra members, move needs numeric x
// and y and keeps fractions, and resize also needs one of eight edge names, spelled exactly.
TEST(ParseMessage, ReadsWindowCommands) {
    using shell::core::Edge;
    struct Case {
        std::string body;
        WindowCommand::Kind kind;
        Edge edge;  // Resize only
        double x, y;
    };
    std::vector<Case> cases{
        {R"("type":"window","command":"toggleMaximise")", WindowCommand::Kind::ToggleMaximise, {}, 0, 0},
        {R"("type":"window","command":"quit","x":5)", WindowCommand::Kind::Quit, {}, 0, 0},
        {R"("type":"window","command":"move","x":120,"y":14)", WindowCommand::Kind::Move, {}, 120, 14},
        {R"("type":"window","command":"move","x":-1.5,"y":2.25)", WindowCommand::Kind::Move, {}, -1.5, 2.25},
        {R"("type":"window","command":"resize","edge":"top-left","x":2,"y":3)", WindowCommand::Kind::Resize,
         Edge::TopLeft, 2, 3},
    };
    const std::pair<const char*, Edge> edges[] = {
        {"top", Edge::Top},          {"bottom", Edge::Bottom},          {"left", Edge::Left},
        {"right", Edge::Right},      {"top-left", Edge::TopLeft},       {"top-right", Edge::TopRight},
        {"bottom-left", Edge::BottomLeft}, {"bottom-right", Edge::BottomRight},
    };
    // Adds one resize case per edge name, with edge placed last to show that member order does not
    // matter.
    for (const auto& [name, edge] : edges)
        cases.push_back({std::string(R"("type":"window","command":"resize","x":1,"y":0,"edge":")") + name + "\"",
                         WindowCommand::Kind::Resize, edge, 1, 0});
    for (const auto& c : cases) {
        Message message = shell::core::parseMessage(withKey(c.body), kSecret);
        ASSERT_EQ(message.kind, Message::Kind::Window) << c.body;
        EXPECT_EQ(message.window->kind, c.kind) << c.body;
        // edge only matters for Resize, so it is left unchecked for the other kinds.
        if (c.kind == WindowCommand::Kind::Resize) {
            EXPECT_EQ(message.window->edge, c.edge) << c.body;
        }
        EXPECT_EQ(message.window->x, c.x) << c.body;
        EXPECT_EQ(message.window->y, c.y) << c.body;
    }

    // No callback id to answer: whatever is wrong is dropped.
    for (const char* body : {
             R"("type":"window")",
             R"("type":"window","command":"minimise")",
             R"("type":"window","command":"ToggleMaximise")",
             R"("type":"window","command":"move","x":1)",
             R"("type":"window","command":"move","x":"1","y":2)",
             R"("type":"window","command":"move","x":null,"y":2)",
             R"("type":"window","command":"resize","x":1,"y":2)",
             R"("type":"window","command":"resize","edge":"middle","x":1,"y":2)",
             R"("type":"window","command":"resize","edge":"TOP","x":1,"y":2)",
             R"("type":"window","command":"resize","edge":"left-top","x":1,"y":2)",
             R"("type":"window","command":"resize","edge":"top","y":2)",
         })
        expectMessage(withKey(body), Expect{Message::Kind::Drop});
    // A well-formed window command without the key is dropped like any unkeyed message.
    expectMessage("{\"type\":\"window\",\"command\":\"quit\"}", Expect{Message::Kind::Drop});
}

// Oversize texts are answered with "message too large" only when the keyed opening comes first and
// the id follows it. Otherwise they are dropped, even when an id appears later or only inside
// args.
TEST(ParseMessage, AnswersOversizeMessagesOnlyWhenKeyAndIdComeFirst) {
    const std::size_t max = shell::core::kMaxMessageBytes;
    // Builds a text of exactly size bytes by filling the gap between head and tail with a quoted
    // run of a's. The result is valid JSON when head and tail fit around it, and size must be at
    // least head plus tail plus 2.
    auto padded = [&](const std::string& head, std::size_t size, const std::string& tail) {
        std::string filler(size - head.size() - tail.size(), 'a');  // a JSON string
        filler.front() = filler.back() = '"';
        return head + filler + tail;
    };
    std::string key(kSecret);
    std::string head = "{\"key\":\"" + key + "\",\"id\":\"4\",\"type\":\"call\",\"name\":\"main.App.GetUrl\",\"args\":[";

    // At the limit the message is read in full.
    Message atLimit = shell::core::parseMessage(padded(head, max, "]}"), kSecret);
    ASSERT_EQ(atLimit.kind, Message::Kind::Call);
    // The filler's two quotes and the two bytes of tail are not part of the string. So with a head
    // of H bytes and a limit of M, the string holds M - H - 4 a's.
    EXPECT_EQ(atLimit.call->args[0].get_ref<const std::string&>().size(), max - head.size() - 4);

    // One byte over the limit is already too large.
    expectMessage(padded(head, max + 1, "]}"), Expect{Message::Kind::Invalid, "4", "message too large"});
    expectMessage(padded(head, 8 * max, "]}"), Expect{Message::Kind::Invalid, "4", "message too large"});
    // Not even valid JSON, but what could be read says whom to answer.
    expectMessage(padded(head, max + 1, ""), Expect{Message::Kind::Invalid, "4", "message too large"});

    std::string late = "{\"key\":\"" + key + "\",\"type\":\"call\",\"name\":\"main.App.GetUrl\",\"args\":[";
    // The id comes after the oversize part, too late to be read, so the message is dropped.
    expectMessage(padded(late, max + 100, "],\"id\":\"4\"}"), Expect{Message::Kind::Drop});
    std::string wrongKey = "{\"key\":\"nope\",\"id\":\"4\",\"args\":[";
    // A wrong key drops the message even though an id follows it at once.
    expectMessage(padded(wrongKey, max + 1, "]}"), Expect{Message::Kind::Drop});
    // The id must be a member of the message itself, not of something inside it.
    std::string nested = "{\"key\":\"" + key + "\",\"args\":[{\"id\":\"4\"},";
    // The only id sits inside args, so there is no top-level id to answer.
    expectMessage(padded(nested, max + 1, "]}"), Expect{Message::Kind::Drop});
    // A run of brackets or braces over the limit has no keyed opening, so it is dropped.
    expectMessage(std::string(max + 1, '['), Expect{Message::Kind::Drop});
    expectMessage(std::string(max + 1, '{'), Expect{Message::Kind::Drop});
}

// Depth counts the message object as level 1 and args as level 2, so args may hold limit - 1
// levels of nesting, and one more level is answered as too deep. Input 100000 levels deep, in
// arrays or objects, must also be handled without failing.
TEST(ParseMessage, SurvivesDeepNesting) {
    const int limit = shell::core::kMaxMessageDepth;
    auto nestedArrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto nestedObjects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\":";
        return text + "0" + std::string(depth, '}');
    };
    std::string call = R"("type":"call","name":"main.App.GetUrl","id":"6","args":)";

    // The message object is level 1 and args level 2.
    Message deepest = shell::core::parseMessage(withKey(call + nestedArrays(limit - 1)), kSecret);
    ASSERT_EQ(deepest.kind, Message::Kind::Call);
    EXPECT_EQ(deepest.call->args.dump(), nestedArrays(limit - 1));
    CallMessage copy = *deepest.call;  // a value within the limit can be copied safely
    EXPECT_EQ(copy.args, deepest.call->args);

    const Expect tooDeep{Message::Kind::Invalid, "6", "message nested too deeply"};
    // One level past what was accepted above is refused with id 6.
    expectMessage(withKey(call + nestedArrays(limit)), tooDeep);
    expectMessage(withKey(call + nestedArrays(100000)), tooDeep);
    expectMessage(withKey(call + "[" + nestedObjects(100000) + "]"), tooDeep);
    // The id after the deep part is still read.
    expectMessage(withKey(R"("type":"call","name":"main.App.GetUrl","args":)" + nestedArrays(100000) + R"(,"id":"6")"),
                  tooDeep);
    // A window command has no id to answer, so even too-deep nesting is dropped.
    expectMessage(withKey(R"("type":"window","command":"quit","x":)" + nestedArrays(100000)),
                  Expect{Message::Kind::Drop});
    // Deep input with no keyed opening is dropped, whether closed or not.
    expectMessage(nestedArrays(100000), Expect{Message::Kind::Drop});
    expectMessage(nestedObjects(100000), Expect{Message::Kind::Drop});
    expectMessage(std::string(100000, '['), Expect{Message::Kind::Drop});
    // Brackets that are never closed, with the id before them, are answered as invalid JSON rather
    // than as too deep.
    expectMessage(withKey(R"("id":"6","args":)" + std::string(100000, '[')),
                  Expect{Message::Kind::Invalid, "6", "message is not valid JSON"});
}

}  // namespace
