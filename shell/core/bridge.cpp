/*
 * Turns text messages from the page into typed Messages and routes calls to the bound methods.
 * parseMessage first needs the text to open with the secret key in a fixed frame, then limits size
 * and nesting, parses the JSON, checks the key again, and sorts the message into a window command,
 * a call, or an error reply. A message it will not answer becomes an empty Message{}.
 * Bridge::create flattens bound objects into one map by "Object.Method" name, and Bridge::call
 * checks the name and argument count before invoking. encodeReply and encodeReplyText write a
 * Reply as a JSON object with error, id and result members.
 */
#include "core/bridge.h"

#include <algorithm>
#include <exception>

namespace shell::core {

namespace {

using nlohmann::json;

// The message must begin with exactly these eight bytes, with no white space, and "key" must be
// its first member.
constexpr std::string_view kKeyOpening = "{\"key\":\"";

// Compares the whole secret whatever the input, so the time taken tells
// nothing about how much of a guess was right.
bool isSecret(std::string_view candidate, std::string_view secret) {
    // An empty secret matches nothing, so no message passes while no secret is set.
    if (secret.empty() || candidate.size() != secret.size()) return false;
    unsigned char difference = 0;
    // OR-ing the XOR of each byte pair leaves a nonzero bit if any byte differs, and every byte is
    // visited either way.
    for (std::size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ secret[i]);
    return difference == 0;
}

// Reads only the top-level "key" and "id" strings of a message, stopping as
// soon as it has both; builds nothing, so size and depth cost no memory. Used
// on messages that are not read in full, to find out whom to answer.
class KeyAndIdReader {
public:
    // The first value found for each name is kept; a repeated member is ignored.
    std::optional<std::string> foundKey, foundId;

