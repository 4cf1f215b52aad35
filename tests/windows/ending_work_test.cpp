#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "account/account_manager.h"
#include "lib/dispatcher.h"
#include "lib/text.h"
#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "support/page_call.h"
#include "support/temp_folder.h"
#include "windows/ending_work.h"
#include "windows/setup.h"

namespace velko {
namespace {

using namespace std::chrono_literals;
using platform::WindowEventKind;
using testing::FakeShell;

// A shell with the windows "main", "games" and "tool", the main window's handlers as setup attaches them, a
// signed-in account with its store, and a clock that moves only when a test moves it.
class EndingWorkTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // Everything anew, for each row of a table.
    void fresh() {
        shell = std::make_shared<FakeShell>();
        work = std::make_shared<EndingWork>();
        account = std::make_shared<AccountManager>();
        elapsed = 0ms;
        for (const char* label : {"main", "games", "tool"}) {
            platform::WindowOptions options;
            options.label = label;
            options.visible = true;
            (void)shell->build_window(options);
        }
        attach_main_window_handler(shell);
        work->now = [this] { return start + elapsed; };
        shell->manage_state(work);
        shell->now = start;
        account->store_path = data.path() / "secure-store.json";
        account->account = JsonValue{{"token", "t-1001"}, {"user", {{"id", 1001}}}, {"version", 5}};
        testing::write_file(account->store_path, "sealed");
        shell->manage_state(account);
    }

    // The page of `label` raises the event; the host's listener learns the window.
    void raise(const std::string& label, const std::string& payload) { on_ending_work(shell, label, payload); }
    void hold(const std::string& label, int ms) {
        raise(label, R"({"active":true,"limitMs":)" + std::to_string(ms) + "}");
    }
    void release(const std::string& label) { raise(label, R"({"active":false})"); }

    // How long from the start the shell holds an exit; none when nothing holds it.
    std::optional<std::chrono::milliseconds> held() const {
        if (!shell->exit_hold) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(*shell->exit_hold - start);
    }

