#include "lib/shell_commands.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

#include "lib/base64.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/runtime.h"

namespace velko::platform {

namespace fs = std::filesystem;

namespace {

// Bigger images than this are refused rather than held in memory: 64 megapixels, 256 MiB of RGBA.
constexpr std::uint64_t max_image_pixels = 64ull << 20;
constexpr std::uintmax_t max_image_file_bytes = 64u << 20;

Failure invalid(const std::string& name, const std::string& why) {
    return fail(format("invalid args for command `{}`: {}", name, why));
}

Result<std::string> text_arg(const std::string& name, const JsonValue& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return invalid(name, format("{} must be a text", key));
    return found->get<std::string>();
}

// A path names a file by its bytes up to the first NUL: one holding a NUL would reach the system cut
// short and name another file than the text the page sent, so it is refused whole.
Result<fs::path> path_arg(const std::string& name, const JsonValue& args, const char* key) {
    auto text = text_arg(name, args, key);
    if (!text) return text.failure();
    if (text->find('\0') != std::string::npos)
        return invalid(name, format("{} holds a NUL character: `{}`", key, logged_text(*text)));
    return fs::path(*text);
}

Result<std::optional<std::string>> optional_text(const std::string& name, const JsonValue& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || found->is_null()) return std::optional<std::string>();
    if (!found->is_string()) return invalid(name, format("{} must be a text", key));
    return std::optional<std::string>(found->get<std::string>());
}

Result<bool> flag_arg(const std::string& name, const JsonValue& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || found->is_null()) return false;
    if (!found->is_boolean()) return invalid(name, format("{} must be true or false", key));
    return found->get<bool>();
}

Result<std::vector<std::string>> texts_arg(const std::string& name, const JsonValue& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_array()) return invalid(name, format("{} must be a list of texts", key));
    std::vector<std::string> texts;
    for (const auto& item : *found) {
        if (!item.is_string()) return invalid(name, format("{} must be a list of texts", key));
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

JsonValue position_json(PhysicalPosition p) { return JsonValue{{"x", p.x}, {"y", p.y}}; }
JsonValue size_json(PhysicalSize s) { return JsonValue{{"height", s.height}, {"width", s.width}}; }

JsonValue monitor_json(const std::optional<ShellMonitor>& monitor) {
    if (!monitor) return JsonValue(nullptr);
    return JsonValue{{"name", monitor->name},
                     {"position", position_json(monitor->position)},
                     {"scaleFactor", monitor->scale_factor},
                     {"size", size_json(monitor->size)}};
}

bool monitor_contains(const ShellMonitor& monitor, std::int64_t x, std::int64_t y) {
    return x >= monitor.position.x && y >= monitor.position.y &&
           x < std::int64_t(monitor.position.x) + monitor.size.width &&
           y < std::int64_t(monitor.position.y) + monitor.size.height;
}

// A path's text without a trailing separator (but "/" stays "/").
std::string without_trailing_separator(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string normal_text(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    if (text.empty()) return ".";
    return without_trailing_separator(text);
}

std::optional<KnownFolder> known_folder_named(std::string_view name) {
    static const std::pair<std::string_view, KnownFolder> names[] = {
        {"home", KnownFolder::home},         {"desktop", KnownFolder::desktop}, {"documents", KnownFolder::documents},
        {"downloads", KnownFolder::downloads}, {"pictures", KnownFolder::pictures}, {"music", KnownFolder::music},
        {"videos", KnownFolder::videos},     {"temp", KnownFolder::temp},       {"cache", KnownFolder::cache},
        {"config", KnownFolder::config},     {"data", KnownFolder::data},
    };
    for (const auto& [text, folder] : names)
        if (text == name) return folder;
    return std::nullopt;
}

Result<std::vector<std::uint8_t>> base64_arg(const std::string& name, const JsonValue& args, const char* key) {
    auto text = text_arg(name, args, key);
    if (!text) return text.failure();
    auto bytes = base64_decode(*text);
    if (!bytes) return invalid(name, format("{} must be base64", key));
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

Result<std::uint32_t> dimension_arg(const std::string& name, const JsonValue& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_number_integer() || found->get<std::int64_t>() <= 0 ||
        found->get<std::int64_t>() > 65535) {
        return invalid(name, format("{} must be a whole number from 1 to 65535", key));
    }
    return static_cast<std::uint32_t>(found->get<std::int64_t>());
}

// The entry a page's resource id names. Ids are 32-bit: a larger number names none, rather than being cut
// down onto a small id (4294967297 is not 1).
template <class Table>
auto find_resource(Table& table, std::uint64_t rid) {
    return rid > std::numeric_limits<std::uint32_t>::max() ? table.end() : table.find(static_cast<std::uint32_t>(rid));
}

}  // namespace

ShellOpener system_shell_opener() {
    return {[](const std::string& url) { return open_url(url); },
            [](const fs::path& item) { return reveal_folder(item); },
            [](const fs::path& folder) { return explore_folder(folder); }};
}

bool opener_url_in_scope(std::string_view url) {
    static constexpr std::string_view prefixes[] = {"mailto:", "tel:", "http://", "https://"};
    const auto same_letter = [](char prefix, char c) {
        return prefix == static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    for (std::string_view prefix : prefixes) {
        // A scheme alone names nothing to open.
        if (url.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), url.begin(), same_letter)) return true;
    }
    return false;
}

