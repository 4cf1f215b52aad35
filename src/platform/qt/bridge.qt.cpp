#include <atomic>

#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>
#include <QWebEngineView>
#include <QWindow>

#include "config/build_config.h"
#include "lib/base64.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/capture.h"
#include "platform/qt/qt_shell.h"
#include "platform/runtime.h"
#include "platform/shell_permissions.h"
#include "platform/system.h"

namespace velko::platform::qt {

namespace {

// The desktop's own view of the button; the toolkit's is the fallback without one.
bool left_button_held() {
    if (auto down = desktop_left_button_down()) return *down;
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

// The window edges a resize drag takes, named by compass points as the bridge names them.
std::optional<Qt::Edges> resize_edges(const std::string& name) {
    if (name.empty() || name.size() > 2) return std::nullopt;
    Qt::Edges edges;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A vertical edge (n, s) comes first, a horizontal one last: "ne" and "e", never "en" or "nn".
        if (i == 0 && c == 'n') edges |= Qt::TopEdge;
        else if (i == 0 && c == 's') edges |= Qt::BottomEdge;
        else if (i + 1 == name.size() && c == 'e') edges |= Qt::RightEdge;
        else if (i + 1 == name.size() && c == 'w') edges |= Qt::LeftEdge;
        else return std::nullopt;
    }
    return edges;
}

// Granted in the permission table but not built into this shell: say so, rather than that it is refused.
Result<JsonValue> not_available(const std::string& name) {
    return fail(format("`{}` is not available in this shell", logged_text(name)));
}

}  // namespace

BridgeHost::BridgeHost(QtShell* shell, std::string label, QWebEnginePage* page)
    : QObject(page), m_shell(shell), m_label(std::move(label)), m_page(page) {}

void BridgeHost::request(double id, const QString& kind, const QString& name, const QString& args_json) {
    QPointer<BridgeHost> self(this);
    if (m_label.empty()) {
        answer(id, fail(format("`{}`: this view has no window yet", logged_text(name.toStdString()))));
        return;
    }
    QtShell* shell = m_shell;
    // Answers may come from any thread; they travel back to the page on the UI thread.
    auto resolve = [self, shell, id](Result<JsonValue> result) {
        shell->run_on_ui(
            [self, id, result = std::move(result)]() mutable {
                if (self) self->answer(id, std::move(result));
            },
            false);
    };
    m_shell->handle_page_call(m_label, m_page, kind.toStdString(), name.toStdString(), args_json.toStdString(),
                              std::move(resolve));
}

void BridgeHost::answer(double id, Result<JsonValue> result) {
    if (result) Q_EMIT answered(id, true, QString::fromStdString(dump_compact(*result)));
    else Q_EMIT answered(id, false, QString::fromStdString(result.error()));
}

void QtShell::handle_page_call(const std::string& label, QWebEnginePage* page, const std::string& kind,
                               const std::string& name, const std::string& args_json,
                               std::function<void(Result<JsonValue>)> resolve) {
    // The channel's transport exists in whatever document the page shows; only the application's own
    // origin may use it.
    if (page->url().scheme() != QLatin1String(app_scheme) || page->url().host() != QLatin1String("localhost")) {
        resolve(fail(format("`{}` is not allowed from this origin", logged_text(name))));
        return;
    }
    if (kind == "invoke") {
        auto fallback = resolve;
        Invocation call{name, args_json, label, std::move(resolve)};
        bool handled = true;
        // Nothing may escape into the toolkit's event loop; a body that throws has its call failed by the
        // responder it dropped.
        try {
            handled = m_builder.invoke_handler && m_builder.invoke_handler(shared_from_this(), std::move(call));
        } catch (const std::exception& error) {
            log_stderr(format("[系统] command {} failed: {}", name, one_line(error.what())));
        }
        if (!handled) fallback(fail(command_not_found_text(name)));
        return;
    }
    if (kind != "shell" || !shell_command_permitted(name, m_builder.services)) {
        resolve(fail(format("{} not allowed. Permissions associated with this command: none", logged_text(name))));
        return;
    }
    auto args = parse_json(args_json);
    if (!args || !args->is_object()) {
        resolve(fail(format("invalid args for command `{}`", name)));
        return;
    }
    // As with the application's commands, nothing a shell command throws reaches the event loop; the call
    // is answered with the failure unless it has been answered already.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::function<void(Result<JsonValue>)> once = [answered, resolve = std::move(resolve)](Result<JsonValue> answer) {
        if (!answered->exchange(true)) resolve(std::move(answer));
    };
    try {
        if (name == "http.fetch") return start_http_fetch(label, *args, once);
        if (name == "http.fetch_cancel") return once(cancel_http_fetch(label, *args));
        if (m_commands->serve(label, name, *args, once)) return;
        once(shell_command(label, name, *args));
    } catch (const std::exception& error) {
        log_stderr(format("[系统] command {} failed: {}", name, one_line(error.what())));
        once(fail(format("command {} failed: {}", name, one_line(error.what()))));
    }
}