    testing::TempFolder data;
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    std::shared_ptr<EndingWork> work = std::make_shared<EndingWork>();
    std::shared_ptr<AccountManager> account = std::make_shared<AccountManager>();
    const EndingWork::Clock::time_point start = EndingWork::Clock::time_point{} + 1000h;
    std::chrono::milliseconds elapsed{0};
};

TEST_F(EndingWorkTest, APageHoldsTheQuitForAsLongAsItSaysWithinTheBoundAndReleasesIt) {
    struct Case {
        const char* payload;
        std::optional<std::chrono::milliseconds> held;
    } cases[] = {
        {R"({"active":true,"limitMs":10000})", 10000ms},
        {R"({"active":true,"limitMs":1e12})", max_ending_work},
        {R"({"active":false})", std::nullopt},
        // Malformed requests change nothing: the earlier hold stays.
        {R"({"active":true,"limitMs":-5})", 500ms},
        {R"({"active":true})", 500ms},
        {R"({"active":"yes","limitMs":10000})", 500ms},
        {R"({"active":false,"limitMs":"10000"})", std::nullopt},
        {R"([true])", 500ms},
        {"not json", 500ms},
    };
    for (const auto& c : cases) {
        fresh();
        hold("main", 500);
        on_ending_work(shell, "main", c.payload);
        EXPECT_EQ(held(), c.held) << c.payload;
    }
}

// One window's hold is its own: what another window asks or releases, and a shorter ask of its own, leave it.
TEST_F(EndingWorkTest, HoldsArePerWindowAndTheQuitWaitsForTheLongestLiveOne) {
    struct Gone {
        const char* label;
        WindowEventKind kind;
    };
    struct Hold {
        const char* label;
        int ms;
    };
    struct Release {
        const char* label;
    };
    struct Later {
        std::chrono::milliseconds by;
    };
    using Step = std::variant<Hold, Release, Gone, Later>;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::optional<std::chrono::milliseconds> held;  // from the start
    } cases[] = {
        {"a second, shorter ask of the same window", {Hold{"main", 30000}, Hold{"main", 200}}, 30000ms},
        {"a later, longer ask of the same window", {Hold{"main", 5000}, Later{1000ms}, Hold{"main", 10000}}, 11000ms},
        {"a shorter ask of another window", {Hold{"main", 30000}, Hold{"games", 200}}, 30000ms},
        {"another window's release", {Hold{"main", 12000}, Release{"games"}}, 12000ms},
        {"the longer hold released", {Hold{"main", 5000}, Hold{"tool", 10000}, Release{"tool"}}, 5000ms},
        {"the window's own release", {Hold{"main", 12000}, Hold{"games", 3000}, Release{"main"}}, 3000ms},
        {"every hold released", {Hold{"main", 12000}, Hold{"games", 3000}, Release{"main"}, Release{"games"}}, std::nullopt},
        {"the holding page left", {Hold{"main", 10000}, Gone{"main", WindowEventKind::page_left}}, std::nullopt},
        {"the holding window closed", {Hold{"tool", 10000}, Hold{"main", 5000}, Gone{"tool", WindowEventKind::destroyed}}, 5000ms},
        {"another window's page left", {Hold{"main", 10000}, Gone{"games", WindowEventKind::page_left}}, 10000ms},
        {"focus is no leaving", {Hold{"main", 10000}, Gone{"main", WindowEventKind::unfocused}}, 10000ms},
        {"a new hold of a page loaded again", {Hold{"main", 10000}, Gone{"main", WindowEventKind::page_left}, Hold{"main", 3000}}, 3000ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        (void)testing::capture_logs([&] {
            for (const auto& step : c.steps) {
                if (auto* h = std::get_if<Hold>(&step)) hold(h->label, h->ms);
                if (auto* r = std::get_if<Release>(&step)) release(r->label);
                if (auto* g = std::get_if<Gone>(&step)) shell->raise_window_event(g->label, g->kind);
                if (auto* l = std::get_if<Later>(&step)) elapsed += l->by;
            }
        });
        EXPECT_EQ(held(), c.held);
    }
}

// The work is a sign-out: a page that goes before it said the work was over leaves the forgetting to the host.
TEST_F(EndingWorkTest, TheHostForgetsTheAccountWhenThePageEndingItGoesFirst) {
    enum class Ends { page_left, window_closed, released_then_left, other_window_left, final_exit };
    struct Case {
        const char* what;
        Ends ends;
        bool forgotten;
        bool told;  // every window hears "user-logout"
    } cases[] = {
        {"its page left (a reload, a dead renderer)", Ends::page_left, true, true},
        {"its window closed", Ends::window_closed, true, true},
        {"the page said the work was over first", Ends::released_then_left, false, false},
        {"another window's page left", Ends::other_window_left, false, false},
        {"the quit stopped waiting for it", Ends::final_exit, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        hold("main", 12000);
        auto logs = testing::capture_logs([&] {
            switch (c.ends) {
                case Ends::page_left: shell->raise_window_event("main", WindowEventKind::page_left); break;
                case Ends::window_closed: shell->raise_window_event("main", WindowEventKind::destroyed); break;
                case Ends::released_then_left:
                    release("main");
                    shell->raise_window_event("main", WindowEventKind::page_left);
                    break;
                case Ends::other_window_left: shell->raise_window_event("games", WindowEventKind::page_left); break;
                case Ends::final_exit: end_ending_work_at_exit(shell); break;
            }
        });
        EXPECT_EQ(get_account_info(*account).is_null(), c.forgotten);
        EXPECT_EQ(std::filesystem::exists(account->store_path), !c.forgotten);
        EXPECT_EQ(shell->events_named("user-logout").size(), c.told ? 1u : 0u);
        EXPECT_EQ(logs.err.find("由主程序清除账号") != std::string::npos, c.forgotten) << logs.err;
    }
}

// Every close of the main window comes to its guard: the page's own close command, and the window manager's
// or the session's close, which the shell hands over as a close of the window.
TEST_F(EndingWorkTest, EveryCloseOfTheMainWindowWhileWorkIsHeldOnlyHidesItAndAsksForTheQuit) {
    const std::function<void(const std::shared_ptr<FakeShell>&)> closes[] = {
        [](const auto& s) { EXPECT_EQ(*testing::page_call(s, "close_window", R"({"name":"main"})", "games"), nullptr); },
        [](const auto& s) { (void)s->window_close("main"); },
    };
    for (const auto& close : closes) {
        fresh();
        hold("main", 10000);
        close(shell);
        // Its page lives on to end the work; the quit waits for it in the shell.
        EXPECT_TRUE(shell->window_exists("main"));
        EXPECT_FALSE(shell->window("main").visible);
        EXPECT_EQ(shell->exit_code, 0);
        EXPECT_FALSE(get_account_info(*account).is_null());
        // Another window closes as ever.
        EXPECT_TRUE(shell->window_close("tool"));
        EXPECT_FALSE(shell->window_exists("tool"));
    }
}

TEST_F(EndingWorkTest, WithNothingHeldTheMainWindowClosesAndEndsTheApplication) {
    struct Case {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"never held", [] {}},
        {"released", [this] { hold("main", 10000), release("main"); }},
        {"run out", [this] { hold("main", 10000), shell->now = start + 10001ms; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.before();
        EXPECT_EQ(*testing::page_call(shell, "close_window", R"({"name":"main"})", "main"), nullptr);
        EXPECT_FALSE(shell->window_exists("main"));
        EXPECT_EQ(shell->exit_code, 0);
    }
}

}  // namespace
}  // namespace velko