ShellCommands::ShellCommands(Shell& shell, ShellFacts facts, ShellOpener opener)
    : m_shell(shell), m_facts(std::move(facts)), m_opener(std::move(opener)) {}

bool ShellCommands::serve(const std::string& label, const std::string& name, const JsonValue& args,
                          ShellResponder& resolve) {
    // No command may end the host: one that throws is answered with the failure, once, as the application's
    // commands are. The flag keeps an answer already given (or handed to a later task) the only one.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ShellResponder once = [answered, resolve](Result<JsonValue> answer) {
        if (!answered->exchange(true)) resolve(std::move(answer));
    };
    try {
        return serve_command(label, name, args, once);
    } catch (const std::exception& error) {
        log_stderr(format("[系统] command {} failed: {}", name, one_line(error.what())));
        once(fail(format("command {} failed: {}", name, one_line(error.what()))));
    } catch (...) {
        log_stderr(format("[系统] command {} failed", name));
        once(fail(format("command {} failed", name)));
    }
    return true;
}

bool ShellCommands::serve_command(const std::string& label, const std::string& name, const JsonValue& args,
                                  ShellResponder& resolve) {
    const std::string_view group = std::string_view(name).substr(0, name.find('.'));
    if (group == "dialog") {
        auto request = read_dialog_request(name, args);
        if (!request) {
            resolve(request.failure());
            return true;
        }
        m_shell.show_dialog(label, *request, [request = *request, resolve](Result<DialogChoice> choice) {
            if (!choice) return resolve(choice.failure());
            resolve(dialog_answer(request, *choice));
        });
        return true;
    }
    if (group == "opener") {
        // The desktop's launcher may take a moment to answer: never on the calling thread.
        if (name == "opener.open_url") {
            auto url = text_arg(name, args, "url");
            if (!url) {
                resolve(url.failure());
            } else if (args.contains("with") && !args["with"].is_null()) {
                resolve(fail("opening with a named program is not allowed"));
            } else if (holds_control_character(*url)) {
                // The launcher would open another text than the page showed.
                resolve(fail(format("`{}` is not allowed to be opened: it holds a control character", one_line(*url))));
            } else if (!opener_url_in_scope(*url)) {
                resolve(fail(format("`{}` is not allowed to be opened: only mailto:, tel:, http:// and https:// links are",
                                    one_line(*url))));
            } else {
                Runtime::instance().spawn_blocking([open = m_opener.open_url, url = *url, resolve] {
                    auto opened = open(url);
                    if (!opened) return resolve(fail(format("cannot open {}: {}", one_line(url), opened.error())));
                    resolve(JsonValue(nullptr));
                });
            }
            return true;
        }
        if (name == "opener.reveal_item_in_dir") {
            auto path = path_arg(name, args, "path");
            if (!path) {
                resolve(path.failure());
                return true;
            }
            std::error_code error;
            const fs::path& item = *path;
            if (!item.is_absolute() || !fs::exists(item, error)) {
                resolve(fail(format("no such file or folder: {}", one_line(item.string()))));
                return true;
            }
            Runtime::instance().spawn_blocking([opener = m_opener, item, resolve] {
                if (opener.reveal_item(item)) return resolve(JsonValue(nullptr));
                auto opened = opener.open_folder(item.parent_path());
                if (!opened) return resolve(fail(format("cannot show {}: {}", one_line(item.string()), opened.error())));
                resolve(JsonValue(nullptr));
            });
            return true;
        }
        return false;
    }
    if (name == "event.emit_to") {
        auto target = args.find("target");
        std::string window;
        if (target != args.end() && target->is_string()) window = target->get<std::string>();
        else if (target != args.end() && target->is_object() && target->value("label", JsonValue()).is_string())
            window = (*target)["label"].get<std::string>();
        else return resolve(invalid(name, "target must be a window label")), true;
        auto event = text_arg(name, args, "event");
        if (!event) return resolve(event.failure()), true;
        if (auto fault = event_name_fault(*event)) return resolve(fail(*fault)), true;
        if (!m_shell.window_exists(window)) return resolve(fail(format("window not found: {}", window))), true;
        const JsonValue payload = args.value("payload", JsonValue(nullptr));
        auto sent = m_shell.emit_to(window, *event, payload);
        if (!sent) return resolve(sent.failure()), true;
        m_shell.pass_page_event_to_host(label, *event, payload);
        resolve(JsonValue(nullptr));
        return true;
    }
    Result<JsonValue> answer = fail("");
    if (group == "app") answer = app_command(label, name, args);
    else if (group == "window") answer = window_command(label, name, args);
    else if (group == "webview") answer = webview_command(label, name, args);
    else if (group == "path") answer = path_command(name, args);
    else if (group == "image") answer = image_command(label, name, args);
    else if (name == "resources.close") answer = close_resource(label, args);
    else return false;
    if (!answer && answer.error().empty()) return false;
    resolve(std::move(answer));
    return true;
}

