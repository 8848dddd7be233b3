// Binding host objects to the page. C++ has no reflection, so each exposed
// method is listed by name; its argument decoding and result encoding follow
// from its C++ signature.
//
//   shell::bindObject("main.App", {
//       shell::method("GetUrl", app, &App::GetUrl),
//       shell::method("SaveWindowSettings", app, &App::SaveWindowSettings),
//   });
//
// The page calls a method by its qualified name, "main.App.GetUrl".
//
// Parameters: std::int32_t only. Results: void (null), shell::MaybeError (null,
// or the error text for the page), or any value nlohmann::json can hold
// (std::string, std::map<std::string, std::int32_t> with its keys in sorted
// order, ...). The bound object must outlive the shell's run, and its methods
// must be safe to call from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/error.h"

namespace shell {

// What a call produced: a JSON result, or an error text for the page.
struct CallOutcome {
    nlohmann::json result;  // null when there is none
    MaybeError error;
};

struct BoundMethod {
    std::string name;   // bare name, e.g. "GetUrl"; must begin with a capital
    std::size_t arity;  // the exact number of arguments it takes
    // Decodes args (a JSON array of `arity` members, already counted) and calls.
    // May throw whatever the method throws.
    std::function<CallOutcome(const nlohmann::json& args, const std::string& qualifiedName)> invoke;
};

struct BoundObject {
    std::string name;  // e.g. "main.App"
    std::vector<BoundMethod> methods;
};

BoundObject bindObject(std::string name, std::vector<BoundMethod> methods);

namespace detail {

// Decodes one argument, or sets `error` to a text naming the method, the
// argument (1-based) and the failure.
bool decodeArgument(const nlohmann::json& value, std::int32_t& out, const std::string& method,
                    std::size_t position, std::string& error);

template <class R>
CallOutcome encodeResult(R&& value) {
    return CallOutcome{nlohmann::json(std::forward<R>(value)), std::nullopt};
}

inline CallOutcome encodeResult(MaybeError&& value) {
    return CallOutcome{nullptr, std::move(value)};
}

template <class R, class Fn, class... A, std::size_t... I>
CallOutcome invokeDecoded(const Fn& fn, const nlohmann::json& args, const std::string& qualifiedName,
                          std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> decoded;
    std::string error;
    bool ok = (decodeArgument(args[I], std::get<I>(decoded), qualifiedName, I + 1, error) && ...);
    if (!ok) return CallOutcome{nullptr, Error{std::move(error)}};
    if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(decoded)...);
        return CallOutcome{nullptr, std::nullopt};
    } else {
        return encodeResult(fn(std::get<I>(decoded)...));
    }
}

template <class R, class... A, class Call>
BoundMethod makeMethod(std::string name, Call call) {
    static_assert((std::is_same_v<std::decay_t<A>, std::int32_t> && ...),
                  "bound methods take std::int32_t parameters only");
    return BoundMethod{std::move(name), sizeof...(A),
                       [call](const nlohmann::json& args, const std::string& qualifiedName) {
                           return invokeDecoded<R, Call, A...>(call, args, qualifiedName,
                                                               std::index_sequence_for<A...>{});
                       }};
}

}  // namespace detail

template <class T, class R, class... A>
BoundMethod method(std::string name, T& object, R (T::*fn)(A...)) {
    auto call = [&object, fn](std::decay_t<A>... a) -> R { return (object.*fn)(a...); };
    return detail::makeMethod<R, A...>(std::move(name), call);
}

template <class T, class R, class... A>
BoundMethod method(std::string name, const T& object, R (T::*fn)(A...) const) {
    auto call = [&object, fn](std::decay_t<A>... a) -> R { return (object.*fn)(a...); };
    return detail::makeMethod<R, A...>(std::move(name), call);
}

}  // namespace shell