    // Each scalar value ends the member it belonged to, and returns false, which stops sax_parse
    // once both strings are found.
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool string(json::string_t& text) {
        // Only a string directly in the top-level object, and right after its "key" or "id" name,
        // is taken; a "key" inside a nested object sits at depth 2 and is skipped.
        if (depth_ == 1 && member_ == Member::Key && !foundKey) foundKey = std::move(text);
        if (depth_ == 1 && member_ == Member::Id && !foundId) foundId = std::move(text);
        return value();
    }
    bool start_object(std::size_t) {
        member_ = Member::Other;
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) {
        member_ = Member::Other;
        // A top-level array takes the depth to 1 and stops the parse at once.
        return ++depth_ > 1;  // a top-level array is no message
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool key(json::string_t& name) {
        member_ = name == "key" ? Member::Key : name == "id" ? Member::Id : Member::Other;
        return true;
    }
    // Stopping on a parse error keeps whatever was found before it, so a message cut short can
    // still yield its key and id.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Member { Other, Key, Id };

    bool value() {
        member_ = Member::Other;
        return !(foundKey && foundId);
    }
    bool end() {
        --depth_;
        return value();
    }

    int depth_ = 0;
    Member member_ = Member::Other;
};

// An Invalid message that carries a reply with a null result and the error text, sent back under
// the caller's id.
Message answer(std::string id, std::string error) {
    Message message;
    message.kind = Message::Kind::Invalid;
    message.reply = Reply{std::move(id), nullptr, Error{std::move(error)}};
    return message;
}

// For a message that cannot be read in full: the error reply when its key and
// id can still be read, else nothing.
Message answerIfReadable(std::string_view text, std::string_view secret, std::string error) {
    KeyAndIdReader reader;
    json::sax_parse(text.begin(), text.end(), &reader);
    // Without a matching key and an id there is no one to answer, so the message is dropped
    // silently.
    if (!reader.foundKey || !isSecret(*reader.foundKey, secret) || !reader.foundId) return Message{};
    return answer(std::move(*reader.foundId), std::move(error));
}

const std::string* stringMember(const json& object, const char* name) {
    auto it = object.find(name);
    // Null when the member is missing or is not a string.
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

const json* numberMember(const json& object, const char* name) {
    auto it = object.find(name);
    // Any JSON number qualifies, integer or float.
    return it != object.end() && it->is_number() ? &*it : nullptr;
}

// Window commands carry no callback id, so whatever is wrong with one is dropped.
Message readWindowCommand(const json& object) {
    const std::string* command = stringMember(object, "command");
    if (!command) return Message{};
    // Value-initialised, so x, y and edge are zero unless the command sets them.
    WindowCommand window{};
    if (*command == "toggleMaximise") {
        window.kind = WindowCommand::Kind::ToggleMaximise;
    } else if (*command == "quit") {
        window.kind = WindowCommand::Kind::Quit;
    } else if (*command == "move" || *command == "resize") {
        const json* x = numberMember(object, "x");
        const json* y = numberMember(object, "y");
        if (!x || !y) return Message{};
        // get<double> reads integer and float members alike.
        window.x = x->get<double>();
        window.y = y->get<double>();
        // Set to Move first and raised to Resize only once a valid edge is found; a resize with a
        // missing or unknown edge is dropped.
        window.kind = WindowCommand::Kind::Move;
        if (*command == "resize") {
            const std::string* name = stringMember(object, "edge");
            std::optional<Edge> edge = name ? edgeNamed(*name) : std::nullopt;
            if (!edge) return Message{};
            window.kind = WindowCommand::Kind::Resize;
            window.edge = *edge;
        }
    } else {
        return Message{};
    }
    Message message;
    message.kind = Message::Kind::Window;
    message.window = std::move(window);
    return message;
}

std::string countText(std::size_t count) {
    // Gives "1 argument" but "0 arguments" and "2 arguments".
    return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

}  // namespace

// The opening frame, then the secret, then its closing quote: 8 + 32 + 1 = 41 bytes for a 32-byte
// secret.
std::size_t keyedPrefixLength(std::string_view secret) { return kKeyOpening.size() + secret.size() + 1; }

bool beginsWithKey(std::string_view text, std::string_view secret) {
    const std::size_t length = keyedPrefixLength(secret);
    if (text.size() < length) return false;
    // The opening and the closing quote are no secret; the key between them is
    // compared whatever they hold.
    const bool framed = text.starts_with(kKeyOpening) && text[length - 1] == '"';
    // The key is compared as raw bytes, before any JSON unescaping.
    const bool keyed = isSecret(text.substr(kKeyOpening.size(), secret.size()), secret);
    return framed && keyed;
}

Message parseMessage(std::string_view text, std::string_view secret) {
    // Text without the key costs no parsing at all, however long it is.
    if (!beginsWithKey(text, secret)) return Message{};
    if (text.size() > kMaxMessageBytes)
        return answerIfReadable(text.substr(0, kMaxMessageBytes), secret, "message too large");

    // Containers below the depth limit are left out as they are read, so a
    // deep message never exists in memory.
    bool tooDeep = false;
    // A container that opens at depth kMaxMessageDepth or deeper is discarded as it is read, and
    // tooDeep records that something was cut away.
    json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (!opens || depth < kMaxMessageDepth) return true;
        tooDeep = true;
        return false;
    };
    // With allow_exceptions false, bad JSON returns a discarded value instead of throwing.
    json object = json::parse(text.begin(), text.end(), limitDepth, /*allow_exceptions=*/false);
    if (object.is_discarded()) return answerIfReadable(text, secret, "message is not valid JSON");
    if (!object.is_object()) return Message{};

    const std::string* key = stringMember(object, "key");
    // The key is checked again on the parsed value, whatever the raw prefix held.
    if (!key || !isSecret(*key, secret)) return Message{};

    const std::string* id = stringMember(object, "id");
    // Checked before the type, so a too-deep window command is dropped, and a too-deep call is
    // answered only when it has an id.
    if (tooDeep) return id ? answer(*id, "message nested too deeply") : Message{};
    const std::string* type = stringMember(object, "type");
    // Window commands are read before the id test, since they carry none.
    if (type && *type == "window") return readWindowCommand(object);
    if (!id) return Message{};
    // A missing type and an unknown type get the same answer.
    if (!type || *type != "call") return answer(*id, "unknown message type");
    auto name = object.find("name");
    if (name == object.end() || !name->is_string()) return answer(*id, "call has no method name");
    auto args = object.find("args");
    if (args == object.end() || !args->is_array()) return answer(*id, "call arguments are not an array");

    Message message;
    message.kind = Message::Kind::Call;
    // name and args are moved out of the local object, which is not used again.
    message.call = CallMessage{std::move(name->get_ref<std::string&>()), std::move(*args), *id};
    return message;
}

Bridge::Bridge(std::unordered_map<std::string, BoundMethod> methods) : methods_(std::move(methods)) {}

std::optional<Bridge> Bridge::create(std::vector<BoundObject> objects, Error& error) {
    std::unordered_map<std::string, BoundMethod> methods;
    for (auto& object : objects) {
        if (object.name.empty()) {
            error = Error{"bound object has no name"};
            return std::nullopt;
        }
        for (auto& method : object.methods) {
            std::string qualified = object.name + "." + method.name;
            // The first character must be an ASCII capital; an empty name fails here too.
            if (method.name.empty() || method.name[0] < 'A' || method.name[0] > 'Z') {
                error = Error{"bound method " + qualified + " does not begin with a capital letter"};
                return std::nullopt;
            }
            // Duplicates are checked across all objects. The first problem fails the whole create,
            // and no partial Bridge is returned.
            if (methods.count(qualified)) {
                error = Error{"bound method " + qualified + " is bound twice"};
                return std::nullopt;
            }
            methods.emplace(std::move(qualified), std::move(method));
        }
    }
    return Bridge(std::move(methods));
}

Reply Bridge::call(const CallMessage& message) const {
    // The reply always carries the caller's id, whatever goes wrong below.
    Reply reply{message.id, nullptr, std::nullopt};
    try {
        auto found = methods_.find(message.name);
        if (found == methods_.end()) {
            reply.error = Error{"unknown method " + message.name};
            return reply;
        }
        const auto& [name, method] = *found;
        std::size_t given = message.args.is_array() ? message.args.size() : 0;
        // A non-array counts as 0 given. A mismatch reads, for example, "App.Resize: expected 2
        // arguments, got 1".
        if (!message.args.is_array() || given != method.arity) {
            reply.error = Error{name + ": expected " + countText(method.arity) + ", got " + std::to_string(given)};
            return reply;
        }
        // The qualified name is passed so the method's own argument errors can name it.
        CallOutcome outcome = method.invoke(message.args, name);
        reply.result = std::move(outcome.result);
        reply.error = std::move(outcome.error);
    } catch (const std::exception& e) {
        reply.result = nullptr;
        reply.error = Error{message.name + ": " + e.what()};
    } catch (...) {
        reply.result = nullptr;
        reply.error = Error{message.name + ": failed"};
    }
    return reply;
}

std::vector<std::string> Bridge::methodNames() const {
    std::vector<std::string> names;
    names.reserve(methods_.size());
    for (const auto& entry : methods_) names.push_back(entry.first);
    // Sorted, so the order does not depend on how the hash map iterates.
    std::sort(names.begin(), names.end());
    return names;
}

json encodeReply(const Reply& reply) {
    // An empty error is written as JSON null.
    return json{{"error", reply.error ? json(reply.error->text) : json(nullptr)},
                {"id", reply.id},
                {"result", reply.result}};
}

std::string encodeReplyText(const Reply& reply) {
    // The replace handler writes invalid UTF-8 in strings as U+FFFD instead of throwing.
    auto dump = [](const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); };
    // The members are written in the same error, id, result order that encodeReply's object prints
    // in.
    std::string text = "{\"error\":";
    text += reply.error ? dump(json(reply.error->text)) : "null";
    text += ",\"id\":";
    text += dump(json(reply.id));
    text += ",\"result\":";
    text += dump(reply.result);
    text += '}';
    return text;
}

}  // namespace shell::core
