// The shell's own page commands served alike by every shell, against the fake shell: one table per group.
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "lib/base64.h"
#include "lib/shell_commands.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace velko {
namespace {

using platform::DialogButton;
using platform::DialogChoice;
using platform::DialogKind;
using testing::FakeShell;

struct Case {
    std::string name;
    std::string args;
    std::string answer;  // the JSON answer, or the failure text after "!"
};

class ShellCommands : public ::testing::Test {
protected:
    void SetUp() override {
        shell = std::make_shared<FakeShell>();
        platform::WindowOptions main;
        main.label = "main";
        main.title = "Velko Sports";
        main.width = 980;
        main.height = 650;
        ASSERT_TRUE(shell->build_window(main).has_value());
        platform::WindowOptions fixed;
        fixed.label = "launch";
        fixed.resizable = false;
        fixed.width = 800;
        fixed.height = 750;
        ASSERT_TRUE(shell->build_window(fixed).has_value());
        shell->monitor_list = {{"HDMI-1", {0, 0}, {1920, 1080}, 1}, {"DP-2", {1920, 0}, {2560, 1440}, 1.5}};
        shell->cursor = platform::PhysicalPosition{100, 200};
        shell->known_folders[platform::KnownFolder::pictures] = "/home/u/Pictures";
        shell->known_folders[platform::KnownFolder::home] = "/home/u";
        commands = std::make_unique<platform::ShellCommands>(
            *shell, platform::ShellFacts{"com.velkoplay.live", "3.2.2"},
            platform::ShellOpener{[this](const std::string& url) -> Result<void> {
                                      opened.push_back(url);
                                      if (url.find("fails") != std::string::npos) return fail("xdg-open exited with code 4");
                                      return ok();
                                  },
                                  [this](const std::filesystem::path& item) -> Result<void> {
                                      revealed.push_back(item.string());
                                      if (!file_manager) return fail("dbus-send exited with code 1");
                                      return ok();
                                  },
                                  [this](const std::filesystem::path& folder) -> Result<void> {
                                      folders_opened.push_back(folder.string());
                                      if (folder == "/etc") return fail("xdg-open exited with code 4");
                                      return ok();
                                  }});
    }

