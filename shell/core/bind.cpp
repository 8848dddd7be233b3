#include "shell/bind.h"

#include <limits>

namespace shell {

BoundObject bindObject(std::string name, std::vector<BoundMethod> methods) {
    return BoundObject{std::move(name), std::move(methods)};
}

namespace detail {

namespace {

// A short picture of a refused value for the error text.
std::string describe(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::string: {
            constexpr std::size_t kShown = 32;
            const auto& text = value.get_ref<const std::string&>();
            if (text.size() <= kShown) return "string " + value.dump();
            std::size_t cut = kShown;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            return "string " + nlohmann::json(text.substr(0, cut)).dump() + "...";
        }
        case Type::boolean: return value.get<bool>() ? "true" : "false";
        case Type::array: return "an array";
        case Type::object: return "an object";
        default: return value.dump();  // numbers
    }
}

}  // namespace

bool decodeArgument(const nlohmann::json& value, std::int32_t& out, const std::string& method,
                    std::size_t position, std::string& error) {
    using Limits = std::numeric_limits<std::int32_t>;
    if (value.is_null()) {
        out = 0;
        return true;
    }
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(Limits::max())) {
            out = static_cast<std::int32_t>(n);
            return true;
        }
    } else if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n >= Limits::min() && n <= Limits::max()) {
            out = static_cast<std::int32_t>(n);
            return true;
        }
    }
    // Floats are refused even when their value is whole: the page's JSON.stringify
    // writes whole numbers without a fraction, so "800.0" or "8e2" was written
    // by hand and is not the integer the method expects.
    error = method + ": argument " + std::to_string(position) + ": expected a 32-bit integer, got " +
            describe(value);
    return false;
}

}  // namespace detail
}  // namespace shell
