/*
 * Tests App's start-up, its checking and saving of window sizes, and its behaviour when calls
 * overlap, with every window operation recorded by window_double rather than done on a real
 * window. Each AppTest case starts from an App holding 1024x700 whose settings file sits in its
 * own temporary folder and begins with a marker line, so a test can tell whether any save rewrote
 * the file. The concurrency tests pair each width with the height heightFor derives from it, so a
 * torn pair shows up in a reader's polls or in a recorded setSize. After the threads are joined
 * they check that App's stored size, the last recorded setSize and the file all hold the same
 * save.
 */
#include "app.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/bridge.h"
#include "settings.h"
#include "test_files.h"
#include "window_double.h"

namespace fs = std::filesystem;
using window_double::Call;
using Sizes = std::map<std::string, std::int32_t>;

// Reads ctx while holding app.stateMutex, the lock SetUp also takes for Width and Height, so that
// a read from a test thread does not race a startup running on another thread.
shell::Context* handleOf(App& app) {
    support::MutexLock state(app.stateMutex);
    return app.ctx;
}

// NewApp reads its settings file beside the running test executable. The file is deleted first, so
// the first NewApp must create it with the 1024x700 defaults. Only argv[1] becomes the URL, and it
// is kept unchanged, spaces and capitals included. An empty first argument gives an empty URL even
// when a second argument follows it.
TEST(NewApp, TakesTheFirstArgumentUnchangedAndLoadsTheSettings) {
    struct Case {
        std::vector<const char*> argv;
        std::string url;
    };
    const std::vector<Case> cases = {
        {{"brimsel-viewer"}, ""},
        {{"brimsel-viewer", "https://example.org/"}, "https://example.org/"},
        {{"brimsel-viewer", "", "https://example.org/"}, ""},
        {{"brimsel-viewer", "https://a.example/", "https://b.example/"}, "https://a.example/"},
        {{"brimsel-viewer", "  plain words  "}, "  plain words  "},
        {{"brimsel-viewer", "HTTPS://EXAMPLE.ORG"}, "HTTPS://EXAMPLE.ORG"},
    };
    // NewApp keeps its settings beside the running executable: this test's.
    const std::string besideUs = getSettingsPath();
    // Only the first NewApp finds no file; the later cases read the file that it wrote. The check
    // after the loop expects that file to hold exactly the 1024x700 template.
    fs::remove(besideUs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(no argument)");
        std::unique_ptr<App> app = NewApp(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(app->Url, c.url);
        EXPECT_EQ(app->GetUrl(), c.url);
        EXPECT_EQ(app->settingsPath, besideUs);
        EXPECT_EQ(handleOf(*app), nullptr);
        // The 700 here is the settings default. It differs from the 768 that the shell itself uses
        // when a window height is not given.
        EXPECT_EQ(app->GetWindowSettings(), (Sizes{{"width", 1024}, {"height", 700}}));
    }
    EXPECT_EQ(readFile(besideUs), settingsTemplate(1024, 700));

    // A file written beforehand with 800x600 is used as it stands rather than replaced, because
    // both values reach the 320x240 minimum.
    writeFile(besideUs, settingsTemplate(800, 600));
    const char* argv[] = {"brimsel-viewer"};
    EXPECT_EQ(NewApp(1, argv)->GetWindowSettings(), (Sizes{{"width", 800}, {"height", 600}}));
    fs::remove(besideUs);
}

// Each test gets a fresh App, a settings path inside its own TempDir, and a Context whose address
// is what the recorded calls are compared against.
class AppTest : public ::testing::Test {
protected:
    TempDir dir;
    App app;
    shell::Context window{1};
    // The leading comment line means this text differs from anything writeWindowINI produces, so a
    // test that still finds it knows that no write happened.
    const std::string before = "; kept until a save is accepted\n" + settingsTemplate(1024, 700);

    // Width and Height are set under stateMutex, the lock handleOf also takes. Url and
    // settingsPath are set without it, before any thread exists.
    void SetUp() override {
        window_double::reset();
        app.Url = "https://example.org/";
        {
            support::MutexLock state(app.stateMutex);
            app.Width = 1024;
            app.Height = 700;
        }
        app.settingsPath = dir.file("TolvarnSet.ini");
        writeFile(app.settingsPath, before);
    }
    void TearDown() override { window_double::reset(); }
};

// The hook records handleOf(app) at each window call. Both the show and the alwaysOnTop(1) call
// must already see &window, in that order, so startup has to store the handle before its first
// window operation.
TEST_F(AppTest, StartupKeepsTheHandleThenShowsThenSetsTopmost) {
    std::vector<shell::Context*> ctxSeenByCalls;
    window_double::onCall([&](const Call&) { ctxSeenByCalls.push_back(handleOf(app)); });

    app.startup(&window);

    EXPECT_EQ(window_double::calls(), (std::vector<Call>{{"show", &window}, {"alwaysOnTop", &window, 1}}));
    EXPECT_EQ(ctxSeenByCalls, (std::vector<shell::Context*>{&window, &window}));
    EXPECT_EQ(handleOf(app), &window);
}

// startup runs first and the recording is then cleared, so any setSize caused by the loop would
// show. A width below 320 or a height below 240, negatives and INT32_MIN included, gets the same
// error text, and neither the stored size nor the file changes.
TEST_F(AppTest, SizesBelow320x240AreRefusedAndChangeNothing) {
    app.startup(&window);
    window_double::reset();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Size {
        std::int32_t width, height;
    };
    for (Size s : {Size{319, 240}, Size{320, 239}, Size{-800, 600}, Size{800, -600}, Size{0, 0}, Size{kMin, kMin}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        shell::MaybeError error = app.SaveWindowSettings(s.width, s.height);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text, "width/height too small (min 320x240)");
        EXPECT_EQ(app.GetWindowSettings(), (Sizes{{"width", 1024}, {"height", 700}}));
        EXPECT_EQ(readFile(app.settingsPath), before);
    }
    EXPECT_TRUE(window_double::calls().empty());
}

// Every size from the 320x240 minimum up to INT32_MAX is stored, passed unchanged to exactly one
// setSize on the started window, and written as settingsTemplate renders it. The reset at the top
// of each iteration makes each check see only that save's call.
TEST_F(AppTest, AcceptedSizesAreStoredAppliedAndWritten) {
    app.startup(&window);
    window_double::reset();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Size {
        std::int32_t width, height;
    };
    for (Size s : {Size{320, 240}, Size{5000, 4000}, Size{kMax, kMax}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        window_double::reset();
        shell::MaybeError error = app.SaveWindowSettings(s.width, s.height);
        EXPECT_FALSE(error) << error->text;
        EXPECT_EQ(app.GetWindowSettings(), (Sizes{{"width", s.width}, {"height", s.height}}));
        EXPECT_EQ(window_double::calls(), (std::vector<Call>{{"setSize", &window, s.width, s.height}}));
        EXPECT_EQ(readFile(app.settingsPath), settingsTemplate(s.width, s.height));
    }
}

// Before startup App has no handle, so a save updates the stored size and the file but makes no
// window call.
TEST_F(AppTest, BeforeStartupASaveIsStoredAndWrittenButNotApplied) {
    EXPECT_FALSE(app.SaveWindowSettings(800, 600));
    EXPECT_EQ(app.GetWindowSettings(), (Sizes{{"width", 800}, {"height", 600}}));
    EXPECT_EQ(readFile(app.settingsPath), settingsTemplate(800, 600));
    EXPECT_TRUE(window_double::calls().empty());
}

// Putting the file's folder under a regular file makes the open fail with ENOTDIR. The test
// expects that error text, and also expects the new size to be stored and applied regardless, so a
// failed write undoes nothing.
TEST_F(AppTest, AFailedWriteReturnsItsErrorAndTheNewSizeStands) {
    writeFile(dir.file("plain"), "a file, not a folder");
    app.settingsPath = dir.file("plain") + "/TolvarnSet.ini";
    app.startup(&window);
    window_double::reset();

    shell::MaybeError error = app.SaveWindowSettings(800, 600);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, "open " + app.settingsPath + ": not a directory");
    EXPECT_EQ(app.GetWindowSettings(), (Sizes{{"width", 800}, {"height", 600}}));
    EXPECT_EQ(window_double::calls(), (std::vector<Call>{{"setSize", &window, 800, 600}}));
}

namespace {

// Every save below uses a width whose height follows from it, so a reader can
// tell a torn pair; the numbers have 3 to 7 digits, so that two interleaved
// writes of the file would leave a mix of both behind.
std::int32_t heightFor(std::int32_t width) { return static_cast<std::int32_t>(240 + (width * 7919LL) % 99991); }

// These are multipliers for the width sequence, so that widths within one round differ in digit
// count. In round 0 the four savers get 320, 320+97=417, 320+2*1009=2338 and 320+3*12007=36341;
// heightFor(320) is 240 + (2534080 % 99991) = 240 + 34305 = 34545.
constexpr std::int32_t kWidthSteps[] = {1, 97, 1009, 12007};

}  // namespace

// Eight savers per round are released together by a latch so that their saves overlap, while one
// reader polls GetWindowSettings throughout. After each round the file and the last recorded
// setSize must both match the stored size, so one save's store, apply and write must never be
// split by another save.
TEST_F(AppTest, OverlappingSavesNeverInterleave) {
    app.startup(&window);
    // The first save gives the reader a consistent pair before any saver runs. The fixture's
    // 1024x700 would count as torn, since heightFor(1024) = 240 + (8109056 % 99991) = 240 + 9785 =
    // 10025.
    ASSERT_FALSE(app.SaveWindowSettings(320, heightFor(320)));
    constexpr int kRounds = 100;
    constexpr int kSavers = 8;

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            Sizes seen = app.GetWindowSettings();
            if (seen.at("height") != heightFor(seen.at("width"))) ++torn;
        }
    });

    for (int round = 0; round < kRounds; ++round) {
        std::latch go(kSavers);
        std::vector<std::thread> savers;
        for (int i = 0; i < kSavers; ++i) {
            // round*kSavers+i counts from 0 to 799. For example, round 1 with saver 2 gives 320 +
            // 10*1009 = 10410.
            std::int32_t width = 320 + (round * kSavers + i) * kWidthSteps[i % 4];
            // width is captured by value because it changes on each pass. Everything else is
            // captured by reference, which holds because every saver is joined before the round's
            // latch and vector go away.
            savers.emplace_back([&, width] {
                go.arrive_and_wait();
                EXPECT_FALSE(app.SaveWindowSettings(width, heightFor(width)));
            });
        }
        for (std::thread& t : savers) t.join();

        // The file, the window and App all hold the same one save.
        Sizes last = app.GetWindowSettings();
        // The ASSERT stops the test at the first round whose file or last call disagrees with the
        // stored size, and names that round.
        ASSERT_EQ(readFile(app.settingsPath), settingsTemplate(last.at("width"), last.at("height")))
            << "round " << round;
        ASSERT_EQ(window_double::calls().back(), (Call{"setSize", &window, last.at("width"), last.at("height")}))
            << "round " << round;
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// startup runs on a thread of its own, released together with four savers and a reader, so saves
// fall before, during and after the moment the handle is stored.
TEST_F(AppTest, StartupWhileCallsRunOnOtherThreads) {
    ASSERT_FALSE(app.SaveWindowSettings(320, heightFor(320)));
    constexpr int kSavers = 4;
    constexpr int kSavesEach = 200;

    // The latch counts the four savers, the reader and the starter.
    std::latch go(kSavers + 2);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        go.arrive_and_wait();
        while (!done) {
            Sizes seen = app.GetWindowSettings();
            if (seen.at("height") != heightFor(seen.at("width"))) ++torn;
        }
    });
    std::vector<std::thread> savers;
    for (int i = 0; i < kSavers; ++i) {
        savers.emplace_back([&, i] {
            go.arrive_and_wait();
            for (int n = 0; n < kSavesEach; ++n) {
                // Widths start at 321, so none repeats the 320 of the saves made before and after.
                // Saver 1 at n=0 gives 321 + 1*97 = 418.
                std::int32_t width = 321 + (n * kSavers + i) * kWidthSteps[i % 4];
                EXPECT_FALSE(app.SaveWindowSettings(width, heightFor(width)));
            }
        });
    }
    std::thread starter([&] {
        go.arrive_and_wait();
        app.startup(&window);
    });
    starter.join();
    for (std::thread& t : savers) t.join();
    // At least one save sees the handle.
    ASSERT_FALSE(app.SaveWindowSettings(320, heightFor(320)));
    // This is set only after the final save, so the reader also polls the last consistent pair.
    done = true;
    reader.join();

    EXPECT_EQ(torn, 0);
    // Exactly one show and one alwaysOnTop prove that startup's window calls ran once. Each
    // recorded setSize must carry a consistent pair, so no call mixes the values of two saves.
    EXPECT_EQ(handleOf(app), &window);
    std::vector<Call> calls = window_double::calls();
    int shows = 0, topmosts = 0;
    for (const Call& call : calls) {
        EXPECT_EQ(call.ctx, &window) << call.operation;
        if (call.operation == "show") ++shows;
        if (call.operation == "alwaysOnTop") ++topmosts;
        if (call.operation == "setSize") {
            EXPECT_EQ(call.second, heightFor(call.first));
        }
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(topmosts, 1);
    // Saves that saw the handle come after every save that did not, so the
    // last one applied is the last one stored and written.
    Sizes last = app.GetWindowSettings();
    EXPECT_EQ(calls.back(), (Call{"setSize", &window, last.at("width"), last.at("height")}));
    EXPECT_EQ(readFile(app.settingsPath), settingsTemplate(last.at("width"), last.at("height")));
}