    // The answer as "JSON" or "!failure"; "(not served)" when the command is none of this module's.
    std::string call(const std::string& label, const std::string& name, const std::string& args_json) {
        auto args = parse_json(args_json);
        EXPECT_TRUE(args.has_value()) << args_json;
        auto promise = std::make_shared<std::promise<std::string>>();
        auto answered = promise->get_future();
        platform::ShellResponder resolve = [promise](Result<JsonValue> answer) {
            promise->set_value(answer ? dump_compact(*answer) : "!" + answer.error());
        };
        if (!commands->serve(label, name, *args, resolve)) return "(not served)";
        if (answered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "(no answer)";
        return answered.get();
    }

    void expect_table(const std::vector<Case>& cases, const std::string& label = "main") {
        for (const auto& c : cases) EXPECT_EQ(call(label, c.name, c.args), c.answer) << c.name << " " << c.args;
    }

    std::shared_ptr<FakeShell> shell;
    std::unique_ptr<platform::ShellCommands> commands;
    std::vector<std::string> opened, revealed, folders_opened;
    bool file_manager = true;
};

TEST_F(ShellCommands, ApplicationFacts) {
    expect_table({
        {"app.identifier", "{}", "\"com.velkoplay.live\""},
        {"app.version", "{}", "\"3.2.2\""},
        {"app.shell_version", "{}", "\"fake-1\""},
        {"app.bundle_type", "{}", "null"},
        {"app.supports_multiple_windows", "{}", "true"},
        {"app.register_listener", R"({"event":"backButton"})", "1"},
        {"app.remove_listener", R"({"event":"other","id":1})", "!no listener 1 for `other`"},
        {"app.remove_listener", R"({"event":"backButton","id":1})", "null"},
        {"app.remove_listener", R"({"event":"backButton","id":1})", "!no listener 1 for `backButton`"},
        {"app.register_listener", "{}", "!invalid args for command `app.register_listener`: event must be a text"},
        {"app.register_listener", R"({"event":"bad name"})",
         "!invalid args for command `app.register_listener`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},
        {"app.register_listener", R"({"event":")" + std::string(257, 'a') + "\"}",
         "!invalid args for command `app.register_listener`: Event name must be at most 256 bytes long."},
        {"app.register_listener", R"({"event":")" + std::string(256, 'a') + "\"}", "2"},
    });
}

// Application listeners belong to the window that registered them: another window cannot remove them,
// and they go with their window.
TEST_F(ShellCommands, ApplicationListenersAreEachWindowsOwn) {
    EXPECT_EQ(call("main", "app.register_listener", R"({"event":"backButton"})"), "1");
    EXPECT_EQ(call("launch", "app.register_listener", R"({"event":"backButton"})"), "2");
    EXPECT_EQ(call("launch", "app.remove_listener", R"({"event":"backButton","id":1})"), "!no listener 1 for `backButton`");
    EXPECT_EQ(call("launch", "app.remove_listener", R"({"event":"backButton","id":2})"), "null");
    shell->raise_window_event("main", platform::WindowEventKind::destroyed);
    platform::WindowOptions again;
    again.label = "main";
    ASSERT_TRUE(shell->build_window(again).has_value());
    EXPECT_EQ(call("main", "app.remove_listener", R"({"event":"backButton","id":1})"), "!no listener 1 for `backButton`");
}

TEST_F(ShellCommands, WindowQueriesReportWhatTheShellKnows) {
    ASSERT_TRUE(shell->window_maximize("main").has_value());
    expect_table({
        {"window.list", "{}", R"(["main","launch"])"},
        {"window.label", "{}", "\"main\""},
        {"window.title", "{}", "\"Velko Sports\""},
        {"window.inner_size", "{}", R"({"height":650,"width":980})"},
        {"window.outer_size", R"({"label":"launch"})", R"({"height":750,"width":800})"},
        {"window.is_maximized", "{}", "true"},
        {"window.is_resizable", R"({"label":"launch"})", "false"},
        {"window.is_maximizable", R"({"label":"launch"})", "false"},
        {"window.is_decorated", "{}", "false"},
        {"window.is_closable", "{}", "true"},
        {"window.theme", "{}", "\"dark\""},
        {"window.primary_monitor", "{}", R"({"name":"HDMI-1","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920}})"},
        {"window.monitor_from_point", R"({"x":2000,"y":10})", R"({"name":"DP-2","position":{"x":1920,"y":0},"scaleFactor":1.5,"size":{"height":1440,"width":2560}})"},
        {"window.monitor_from_point", R"({"x":-5,"y":10})", "null"},
        {"window.monitor_from_point", R"({"x":"a","y":10})", "!invalid args for command `window.monitor_from_point`: x and y must be numbers"},
        {"window.cursor_position", "{}", R"({"x":100,"y":200})"},
        {"window.is_visible", R"({"label":"gone"})", "!window not found: gone"},
        {"window.toggle_maximize", "{}", "null"},
        {"window.is_maximized", "{}", "false"},
        {"window.toggle_maximize", R"({"label":"launch"})", "!the window cannot be maximised"},
    });
    EXPECT_EQ(call("main", "window.available_monitors", "{}").substr(0, 17), R"([{"name":"HDMI-1")");
    shell->cursor.reset();
    EXPECT_EQ(call("main", "window.cursor_position", "{}"), "!the pointer's position is not known");
    shell->failing_operations.insert("facts");
    EXPECT_EQ(call("main", "window.is_focused", "{}"), "!facts failed");
}

TEST_F(ShellCommands, WebViewsAndEmitTo) {
    std::vector<std::string> heard;
    ASSERT_TRUE(shell->listen("hello", [&](const std::string& payload) { heard.push_back(payload); }).has_value());
    expect_table({
        {"webview.list", "{}", R"([{"label":"main","windowLabel":"main"},{"label":"launch","windowLabel":"launch"}])"},
        {"webview.size", R"({"label":"launch"})", R"({"height":750,"width":800})"},
        {"webview.position", "{}", R"({"x":0,"y":0})"},
        {"webview.toggle_devtools", "{}", "null"},
        {"webview.toggle_devtools", R"({"label":"main"})", "null"},
        {"webview.toggle_devtools", R"({"label":"launch"})", "!a window may open only its own developer tools"},
        {"event.emit_to", R"({"target":"launch","event":"hello","payload":{"a":1}})", "null"},
        {"event.emit_to", R"({"target":{"label":"main"},"event":"hi"})", "null"},
        {"event.emit_to", R"({"target":"nobody","event":"hello"})", "!window not found: nobody"},
        {"event.emit_to", R"({"target":"main","event":"bad name!"})", "!Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},
        {"event.emit", R"({"event":"x"})", "(not served)"},
    });
    auto sent = shell->events_named("hello");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "launch");
    EXPECT_EQ(dump_compact(sent[0].payload), R"({"a":1})");
    // The host's listeners hear it as well; a window that is not there reaches no one.
    EXPECT_EQ(heard, std::vector<std::string>{R"({"a":1})"});
}