Result<JsonValue> ShellCommands::app_command(const std::string& label, const std::string& name, const JsonValue& args) {
    if (name == "app.identifier") return JsonValue(m_facts.identifier);
    if (name == "app.version") return JsonValue(m_facts.version);
    if (name == "app.shell_version") return JsonValue(m_shell.shell_version());
    // Nothing in this build records which package installed it.
    if (name == "app.bundle_type") return JsonValue(nullptr);
    if (name == "app.supports_multiple_windows") return JsonValue(true);
    if (name == "app.register_listener") {
        auto event = text_arg(name, args, "event");
        if (!event) return event.failure();
        if (auto fault = event_name_fault(*event)) return invalid(name, *fault);
        std::uint64_t id = 0;
        bool watch = false;
        {
            std::lock_guard lock(m_mutex);
            id = m_next_listener++;
            m_app_listeners[label].emplace(id, *event);
            watch = m_watched.insert(label).second;
        }
        if (watch) watch_window(label);
        return JsonValue(id);
    }
    if (name == "app.remove_listener") {
        auto event = text_arg(name, args, "event");
        if (!event) return event.failure();
        auto id = args.find("id");
        if (id == args.end() || !id->is_number_unsigned()) return invalid(name, "id must be a listener id");
        std::lock_guard lock(m_mutex);
        // A window removes only its own listeners.
        if (auto window = m_app_listeners.find(label); window != m_app_listeners.end()) {
            auto found = window->second.find(id->get<std::uint64_t>());
            if (found != window->second.end() && found->second == *event) {
                window->second.erase(found);
                return JsonValue(nullptr);
            }
        }
        return fail(format("no listener {} for `{}`", id->get<std::uint64_t>(), one_line(cut_utf8(*event, 200))));
    }
    return fail("");
}