// This test drives App through the Bridge the way the page would. Six callers each send 400
// messages that cycle by n % 5 through GetUrl, GetWindowSettings, a valid save, a save below the
// minimum, and a save whose first argument is a string. The main thread runs startup once every
// caller has been released.
TEST_F(AppTest, BridgeCallsFromSeveralThreadsWhileStartupRuns) {
    shell::Error error;
    std::optional<shell::core::Bridge> bridge = shell::core::Bridge::create({boundApp(app)}, error);
    ASSERT_TRUE(bridge) << error.text;
    ASSERT_FALSE(app.SaveWindowSettings(320, heightFor(320)));
    constexpr std::string_view kKey = "test-key";
    constexpr int kCallers = 6;
    constexpr int kCallsEach = 400;

    // The latch counts the callers plus the main thread, which goes on to run startup.
    std::latch go(kCallers + 1);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            go.arrive_and_wait();
            for (int n = 0; n < kCallsEach; ++n) {
                std::int32_t width = 321 + (n * kCallers + i) * kWidthSteps[i % 4];
                const std::string id = std::to_string(i) + ":" + std::to_string(n);
                using nlohmann::json;
                const int kind = n % 5;
                const char* method = kind == 0 ? "GetUrl" : kind == 1 ? "GetWindowSettings" : "SaveWindowSettings";
                json args = kind == 2   ? json::array({width, heightFor(width)})
                            : kind == 3 ? json::array({319, 240})
                            : kind == 4 ? json::array({"800", 600})
                                        : json::array();
                json message{{"id", id}, {"type", "call"},
                             {"name", std::string("main.App.") + method}, {"args", std::move(args)}};
                // The key first, as the page's channel writes it (dump() sorts the members).
                std::string text = "{\"key\":\"" + std::string(kKey) + "\"," + message.dump().substr(1);
                // The text carries the same key that parseMessage is given, and the test requires
                // the message to come back as a call.
                shell::core::Message parsed = shell::core::parseMessage(text, kKey);
                ASSERT_EQ(parsed.kind, shell::core::Message::Kind::Call) << id;
                shell::core::Reply reply = bridge->call(*parsed.call);
                ASSERT_EQ(reply.id, id);
                switch (kind) {
                case 0: EXPECT_EQ(reply.result, "https://example.org/") << id; break;
                case 1:
                    ASSERT_TRUE(reply.result.is_object()) << id;
                    EXPECT_EQ(reply.result.at("height"), heightFor(reply.result.at("width"))) << id;
                    break;
                case 2: EXPECT_FALSE(reply.error) << id << ": " << reply.error->text; break;
                // value_or with an empty Error turns a missing error into an empty text to
                // compare, rather than dereferencing an empty optional.
                case 3: EXPECT_EQ(reply.error.value_or(shell::Error{}).text, "width/height too small (min 320x240)") << id; break;
                // A string where a std::int32_t is expected fails argument decoding. The expected
                // error begins with the qualified method name, not with App's size text.
                case 4: EXPECT_TRUE(reply.error && reply.error->text.starts_with("main.App.SaveWindowSettings")) << id; break;
                }
            }
        });
    }
    go.arrive_and_wait();
    app.startup(&window);
    for (std::thread& t : callers) t.join();
    ASSERT_FALSE(app.SaveWindowSettings(320, heightFor(320)));  // one that surely sees the handle

    Sizes last = app.GetWindowSettings();
    EXPECT_EQ(window_double::calls().back(), (Call{"setSize", &window, last.at("width"), last.at("height")}));
    EXPECT_EQ(readFile(app.settingsPath), settingsTemplate(last.at("width"), last.at("height")));
}