TEST_F(ShellCommands, Paths) {
    expect_table({
        {"path.basename", R"({"path":"/a/b/cover.png"})", "\"cover.png\""},
        {"path.basename", R"({"path":"/a/b/cover.png","ext":".png"})", "\"cover\""},
        {"path.basename", R"({"path":"/a/b/"})", "\"b\""},
        {"path.basename", R"({"path":"/"})", "!`/` has no base name"},
        {"path.dirname", R"({"path":"/a/b/c.txt"})", "\"/a/b\""},
        {"path.dirname", R"({"path":"c.txt"})", "!`c.txt` has no folder name"},
        {"path.extname", R"({"path":"/a/c.tar.gz"})", "\"gz\""},
        {"path.extname", R"({"path":"/a/.hidden"})", "!`/a/.hidden` has no extension"},
        {"path.is_absolute", R"({"path":"/a"})", "true"},
        {"path.is_absolute", R"({"path":"a/b"})", "false"},
        {"path.normalize", R"({"path":"/a/./b/../c/"})", "\"/a/c\""},
        {"path.normalize", R"({"path":""})", "\".\""},
        {"path.join", R"({"paths":["/a","b/../c","d.txt"]})", "\"/a/c/d.txt\""},
        {"path.join", R"({"paths":["/a",3]})", "!invalid args for command `path.join`: paths must be a list of texts"},
        {"path.resolve", R"({"paths":["/x","../y"]})", "\"/y\""},
        {"path.resolve_directory", R"({"directory":"pictures"})", "\"/home/u/Pictures\""},
        {"path.resolve_directory", R"({"directory":"home","path":"a/b.png"})", "\"/home/u/a/b.png\""},
        {"path.resolve_directory", R"({"directory":"home","path":"../etc/passwd"})", "!`../etc/passwd` leaves the folder"},
        {"path.resolve_directory", R"({"directory":"home","path":"/etc"})", "!`/etc` leaves the folder"},
        {"path.resolve_directory", R"({"directory":"music"})", "!this desktop names no such folder"},
        {"path.resolve_directory", R"({"directory":"root"})", "!invalid args for command `path.resolve_directory`: unknown folder `root`"},
    });
}

// The working folder can be removed under the process: a resolve that needs it fails, one that does not
// still answers, and neither ends the host.
TEST_F(ShellCommands, ResolveWithoutAWorkingFolder) {
    const auto working = std::filesystem::current_path();
    std::optional<testing::TempFolder> gone(std::in_place);
    std::filesystem::current_path(gone->path());
    gone.reset();
    const std::string relative = call("main", "path.resolve", R"({"paths":["x"]})");
    const std::string absolute = call("main", "path.resolve", R"({"paths":["/x","y/../z"]})");
    std::filesystem::current_path(working);
    EXPECT_EQ(absolute, "\"/x/z\"");
    EXPECT_EQ(relative.rfind("!the working folder is not known: ", 0), 0u) << relative;
}

TEST_F(ShellCommands, ABodyThatThrowsIsAnsweredWithTheFailureOnce) {
    shell->throwing_operations.insert("facts");
    int answers = 0;
    std::string answer;
    platform::ShellResponder resolve = [&](Result<JsonValue> given) {
        ++answers;
        answer = given ? dump_compact(*given) : "!" + given.error();
    };
    EXPECT_TRUE(commands->serve("main", "window.is_focused", JsonValue::object(), resolve));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, "!command window.is_focused failed: facts threw");
}

