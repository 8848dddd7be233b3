/*
 * Checks how shell::method wraps a member function of a live object so it can be called with a
 * JSON array of arguments. Each argument must decode to a signed 32-bit integer before the method
 * runs, with null counting as zero, and the return value becomes the JSON result or the error.
 * Recorder is the bound object: Save logs every pair it gets and returns whatever error the test
 * stored in answer, so a test can tell whether a call reached it. A table drives the decoding
 * rules through both argument positions, and further tests cover result encoding by return type
 * and the name and arity that bindObject keeps.
 */
#include "shell/bind.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

struct Recorder {
    std::vector<std::pair<std::int32_t, std::int32_t>> saved;
    // Returned by every Save call; left default it counts as success, and ResultEncoding sets it
    // to an Error to see that error passed through.
    shell::MaybeError answer;

    shell::MaybeError Save(std::int32_t width, std::int32_t height) {
        saved.emplace_back(width, height);
        return answer;
    }
    std::string Name() const { return "recorder"; }
    std::map<std::string, std::int32_t> Size() { return {{"width", 800}, {"height", 600}}; }
    // Logs the (-1, -1) pair so a call to a void method can still be counted in saved.
    void Touch() { saved.emplace_back(-1, -1); }
};

// One row of the decoding table: decoded is set when the argument must be accepted as that value,
// and refusal is only read when decoded is empty.
struct DecodeCase {
    const char* argument;  // JSON text
    std::optional<std::int32_t> decoded;
    const char* refusal;   // the failure part of the error text
};

// Names each case in test listings by its JSON text.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.argument; }

class ArgumentDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(ArgumentDecoding, AcceptsSigned32BitIntegersAndNullOnly) {
    const DecodeCase& c = GetParam();
    Recorder recorder;
    shell::BoundMethod save = shell::method("Save", recorder, &Recorder::Save);

    // Each case runs as both the first and the second argument, with 7 in the other slot, so the
    // 1-based position in the error text and the order in which arguments reach the parameters are
    // both checked.
    for (std::size_t position : {1u, 2u}) {
        json args = position == 1 ? json::array({json::parse(c.argument), 7})
                                  : json::array({7, json::parse(c.argument)});
        // Cleared on each round so a call logged in the first position cannot satisfy the check
        // for the second.
        recorder.saved.clear();
        shell::CallOutcome outcome = save.invoke(args, "main.App.Save");
        if (c.decoded) {
            EXPECT_FALSE(outcome.error) << outcome.error->text;
            // For "800" in position 2 the method must have seen exactly (7, 800), once.
            auto expected = position == 1 ? std::pair{*c.decoded, 7} : std::pair{7, *c.decoded};
            EXPECT_EQ(recorder.saved, (std::vector{expected}));
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->text,
                      "main.App.Save: argument " + std::to_string(position) + ": " + c.refusal);
            // A refused argument stops the call before the method runs, and the result stays null.
            EXPECT_TRUE(recorder.saved.empty()) << "a refused argument reached the method";
            EXPECT_TRUE(outcome.result.is_null());
        }
    }
}