Result<JsonValue> ShellCommands::window_command(const std::string& caller, const std::string& name,
                                                const JsonValue& args) {
    auto asked = optional_text(name, args, "label");
    if (!asked) return asked.failure();
    const std::string label = asked->value_or(caller);
    if (name == "window.list") return JsonValue(m_shell.list_windows());
    if (name == "window.label") return JsonValue(caller);
    if (name == "window.available_monitors") {
        JsonValue all = JsonValue::array();
        for (const auto& monitor : m_shell.monitors()) all.push_back(monitor_json(monitor));
        return all;
    }
    if (name == "window.primary_monitor") {
        auto all = m_shell.monitors();
        return monitor_json(all.empty() ? std::nullopt : std::optional<ShellMonitor>(all.front()));
    }
    if (name == "window.monitor_from_point") {
        auto x = args.find("x");
        auto y = args.find("y");
        if (x == args.end() || y == args.end() || !x->is_number() || !y->is_number())
            return invalid(name, "x and y must be numbers");
        const double px = x->get<double>(), py = y->get<double>();
        if (!std::isfinite(px) || !std::isfinite(py)) return invalid(name, "x and y must be numbers");
        for (const auto& monitor : m_shell.monitors())
            if (monitor_contains(monitor, std::llround(std::floor(px)), std::llround(std::floor(py))))
                return monitor_json(monitor);
        return JsonValue(nullptr);
    }
    if (name == "window.cursor_position") {
        auto cursor = m_shell.cursor_position();
        if (!cursor) return fail("the pointer's position is not known");
        return position_json(*cursor);
    }
    if (name == "window.toggle_maximize") {
        auto facts = m_shell.window_facts(label);
        if (!facts) return facts.failure();
        if (!facts->resizable || !facts->maximizable) return fail("the window cannot be maximised");
        auto toggled = m_shell.window_toggle_maximize(label);
        if (!toggled) return toggled.failure();
        return JsonValue(nullptr);
    }
    auto facts = m_shell.window_facts(label);
    if (!facts) return facts.failure();
    if (name == "window.current_monitor") return monitor_json(facts->monitor);
    if (name == "window.scale_factor") return JsonValue(facts->scale_factor);
    if (name == "window.inner_position") return position_json(facts->inner_position);
    if (name == "window.outer_position") return position_json(facts->outer_position);
    if (name == "window.inner_size") return size_json(facts->inner_size);
    if (name == "window.outer_size") return size_json(facts->outer_size);
    if (name == "window.title") return JsonValue(facts->title);
    if (name == "window.theme") return JsonValue(facts->theme == WindowTheme::dark ? "dark" : "light");
    static const std::pair<std::string_view, bool WindowFacts::*> flags[] = {
        {"window.is_visible", &WindowFacts::visible},         {"window.is_focused", &WindowFacts::focused},
        {"window.is_minimized", &WindowFacts::minimized},     {"window.is_maximized", &WindowFacts::maximized},
        {"window.is_fullscreen", &WindowFacts::fullscreen},   {"window.is_decorated", &WindowFacts::decorated},
        {"window.is_resizable", &WindowFacts::resizable},     {"window.is_maximizable", &WindowFacts::maximizable},
        {"window.is_minimizable", &WindowFacts::minimizable}, {"window.is_closable", &WindowFacts::closable},
        {"window.is_movable", &WindowFacts::movable},         {"window.is_enabled", &WindowFacts::enabled},
        {"window.is_always_on_top", &WindowFacts::always_on_top},
    };
    for (const auto& [flag_name, member] : flags)
        if (flag_name == name) return JsonValue((*facts).*member);
    return fail("");
}

