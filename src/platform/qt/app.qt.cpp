#include <cstdlib>

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWindow>

#include "lib/log.h"

#include "platform/app.h"
#include "platform/qt/parked_window_keeper.h"
#include "platform/qt/qt_shell.h"
#include "platform/scene_graph.h"
#include "platform/system.h"

namespace velko::platform::qt {

std::vector<std::string> engine_arguments() {
    // Hidden and minimised windows keep full speed: the main window hides during a broadcast while its page
    // keeps working.
    std::vector<std::string> arguments = {"--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                                          "--disable-backgrounding-occluded-windows"};
    // Chromium's sandbox cannot start as root.
    if (running_as_admin()) arguments.push_back("--no-sandbox");
    return arguments;
}

namespace {

// GL_RENDERER of the context every web view shares; none when no OpenGL context can be made current.
std::optional<std::string> shared_gl_renderer() {
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context || !context->isValid()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return std::nullopt;
    const auto* text = context->functions()->glGetString(GL_RENDERER);
    std::optional<std::string> renderer;
    if (text) renderer = reinterpret_cast<const char*>(text);
    context->doneCurrent();
    return renderer;
}

}  // namespace

// Decided once, before the first window exists: every window takes the graphics API set here. Qt's own
// QT_QUICK_BACKEND, when a developer sets it, is left to Qt.
void choose_window_scene_graph() {
    if (auto qt_choice = get_env_var("QT_QUICK_BACKEND"); qt_choice && !qt_choice->empty()) {
        log_stdout(format("[界面] 场景图: 由 QT_QUICK_BACKEND={} 决定", one_line(*qt_choice)));
        return;
    }
    auto forced = get_env_var(scene_graph_variable);
    std::optional<std::string> renderer;
    // A forced choice needs no context: it saves the probe's few milliseconds.
    if (!forced || !parse_scene_graph(*forced)) renderer = shared_gl_renderer();
    SceneGraphChoice choice = choose_scene_graph(
        forced ? std::optional<std::string_view>(*forced) : std::nullopt,
        renderer ? std::optional<std::string_view>(*renderer) : std::nullopt);
    if (choice.graph == SceneGraph::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    log_stdout(scene_graph_log_line(choice));
}

}  // namespace velko::platform::qt

namespace velko::platform {

Result<ShellHandle> build_shell(ShellBuilder builder, AppConfig config) {
    using namespace qt;
    register_page_schemes();
    // The engine's start-up report is no log line of ours; QT_LOGGING_RULES still brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The host reads no argument of its own; the engine takes its switches from its environment, after
    // whatever switches a developer already put there.
    QByteArray switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const auto& argument : engine_arguments()) switches += " " + QByteArray::fromStdString(argument);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches.trimmed());
    static int argc = 1;
    static char program[] = "velko-live";
    static char* argv[] = {program, nullptr};
    auto* app = new QApplication(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(config.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(config.version));
    // Only exit_app ends the application; closing the last window does not.
    QApplication::setQuitOnLastWindowClosed(false);

    choose_window_scene_graph();
    auto shell = std::make_shared<QtShell>(std::move(builder), std::move(config));
    if (auto made = shell->create_profile(); !made) return made.failure();
    // Lives as long as the application object, which is never deleted either.
    app->installNativeEventFilter(new qt::ParkedWindowKeeper(*shell));
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                     [raw = shell.get()](QWindow* window) { raw->focus_window_changed(window); });
    return ShellHandle(shell);
}

void run_shell(const ShellHandle& shell, RunEventCallback on_event) {
    auto* backend = dynamic_cast<qt::QtShell*>(shell.get());
    if (!backend) std::abort();
    backend->run(std::move(on_event));
}

}  // namespace velko::platform