TEST_F(ShellCommands, ImagesAreResourcesOfTheirWindow) {
    const std::string pixel = base64_encode(std::string_view("\xff\x00\x00\xff", 4));
    const std::string encoded = base64_encode(std::string_view("1x1:\x01\x02\x03\x04", 8));
    expect_table({
        {"image.from_pixels", R"({"rgba":")" + pixel + R"(","width":1,"height":1})", R"({"height":1,"rid":1,"width":1})"},
        {"image.size", R"({"rid":1})", R"({"height":1,"width":1})"},
        {"image.rgba", R"({"rid":1})", "\"" + pixel + "\""},
        // An id beyond 32 bits names no resource, not the one its low bits would.
        {"image.size", R"({"rid":4294967297})", "!resource id 4294967297 is not an image of this window"},
        {"resources.close", R"({"rid":4294967297})", "!resource id 4294967297 is invalid"},
        {"image.from_pixels", R"({"rgba":")" + pixel + R"(","width":2,"height":1})",
         "!invalid args for command `image.from_pixels`: rgba holds 4 bytes, 2 x 1 pixels need 8"},
        {"image.from_pixels", R"({"rgba":"","width":0,"height":1})",
         "!invalid args for command `image.from_pixels`: width must be a whole number from 1 to 65535"},
        {"image.from_bytes", R"({"bytes":")" + encoded + "\"}", R"({"height":1,"rid":2,"width":1})"},
        {"image.from_bytes", R"({"bytes":"bm90IGFuIGltYWdl"})", "!the bytes are no image this shell can read"},
        {"image.from_path", R"({"path":"/no/such/file.png"})", "!cannot read /no/such/file.png: No such file or directory"},
        {"resources.close", R"({"rid":2})", "null"},
        {"resources.close", R"({"rid":2})", "!resource id 2 is invalid"},
        {"image.size", R"({"rid":2})", "!resource id 2 is not an image of this window"},
    });
    // Another window cannot reach this one's image, and the image goes with its window.
    EXPECT_EQ(call("launch", "image.size", R"({"rid":1})"), "!resource id 1 is not an image of this window");
    shell->raise_window_event("main", platform::WindowEventKind::destroyed);
    EXPECT_EQ(call("main", "image.size", R"({"rid":1})"), "!resource id 1 is not an image of this window");
}