Result<JsonValue> ShellCommands::webview_command(const std::string& caller, const std::string& name,
                                                 const JsonValue& args) {
    if (name == "webview.list") {
        // Each window holds one web view, which goes by the window's label.
        JsonValue all = JsonValue::array();
        for (const auto& label : m_shell.list_windows()) all.push_back(JsonValue{{"label", label}, {"windowLabel", label}});
        return all;
    }
    auto asked = optional_text(name, args, "label");
    if (!asked) return asked.failure();
    const std::string label = asked->value_or(caller);
    if (name == "webview.toggle_devtools") {
        // A page inspects only itself: the tools of another window would show that window's page to it.
        if (label != caller) return fail("a window may open only its own developer tools");
        auto toggled = m_shell.toggle_devtools(label);
        if (!toggled) return toggled.failure();
        return JsonValue(nullptr);
    }
    auto facts = m_shell.window_facts(label);
    if (!facts) return facts.failure();
    // The web view fills its window's inside.
    if (name == "webview.position") return position_json(facts->inner_position);
    if (name == "webview.size") return size_json(facts->inner_size);
    return fail("");
}

Result<JsonValue> ShellCommands::path_command(const std::string& name, const JsonValue& args) {
    if (name == "path.join" || name == "path.resolve") {
        auto parts = texts_arg(name, args, "paths");
        if (!parts) return parts.failure();
        fs::path joined;
        for (const auto& part : *parts) joined /= part;
        // Only a relative result needs the working folder, which may have been removed under the process.
        if (name == "path.resolve" && !joined.is_absolute()) {
            std::error_code error;
            fs::path working = fs::current_path(error);
            if (error) return fail(format("the working folder is not known: {}", error.message()));
            joined = working / joined;
        }
        return JsonValue(normal_text(joined));
    }
    if (name == "path.resolve_directory") {
        auto directory = text_arg(name, args, "directory");
        if (!directory) return directory.failure();
        auto known = known_folder_named(*directory);
        if (!known) return invalid(name, format("unknown folder `{}`", one_line(*directory)));
        auto folder = m_shell.known_folder(*known);
        if (!folder) return folder.failure();
        auto below = optional_text(name, args, "path");
        if (!below) return below.failure();
        if (!*below || (*below)->empty()) return JsonValue(normal_text(*folder));
        fs::path relative(**below);
        // A folder below the well-known one, never somewhere else through it.
        fs::path normal = relative.lexically_normal();
        if (relative.is_absolute() || (!normal.empty() && *normal.begin() == ".."))
            return fail(format("`{}` leaves the folder", one_line(**below)));
        return JsonValue(normal_text(*folder / normal));
    }
    auto text = text_arg(name, args, "path");
    if (!text) return text.failure();
    fs::path path(*text);
    if (name == "path.is_absolute") return JsonValue(path.is_absolute());
    if (name == "path.normalize") return JsonValue(normal_text(path));
    const fs::path trimmed(without_trailing_separator(*text));
    if (name == "path.basename") {
        std::string base = trimmed.filename().string();
        if (base.empty() || base == "/") return fail(format("`{}` has no base name", one_line(*text)));
        auto ext = optional_text(name, args, "ext");
        if (!ext) return ext.failure();
        if (*ext && !(*ext)->empty() && base.size() > (*ext)->size() && base.ends_with(**ext))
            base.resize(base.size() - (*ext)->size());
        return JsonValue(base);
    }
    if (name == "path.dirname") {
        fs::path parent = trimmed.parent_path();
        if (parent.empty() || trimmed == trimmed.root_path())
            return fail(format("`{}` has no folder name", one_line(*text)));
        return JsonValue(parent.string());
    }
    if (name == "path.extname") {
        std::string ext = trimmed.extension().string();
        if (ext.size() <= 1) return fail(format("`{}` has no extension", one_line(*text)));
        return JsonValue(ext.substr(1));
    }
    return fail("");
}