// Boundaries: INT32_MIN and INT32_MAX pass, while one past either fails. A number written with a
// fraction or an exponent fails even when it is whole, and the error shows it as a float, so "8e2"
// is reported as 800.0. Also, "-0" counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentDecoding,
    testing::Values(
        DecodeCase{"null", 0, nullptr},
        DecodeCase{"0", 0, nullptr},
        DecodeCase{"-0", 0, nullptr},
        DecodeCase{"800", 800, nullptr},
        DecodeCase{"-2147483648", INT32_MIN, nullptr},
        DecodeCase{"2147483647", INT32_MAX, nullptr},
        DecodeCase{"2147483648", std::nullopt, "expected a 32-bit integer, got 2147483648"},
        DecodeCase{"-2147483649", std::nullopt, "expected a 32-bit integer, got -2147483649"},
        DecodeCase{"18446744073709551615", std::nullopt, "expected a 32-bit integer, got 18446744073709551615"},
        DecodeCase{"800.5", std::nullopt, "expected a 32-bit integer, got 800.5"},
        DecodeCase{"800.0", std::nullopt, "expected a 32-bit integer, got 800.0"},
        DecodeCase{"8e2", std::nullopt, "expected a 32-bit integer, got 800.0"},
        DecodeCase{"\"800\"", std::nullopt, "expected a 32-bit integer, got string \"800\""},
        DecodeCase{"true", std::nullopt, "expected a 32-bit integer, got true"},
        DecodeCase{"false", std::nullopt, "expected a 32-bit integer, got false"},
        DecodeCase{"[]", std::nullopt, "expected a 32-bit integer, got an array"},
        DecodeCase{"[800]", std::nullopt, "expected a 32-bit integer, got an array"},
        DecodeCase{"{}", std::nullopt, "expected a 32-bit integer, got an object"},
        // Long strings are cut, on a character boundary ("é" is two bytes).
        DecodeCase{"\"0123456789012345678901234567890é-and-much-more\"", std::nullopt,
                   "expected a 32-bit integer, got string \"0123456789012345678901234567890\"..."}));

// Both arguments are bad, but only the first is reported; the refusal of true never shows.
TEST(ArgumentDecoding, StopsAtTheFirstRefusedArgument) {
    Recorder recorder;
    auto outcome = shell::method("Save", recorder, &Recorder::Save).invoke(json::parse(R"(["a", true])"), "o.Save");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "o.Save: argument 1: expected a 32-bit integer, got string \"a\"");
}

// A string return becomes a JSON string and a map becomes an object, dumped with its keys sorted.
// A void return or a successful MaybeError gives a null result.
TEST(ResultEncoding, FollowsTheReturnType) {
    Recorder recorder;
    auto none = json::array();

    auto text = shell::method("Name", recorder, &Recorder::Name).invoke(none, "o.Name");
    EXPECT_EQ(text.result, "recorder");
    EXPECT_FALSE(text.error);

    auto size = shell::method("Size", recorder, &Recorder::Size).invoke(none, "o.Size");
    EXPECT_EQ(size.result.dump(), R"({"height":600,"width":800})");

    auto touched = shell::method("Touch", recorder, &Recorder::Touch).invoke(none, "o.Touch");
    EXPECT_TRUE(touched.result.is_null());
    EXPECT_FALSE(touched.error);
    // Touch did run: its pair is the one entry in saved.
    EXPECT_EQ(recorder.saved.size(), 1u);

    auto save = shell::method("Save", recorder, &Recorder::Save);
    auto saved = save.invoke(json::array({800, 600}), "o.Save");
    EXPECT_TRUE(saved.result.is_null());
    EXPECT_FALSE(saved.error);

    // An Error returned by the method comes back with its text as is, without the qualified-name
    // prefix that a decoding refusal gets.
    recorder.answer = shell::Error{"width/height too small (min 320x240)"};
    auto refused = save.invoke(json::array({1, 1}), "o.Save");
    EXPECT_TRUE(refused.result.is_null());
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->text, "width/height too small (min 320x240)");
}

// Arity comes from the member function's parameter list (two for Save, none for Name), and methods
// keep the order they were given in.
TEST(Binding, RecordsNameAndArity) {
    Recorder recorder;
    shell::BoundObject object = shell::bindObject(
        "main.App", {shell::method("Save", recorder, &Recorder::Save), shell::method("Name", recorder, &Recorder::Name)});
    EXPECT_EQ(object.name, "main.App");
    ASSERT_EQ(object.methods.size(), 2u);
    EXPECT_EQ(object.methods[0].name, "Save");
    EXPECT_EQ(object.methods[0].arity, 2u);
    EXPECT_EQ(object.methods[1].name, "Name");
    EXPECT_EQ(object.methods[1].arity, 0u);
}

}  // namespace