TEST_F(ShellCommands, OpenerKeepsToItsScopeAndReportsFailures) {
    const char* const refused = "` is not allowed to be opened: only mailto:, tel:, http:// and https:// links are";
    expect_table({
        {"opener.open_url", R"({"url":"https://example.com/a?b=1"})", "null"},
        {"opener.open_url", R"({"url":"HTTP://EXAMPLE.COM"})", "null"},
        {"opener.open_url", R"({"url":"mailto:a@example.com"})", "null"},
        {"opener.open_url", R"({"url":"tel:+8612345"})", "null"},
        {"opener.open_url", R"({"url":"https://"})", std::string("!`https://") + refused},
        {"opener.open_url", R"({"url":"mailto:"})", std::string("!`mailto:") + refused},
        {"opener.open_url", R"({"url":"file:///etc/passwd"})", std::string("!`file:///etc/passwd") + refused},
        {"opener.open_url", R"({"url":"/usr/bin/xterm"})", std::string("!`/usr/bin/xterm") + refused},
        {"opener.open_url", R"x({"url":"javascript:alert(1)"})x", std::string("!`javascript:alert(1)") + refused},
        // A line break, an escape or a Unicode separator: the launcher would open another text than was shown.
        {"opener.open_url", R"({"url":"https://example.com/a\r\nb"})",
         "!`https://example.com/a\\r\\nb` is not allowed to be opened: it holds a control character"},
        {"opener.open_url", R"({"url":"https://example.com/\u001b[2J"})",
         "!`https://example.com/\\x1b[2J` is not allowed to be opened: it holds a control character"},
        {"opener.open_url", R"({"url":"https://example.com/a\u2028b"})",
         "!`https://example.com/a\\u2028b` is not allowed to be opened: it holds a control character"},
        {"opener.open_url", R"({"url":"https://example.com","with":"firefox"})", "!opening with a named program is not allowed"},
        {"opener.open_url", R"({"url":"https://fails.example.com"})", "!cannot open https://fails.example.com: xdg-open exited with code 4"},
        {"opener.reveal_item_in_dir", R"({"path":"/tmp"})", "null"},
        {"opener.reveal_item_in_dir", R"({"path":"/no/such/thing"})", "!no such file or folder: /no/such/thing"},
        {"opener.reveal_item_in_dir", R"({"path":"relative"})", "!no such file or folder: relative"},
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a?b=1", "HTTP://EXAMPLE.COM", "mailto:a@example.com",
                                                "tel:+8612345", "https://fails.example.com"}));
    EXPECT_EQ(revealed, std::vector<std::string>{"/tmp"});
    EXPECT_TRUE(folders_opened.empty());

    // Where no file manager answers, the item's folder opens instead.
    file_manager = false;
    expect_table({
        {"opener.reveal_item_in_dir", R"({"path":"/tmp"})", "null"},
        {"opener.reveal_item_in_dir", R"({"path":"/etc/passwd"})", "!cannot show /etc/passwd: xdg-open exited with code 4"},
    });
    EXPECT_EQ(folders_opened, (std::vector<std::string>{"/", "/etc"}));
}

// A path with a NUL in it would reach the system cut at the NUL and name another file: a real one before
// the NUL must not be revealed or read in its place.
TEST_F(ShellCommands, PathsHoldingANulAreRefusedWhole) {
    testing::TempFolder folder;
    const std::string image = (folder / "a.png").string();
    testing::write_file(image, std::string_view("1x1:\x01\x02\x03\x04", 8));
    ASSERT_EQ(call("main", "image.from_path", R"({"path":")" + image + R"("})"), R"({"height":1,"rid":1,"width":1})");
    expect_table({
        {"image.from_path", R"({"path":")" + image + R"(\u0000.jpg"})",
         "!invalid args for command `image.from_path`: path holds a NUL character: `" + image + "\\x00.jpg`"},
        {"opener.reveal_item_in_dir", R"({"path":"/tmp\u0000\n/etc/shadow"})",
         "!invalid args for command `opener.reveal_item_in_dir`: path holds a NUL character: `/tmp\\x00\\n/etc/shadow`"},
        {"opener.reveal_item_in_dir", R"({"path":"\u0000"})",
         "!invalid args for command `opener.reveal_item_in_dir`: path holds a NUL character: `\\x00`"},
    });
    EXPECT_TRUE(revealed.empty());
    EXPECT_TRUE(folders_opened.empty());
}

TEST_F(ShellCommands, DialogsAnswerTheChoiceAndNullWhenCancelled) {
    shell->dialog_answers = {DialogChoice{DialogButton::yes, {}}, DialogChoice{}, DialogChoice{std::nullopt, {"/p/a.png", "/p/b.png"}},
                             DialogChoice{std::nullopt, {"/p/a.png"}}, DialogChoice{}, DialogChoice{std::nullopt, {"/p/out.json"}},
                             fail("no display")};
    expect_table({
        {"dialog.message", R"({"message":"Delete?","title":"Confirm","kind":"warning","buttons":"yes_no"})", "\"yes\""},
        {"dialog.message", R"({"message":"Done"})", "null"},
        {"dialog.open", R"({"multiple":true,"filters":[{"name":"Images","extensions":["png",".jpg"]}]})", R"(["/p/a.png","/p/b.png"])"},
        {"dialog.open", R"({"title":"Cover"})", "\"/p/a.png\""},
        {"dialog.open", R"({"directory":true})", "null"},
        {"dialog.save", R"({"defaultPath":"/p/out.json"})", "\"/p/out.json\""},
        {"dialog.save", "{}", "!no display"},
        {"dialog.message", "{}", "!invalid args for command `dialog.message`: message must be a text"},
        {"dialog.message", R"({"message":"x","kind":"shout"})", "!invalid args for command `dialog.message`: kind must be info, warning or error"},
        {"dialog.open", R"({"filters":[{"name":"All","extensions":["*.exe"]}]})", "!invalid args for command `dialog.open`: `*.exe` is not a file extension"},
        {"dialog.open", R"({"multiple":"yes"})", "!invalid args for command `dialog.open`: multiple must be true or false"},
    });
    ASSERT_EQ(shell->dialogs_shown.size(), 7u);
    const auto& [window, first] = shell->dialogs_shown[0];
    EXPECT_EQ(window, "main");
    EXPECT_EQ(first.level, platform::MessageLevel::warning);
    EXPECT_EQ(first.buttons, platform::MessageButtons::yes_no);
    const auto& open = shell->dialogs_shown[2].second;
    EXPECT_EQ(open.kind, DialogKind::open_file);
    ASSERT_EQ(open.filters.size(), 1u);
    EXPECT_EQ(open.filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_EQ(shell->dialogs_shown[5].second.default_path, "/p/out.json");
    EXPECT_EQ(call("gone", "dialog.message", R"({"message":"x"})"), "!window not found: gone");
}

TEST_F(ShellCommands, LeavesTheToolkitsOwnCommandsToTheShell) {
    for (const char* name : {"os.platform", "event.listen", "http.fetch", "window.start_dragging", "menu.new", "tray.new"})
        EXPECT_EQ(call("main", name, "{}"), "(not served)") << name;
}

}  // namespace
}  // namespace velko