Result<JsonValue> ShellCommands::image_command(const std::string& label, const std::string& name,
                                               const JsonValue& args) {
    if (name == "image.from_bytes") {
        auto bytes = base64_arg(name, args, "bytes");
        if (!bytes) return bytes.failure();
        auto image = m_shell.decode_image(*bytes);
        if (!image) return image.failure();
        return add_image(label, std::move(*image));
    }
    if (name == "image.from_path") {
        auto path = path_arg(name, args, "path");
        if (!path) return path.failure();
        const std::string shown = one_line(path->string());
        auto read = platform::read_file_bytes(*path, max_image_file_bytes);
        if (!read) return fail(format("cannot read {}: {}", shown, read.error()));
        std::vector<std::uint8_t> bytes(read->begin(), read->end());
        auto image = m_shell.decode_image(bytes);
        if (!image) return image.failure();
        return add_image(label, std::move(*image));
    }
    if (name == "image.from_pixels") {
        auto width = dimension_arg(name, args, "width");
        if (!width) return width.failure();
        auto height = dimension_arg(name, args, "height");
        if (!height) return height.failure();
        auto rgba = base64_arg(name, args, "rgba");
        if (!rgba) return rgba.failure();
        const std::uint64_t pixels = std::uint64_t(*width) * *height;
        if (pixels > max_image_pixels) return fail("the image is too large");
        if (rgba->size() != pixels * 4)
            return invalid(name, format("rgba holds {} bytes, {} x {} pixels need {}", rgba->size(), *width, *height, pixels * 4));
        return add_image(label, RgbaImage{*width, *height, std::move(*rgba)});
    }
    auto image = image_of(label, args);
    if (!image) return image.failure();
    if (name == "image.rgba") return JsonValue(base64_encode(std::span<const std::uint8_t>((*image)->rgba)));
    if (name == "image.size") return JsonValue{{"height", (*image)->height}, {"width", (*image)->width}};
    return fail("");
}

Result<JsonValue> ShellCommands::add_image(const std::string& label, RgbaImage image) {
    if (std::uint64_t(image.width) * image.height > max_image_pixels) return fail("the image is too large");
    bool watch = false;
    std::uint32_t rid = 0;
    JsonValue answer{{"height", image.height}, {"width", image.width}};
    {
        std::lock_guard lock(m_mutex);
        rid = m_next_rid++;
        m_resources[label][rid] = std::make_shared<const RgbaImage>(std::move(image));
        watch = m_watched.insert(label).second;
    }
    // Outside the lock: a shell may call the handler at once when the window is already gone.
    if (watch) watch_window(label);
    answer["rid"] = rid;
    return answer;
}

Result<std::shared_ptr<const RgbaImage>> ShellCommands::image_of(const std::string& label, const JsonValue& args) {
    auto rid = args.find("rid");
    if (rid == args.end() || !rid->is_number_unsigned()) return fail("invalid args: rid must be a resource id");
    std::lock_guard lock(m_mutex);
    auto window = m_resources.find(label);
    if (window != m_resources.end()) {
        auto found = find_resource(window->second, rid->get<std::uint64_t>());
        if (found != window->second.end()) return found->second;
    }
    return fail(format("resource id {} is not an image of this window", rid->get<std::uint64_t>()));
}

Result<JsonValue> ShellCommands::close_resource(const std::string& label, const JsonValue& args) {
    auto rid = args.find("rid");
    if (rid == args.end() || !rid->is_number_unsigned()) return invalid("resources.close", "rid must be a resource id");
    std::lock_guard lock(m_mutex);
    auto window = m_resources.find(label);
    if (window != m_resources.end()) {
        auto found = find_resource(window->second, rid->get<std::uint64_t>());
        if (found != window->second.end()) {
            window->second.erase(found);
            return JsonValue(nullptr);
        }
    }
    return fail(format("resource id {} is invalid", rid->get<std::uint64_t>()));
}