Result<JsonValue> QtShell::shell_command(const std::string& label, const std::string& name, const JsonValue& args) {
    auto event_of = [&]() -> Result<std::string> {
        auto found = args.find("event");
        if (found == args.end() || !found->is_string()) return fail("missing event name");
        std::string event = found->get<std::string>();
        if (auto fault = event_name_fault(event)) return fail(*fault);
        return event;
    };
    if (name == "event.listen" || name == "event.unlisten") {
        auto event = event_of();
        if (!event) return event.failure();
        // Page calls arrive on the UI thread, where deliveries read this too.
        if (name == "event.listen")
            if (WindowRecord* record = find(label)) record->events.listened(*event);
        return JsonValue(nullptr);
    }
    if (name == "event.emit") {
        auto event = event_of();
        if (!event) return event.failure();
        const JsonValue payload = args.value("payload", JsonValue(nullptr));
        deliver_to_pages(std::nullopt, *event, dump_compact(payload));
        pass_page_event_to_host(label, *event, payload);
        return JsonValue(nullptr);
    }
    if (name == "os.platform") return JsonValue(os_platform_name());
    if (name == "os.type") return JsonValue(os_platform_name());
    if (name == "os.family") return JsonValue(executable_suffix().empty() ? "unix" : "windows");
    if (name == "os.version") return JsonValue(QSysInfo::productVersion().toStdString());
    if (name == "os.locale") return JsonValue(os_locale_tag());
    if (name == "os.exe_extension") return JsonValue(executable_suffix());
    if (name == "window.start_dragging") {
        WindowRecord* record = find(label);
        if (!record || !record->view || !record->view->windowHandle()) return fail("window not found");
        // The request comes a round trip after the press. After a quick click the button is already up, and
        // a move begun now would follow the pointer until the next click.
        if (!left_button_held()) return fail("the left mouse button is no longer down");
        auto edge = args.find("edge");
        if (edge == args.end() || edge->is_null()) {
            if (!record->view->windowHandle()->startSystemMove()) return fail("the window system refused to move");
            return JsonValue(nullptr);
        }
        auto edges = edge->is_string() ? resize_edges(edge->get<std::string>()) : std::nullopt;
        if (!edges) return fail("edge must be one of n, s, e, w, ne, nw, se, sw");
        QWebEngineView* view = record->view;
        if (view->minimumSize() == view->maximumSize() || view->isMaximized() || view->isFullScreen())
            return fail("the window cannot be resized");
        if (!view->windowHandle()->startSystemResize(*edges)) return fail("the window system refused to resize");
        return JsonValue(nullptr);
    }
    return not_available(name);
}

