// The shell's own page commands that need no toolkit of their own: they read and change windows, dialogs,
// folders and images only through the Shell interface, so every shell (the Qt one, the tests' fake) serves
// them alike. The permission table has already been checked when a command gets here.
//
// Arguments and answers (JSON; positions and sizes in physical pixels):
//   app.identifier, app.version, app.shell_version -> text; app.bundle_type -> null (no package type is
//     recorded in this build); app.supports_multiple_windows -> true;
//   app.register_listener {event} -> id; app.remove_listener {event, id} -> null. Listeners belong to the
//     window that registered them and go with it.
//   event.emit_to {target: label | {label}, event, payload} -> null (that window's page only).
//   window.* {label?: the calling window by default}: list -> [labels]; label -> text;
//     current_monitor, primary_monitor -> monitor | null; monitor_from_point {x, y} -> monitor | null;
//     available_monitors -> [monitor]; cursor_position -> {x, y}; scale_factor -> number;
//     inner_position, outer_position -> {x, y}; inner_size, outer_size -> {width, height};
//     is_* -> boolean; title -> text; theme -> "dark" | "light"; toggle_maximize -> null.
//     A monitor is {name, position {x, y}, scaleFactor, size {width, height}}.
//   webview.list -> [{label, windowLabel}]; webview.position, webview.size {label?} -> as the window's inner
//     position and size; webview.toggle_devtools {label?: only the calling
//     window's own} -> null.
//   path.basename {path, ext?}, path.dirname {path}, path.extname {path} (without the dot),
//     path.normalize {path} -> text; path.is_absolute {path} -> boolean; path.join {paths}, path.resolve
//     {paths} -> text; path.resolve_directory {directory: "home" | "desktop" | "documents" | "downloads" |
//     "pictures" | "music" | "videos" | "temp" | "cache" | "config" | "data", path?} -> text.
//   image.from_bytes {bytes: base64}, image.from_path {path}, image.from_pixels {rgba: base64, width,
//     height} -> {height, rid, width}; image.rgba {rid} -> base64; image.size {rid} -> {height, width}.
//   resources.close {rid} -> null. Resources belong to the window that made them and go with it.
//   opener.open_url {url} -> null; opener.reveal_item_in_dir {path} -> null.
//   dialog.message {message, title?, kind?: "info" | "warning" | "error", buttons?: "ok" | "ok_cancel" |
//     "yes_no"} -> "ok" | "cancel" | "yes" | "no" | null (closed without a button);
//   dialog.open {title?, filters?: [{name, extensions}], multiple?, directory?, defaultPath?} -> path |
//     [paths] (multiple) | null; dialog.save {title?, filters?, defaultPath?} -> path | null.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"
#include "platform/shell.h"

namespace velko::platform {

using ShellResponder = std::function<void(Result<JsonValue>)>;

struct ShellFacts {
    std::string identifier;
    std::string version;
};

// How URLs and files reach the desktop; tests put stand-ins here.
struct ShellOpener {
    std::function<Result<void>(const std::string& url)> open_url;
    std::function<Result<void>(const std::filesystem::path& item)> reveal_item;
    // Where no file manager answers the reveal, the item's folder is opened instead.
    std::function<Result<void>(const std::filesystem::path& folder)> open_folder;
};
ShellOpener system_shell_opener();

// True when the opener may hand the URL to the desktop: "mailto:", "tel:", "http://" or "https://" followed
// by something (the scheme compared without regard to case). open_url_to_browser keeps to the same rule.
bool opener_url_in_scope(std::string_view url);

class ShellCommands {
public:
    ShellCommands(Shell& shell, ShellFacts facts, ShellOpener opener = system_shell_opener());

    // Serves one command of the window `label`: resolve runs exactly once, maybe later and on another
    // thread. False (and resolve untouched) when the command is none of those served here.
    bool serve(const std::string& label, const std::string& name, const JsonValue& args, ShellResponder& resolve);

private:
    bool serve_command(const std::string& label, const std::string& name, const JsonValue& args, ShellResponder& resolve);
    Result<JsonValue> app_command(const std::string& label, const std::string& name, const JsonValue& args);
    Result<JsonValue> window_command(const std::string& label, const std::string& name, const JsonValue& args);
    Result<JsonValue> webview_command(const std::string& label, const std::string& name, const JsonValue& args);
    Result<JsonValue> path_command(const std::string& name, const JsonValue& args);
    Result<JsonValue> image_command(const std::string& label, const std::string& name, const JsonValue& args);
    Result<JsonValue> close_resource(const std::string& label, const JsonValue& args);
    Result<JsonValue> add_image(const std::string& label, RgbaImage image);
    Result<std::shared_ptr<const RgbaImage>> image_of(const std::string& label, const JsonValue& args);
    // Frees what the window holds here once it is destroyed; called once per window, outside the lock.
    void watch_window(const std::string& label);
    void forget_window(const std::string& label);

    Shell& m_shell;
    ShellFacts m_facts;
    ShellOpener m_opener;

    std::mutex m_mutex;  // guards what follows
    // Each window's resources by id; ids are unique across windows, so one window never reaches another's.
    std::map<std::string, std::map<std::uint32_t, std::shared_ptr<const RgbaImage>>> m_resources;
    std::set<std::string> m_watched;  // windows whose destruction frees their resources and listeners
    std::uint32_t m_next_rid = 1;
    // Each window's application listeners: id -> event. Ids are unique across windows.
    std::map<std::string, std::map<std::uint64_t, std::string>> m_app_listeners;
    std::uint64_t m_next_listener = 1;
};

// The parsed arguments of dialog.message, dialog.open and dialog.save.
Result<DialogRequest> read_dialog_request(const std::string& name, const JsonValue& args);
// The answer a page gets for the user's choice.
JsonValue dialog_answer(const DialogRequest& request, const DialogChoice& choice);

}  // namespace velko::platform
