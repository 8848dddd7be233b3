// The bridge's portable half: reading the messages that the page-side script
// posts, calling bound methods, and encoding replies. No GTK here.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/edge.h"
#include "shell/bind.h"
#include "shell/error.h"

namespace shell::core {

// A call of a bound method, as the page sent it.
struct CallMessage {
    std::string name;    // qualified, e.g. "main.App.GetUrl"
    nlohmann::json args; // a JSON array, at most kMaxMessageDepth deep
    std::string id;      // the callback id the reply carries back
};

// A window command from the page-side script.
struct WindowCommand {
    enum class Kind { ToggleMaximise, Quit, Move, Resize };
    Kind kind;
    Edge edge{};         // Resize only
    double x = 0, y = 0; // Move/Resize: the press position, CSS pixels in the viewport
};

// The answer to one call.
struct Reply {
    std::string id;
    nlohmann::json result;  // null when the call failed or returned nothing
    MaybeError error;
};

// What a posted message turned out to be.
struct Message {
    enum class Kind {
        Call,     // `call` is set
        Window,   // `window` is set
        Invalid,  // answer with `reply` (it carries the error and a readable callback id)
        Drop,     // wrong key, unreadable, or no callback id: say nothing
    };
    Kind kind = Kind::Drop;
    std::optional<CallMessage> call;
    std::optional<WindowCommand> window;
    std::optional<Reply> reply;
};

// Largest message read in full. A longer one is answered "message too large"
// when its key and callback id stand within its first kMaxMessageBytes bytes,
// and dropped otherwise.
inline constexpr std::size_t kMaxMessageBytes = 1 << 20;

// Deepest nesting of arrays and objects accepted, the message object itself
// counting as 1. Deeper messages are answered "message nested too deeply", so
// no deep value ever leaves parseMessage (copying one would recurse).
inline constexpr int kMaxMessageDepth = 16;

// How every message the channel script writes begins: {"key":"<secret>"
// (JSON.stringify puts the key, the first member, first and adds no spaces).
// Length of that beginning for `secret`; it tells nothing about the secret
// beyond its length, which is fixed.
std::size_t keyedPrefixLength(std::string_view secret);

// True when `text` begins with that prefix. Compares every byte of the prefix
// whatever the text, so the time taken tells nothing about how much of a
// guess was right. An empty secret matches nothing.
bool beginsWithKey(std::string_view text, std::string_view secret);

// Reads one posted message. Never throws. Text that does not begin with the
// key (beginsWithKey) is dropped before any of it is parsed; so is a message
// whose "key" member is not `secret`.
Message parseMessage(std::string_view text, std::string_view secret);

// The bound methods, by qualified name. Immutable after construction and safe
// to call from several threads at once.
class Bridge {
public:
    // Fails when an object name is empty, a qualified name is repeated, or a
    // method name does not begin with an ASCII capital letter.
    static std::optional<Bridge> create(std::vector<BoundObject> objects, Error& error);

    // Never throws: an unknown method, a wrong argument count, a refused
    // argument and an exception from the method all become an error reply.
    Reply call(const CallMessage& message) const;

    // Qualified names of every bound method, sorted.
    std::vector<std::string> methodNames() const;

private:
    explicit Bridge(std::unordered_map<std::string, BoundMethod> methods);

    std::unordered_map<std::string, BoundMethod> methods_;  // by qualified name
};

// The reply as the JSON object that goes back to the page:
// {"error":"text","id":"7","result":...} ("error" null on success).
nlohmann::json encodeReply(const Reply& reply);

// The same object as JSON text, written without copying the result. Never
// throws: bytes that are not UTF-8 in the result or the error text are
// replaced with U+FFFD.
std::string encodeReplyText(const Reply& reply);

}  // namespace shell::core