namespace {

constexpr std::int64_t max_page_timeout_ms = 120000;

// A page's request id, unique within its window: the client keys requests by window and id.
Result<std::string> request_key(const std::string& label, const JsonValue& args) {
    auto id = args.find("id");
    if (id == args.end() || !id->is_number_integer()) return fail("invalid args for command `http`: id must be an integer");
    return label + "#" + std::to_string(id->get<std::int64_t>());
}

Result<HttpRequest> read_page_request(const JsonValue& args) {
    HttpRequest request;
    auto url = args.find("url");
    if (url == args.end() || !url->is_string()) return fail("invalid args for command `http.fetch`: url must be a text");
    request.url = url->get<std::string>();
    if (auto method = args.find("method"); method != args.end()) {
        if (!method->is_string() || method->get<std::string>().empty()) return fail("invalid args for command `http.fetch`: method");
        request.method = method->get<std::string>();
    }
    if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
        if (!headers->is_array()) return fail("invalid args for command `http.fetch`: headers must be a list of pairs");
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail("invalid args for command `http.fetch`: headers must be a list of pairs");
            request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (auto body = args.find("body"); body != args.end() && !body->is_null()) {
        if (!body->is_string()) return fail("invalid args for command `http.fetch`: body must be base64");
        auto bytes = base64_decode(body->get<std::string>());
        if (!bytes) return fail("invalid args for command `http.fetch`: body must be base64");
        request.body = std::move(*bytes);
    }
    if (auto timeout = args.find("timeoutMs"); timeout != args.end() && !timeout->is_null()) {
        if (!timeout->is_number_integer() || timeout->get<std::int64_t>() <= 0)
            return fail("invalid args for command `http.fetch`: timeoutMs");
        request.total_timeout = std::chrono::milliseconds(std::min(timeout->get<std::int64_t>(), max_page_timeout_ms));
    } else {
        request.total_timeout = std::chrono::milliseconds(max_page_timeout_ms);
    }
    return request;
}

JsonValue reply_json(const HttpReply& reply) {
    JsonValue headers = JsonValue::array();
    for (const auto& [name, value] : reply.headers) headers.push_back(JsonValue::array({name, value}));
    return JsonValue{{"status", reply.status}, {"url", reply.url}, {"headers", std::move(headers)},
                     {"body", base64_encode(std::string_view(reply.body))}};
}

}  // namespace

Result<HttpClient*> QtShell::http_client() {
    if (!m_http) {
        HttpClientOptions options;
        for (std::string_view origin : config::http_allowed_origins) options.allowed_origins.emplace_back(origin);
        auto made = make_http_client(std::move(options));
        if (!made) return made.failure();
        m_http = std::move(*made);
    }
    return m_http.get();
}

// Scene images live on the file storage; pages inline them, so they may read it, but only anonymously.
constexpr std::size_t max_storage_reply_bytes = 16u << 20;

Result<HttpClient*> QtShell::storage_http_client() {
    if (!m_storage_http) {
        HttpClientOptions options;
        options.allowed_origins.emplace_back(config::storage_origin);
        options.max_reply_bytes = max_storage_reply_bytes;
        auto made = make_http_client(std::move(options));
        if (!made) return made.failure();
        m_storage_http = std::move(*made);
    }
    return m_storage_http.get();
}

void QtShell::start_http_fetch(const std::string& label, const JsonValue& args,
                               std::function<void(Result<JsonValue>)> resolve) {
    auto key = request_key(label, args);
    if (!key) return resolve(key.failure());
    auto request = read_page_request(args);
    if (!request) return resolve(request.failure());
    std::vector<std::string> main_scope(config::http_allowed_origins.begin(), config::http_allowed_origins.end());
    bool storage_only = !http_url_in_scope(request->url, main_scope) &&
                        http_url_in_scope(request->url, {std::string(config::storage_origin)}) &&
                        http_anonymous_get(*request);
    auto client = storage_only ? storage_http_client() : http_client();
    if (!client) return resolve(client.failure());
    (*client)->send(*key, std::move(*request), [resolve = std::move(resolve)](Result<HttpReply> reply) {
        if (!reply) return resolve(reply.failure());
        resolve(reply_json(*reply));
    });
}

Result<JsonValue> QtShell::cancel_http_fetch(const std::string& label, const JsonValue& args) {
    auto key = request_key(label, args);
    if (!key) return key.failure();
    if (m_http) m_http->cancel(*key);
    if (m_storage_http) m_storage_http->cancel(*key);
    return JsonValue(nullptr);
}

}  // namespace velko::platform::qt