void ShellCommands::watch_window(const std::string& label) {
    m_shell.on_window_event(label, [this, label](WindowEventKind kind) {
        if (kind == WindowEventKind::destroyed) forget_window(label);
    });
}

void ShellCommands::forget_window(const std::string& label) {
    std::lock_guard lock(m_mutex);
    m_resources.erase(label);
    m_app_listeners.erase(label);
    m_watched.erase(label);
}

Result<DialogRequest> read_dialog_request(const std::string& name, const JsonValue& args) {
    DialogRequest request;
    auto title = optional_text(name, args, "title");
    if (!title) return title.failure();
    request.title = title->value_or("");
    if (name == "dialog.message") {
        request.kind = DialogKind::message;
        auto message = text_arg(name, args, "message");
        if (!message) return message.failure();
        request.message = *message;
        auto kind = optional_text(name, args, "kind");
        if (!kind) return kind.failure();
        const std::string level = kind->value_or("info");
        if (level == "info") request.level = MessageLevel::info;
        else if (level == "warning") request.level = MessageLevel::warning;
        else if (level == "error") request.level = MessageLevel::error;
        else return invalid(name, "kind must be info, warning or error");
        auto buttons = optional_text(name, args, "buttons");
        if (!buttons) return buttons.failure();
        const std::string set = buttons->value_or("ok");
        if (set == "ok") request.buttons = MessageButtons::ok;
        else if (set == "ok_cancel") request.buttons = MessageButtons::ok_cancel;
        else if (set == "yes_no") request.buttons = MessageButtons::yes_no;
        else return invalid(name, "buttons must be ok, ok_cancel or yes_no");
        return request;
    }
    request.kind = name == "dialog.save" ? DialogKind::save_file : DialogKind::open_file;
    auto start = optional_text(name, args, "defaultPath");
    if (!start) return start.failure();
    if (*start && !(*start)->empty()) request.default_path = **start;
    if (auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
        if (!filters->is_array()) return invalid(name, "filters must be a list of {name, extensions}");
        for (const auto& entry : *filters) {
            if (!entry.is_object() || !entry.value("name", JsonValue()).is_string())
                return invalid(name, "filters must be a list of {name, extensions}");
            auto extensions = texts_arg(name, entry, "extensions");
            if (!extensions) return extensions.failure();
            FileFilter filter{entry["name"].get<std::string>(), {}};
            for (auto ext : *extensions) {
                if (ext.starts_with(".")) ext.erase(0, 1);
                // A pattern character would widen the filter beyond what the page named.
                if (ext.empty() || ext.find_first_of("/ ()[]?") != std::string::npos || (ext.find('*') != std::string::npos && ext != "*"))
                    return invalid(name, format("`{}` is not a file extension", one_line(ext)));
                filter.extensions.push_back(ext);
            }
            request.filters.push_back(std::move(filter));
        }
    }
    if (request.kind == DialogKind::open_file) {
        auto multiple = flag_arg(name, args, "multiple");
        if (!multiple) return multiple.failure();
        auto directory = flag_arg(name, args, "directory");
        if (!directory) return directory.failure();
        request.multiple = *multiple;
        request.directory = *directory;
    }
    return request;
}

JsonValue dialog_answer(const DialogRequest& request, const DialogChoice& choice) {
    if (choice.cancelled()) return JsonValue(nullptr);
    if (request.kind == DialogKind::message) {
        switch (choice.button.value_or(DialogButton::cancel)) {
            case DialogButton::ok: return "ok";
            case DialogButton::cancel: return "cancel";
            case DialogButton::yes: return "yes";
            case DialogButton::no: return "no";
        }
        return JsonValue(nullptr);
    }
    if (choice.paths.empty()) return JsonValue(nullptr);
    if (request.kind == DialogKind::open_file && request.multiple) return JsonValue(choice.paths);
    return JsonValue(choice.paths.front());
}

}  // namespace velko::platform
