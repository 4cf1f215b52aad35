// What pages may ask about windows and monitors, read from the widgets and screens as the window manager
// left them; and the few shell services that need the toolkit (user folders, image decoding, developer tools).
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStandardPaths>
#include <QWebEngineView>
#include <QWindow>

#include "lib/text.h"
#include "platform/qt/qt_shell.h"
#include "platform/screen_points.h"

namespace velko::platform::qt {

namespace {

// A logical point of the screen in the desktop's physical pixels, as the monitors are placed.
PhysicalPosition physical_at(const QPoint& logical, const QScreen* screen, double ratio) {
    const QPoint corner = screen ? screen->geometry().topLeft() : QPoint();
    return physical_point(logical.x(), logical.y(), {corner.x(), corner.y()}, ratio);
}

std::uint32_t physical_extent(int logical, double ratio) {
    return logical <= 0 ? 0u : static_cast<std::uint32_t>(std::lround(logical * ratio));
}

ShellMonitor monitor_of(const QScreen& screen) {
    const double ratio = screen.devicePixelRatio();
    const QRect area = screen.geometry();
    // Qt places screens in device-independent pixels; the top-left corner stays where the desktop put it.
    return ShellMonitor{screen.name().toStdString(),
                       {area.x(), area.y()},
                       {physical_extent(area.width(), ratio), physical_extent(area.height(), ratio)},
                       ratio};
}

}  // namespace

Result<WindowFacts> QtShell::window_facts(const std::string& label) {
    return on_window<WindowFacts>(label, [](WindowRecord& record) -> Result<WindowFacts> {
        QWebEngineView* view = record.view;
        const double ratio = view->devicePixelRatioF();
        WindowFacts facts;
        facts.title = view->windowTitle().toStdString();
        // A hidden window waits off-screen: it reports the place it returns to when shown.
        const QRect frame = record.parked ? record.placed : view->frameGeometry();
        const QRect inner = record.parked ? record.placed : QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
        QScreen* screen = record.parked ? QGuiApplication::screenAt(record.placed.center()) : view->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        facts.inner_position = physical_at(inner.topLeft(), screen, ratio);
        facts.outer_position = physical_at(frame.topLeft(), screen, ratio);
        facts.inner_size = {physical_extent(inner.width(), ratio), physical_extent(inner.height(), ratio)};
        facts.outer_size = {physical_extent(frame.width(), ratio), physical_extent(frame.height(), ratio)};
        facts.scale_factor = ratio;
        facts.visible = record.shown;
        facts.focused = !record.parked && view->isActiveWindow();
        facts.minimized = view->isMinimized();
        facts.maximized = record.parked ? record.maximized : view->isMaximized();
        facts.fullscreen = record.parked ? record.fullscreen : view->isFullScreen();
        facts.decorated = record.options.decorations;
        facts.resizable = view->minimumSize() != view->maximumSize();
        facts.maximizable = facts.resizable && record.options.maximizable;
        facts.minimizable = record.options.minimizable;
        facts.closable = true;
        facts.movable = true;
        facts.enabled = view->isEnabled();
        facts.always_on_top = record.on_top;
        // The window's own background: the pages paint dark, and a window given a light colour says so.
        facts.theme = view->palette().color(QPalette::Window).lightness() < 128 ? WindowTheme::dark : WindowTheme::light;
        if (record.options.background) {
            const Rgba& c = *record.options.background;
            facts.theme = QColor(c.r, c.g, c.b).lightness() < 128 ? WindowTheme::dark : WindowTheme::light;
        }
        if (screen) facts.monitor = monitor_of(*screen);
        return facts;
    });
}

Result<void> QtShell::window_toggle_maximize(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        QWebEngineView* view = record.view;
        const bool maximized = record.parked ? record.maximized : view->isMaximized();
        record.maximized = !maximized;
        if (record.parked) return ok();
        if (maximized) view->showNormal();
        else view->showMaximized();
        return ok();
    });
}

std::vector<ShellMonitor> QtShell::monitors() {
    std::vector<ShellMonitor> all;
    run_on_ui(
        [&] {
            QScreen* primary = QGuiApplication::primaryScreen();
            if (primary) all.push_back(monitor_of(*primary));
            for (QScreen* screen : QGuiApplication::screens())
                if (screen != primary) all.push_back(monitor_of(*screen));
        },
        true);
    return all;
}

std::optional<PhysicalPosition> QtShell::cursor_position() {
    std::optional<PhysicalPosition> position;
    run_on_ui(
        [&] {
            const QPoint at = QCursor::pos();
            QScreen* screen = QGuiApplication::screenAt(at);
            const double ratio = screen ? screen->devicePixelRatio() : 1.0;
            position = physical_at(at, screen, ratio);
        },
        true);
    return position;
}

Result<std::filesystem::path> QtShell::known_folder(KnownFolder folder) {
    QStandardPaths::StandardLocation location = QStandardPaths::HomeLocation;
    switch (folder) {
        case KnownFolder::home: location = QStandardPaths::HomeLocation; break;
        case KnownFolder::desktop: location = QStandardPaths::DesktopLocation; break;
        case KnownFolder::documents: location = QStandardPaths::DocumentsLocation; break;
        case KnownFolder::downloads: location = QStandardPaths::DownloadLocation; break;
        case KnownFolder::pictures: location = QStandardPaths::PicturesLocation; break;
        case KnownFolder::music: location = QStandardPaths::MusicLocation; break;
        case KnownFolder::videos: location = QStandardPaths::MoviesLocation; break;
        case KnownFolder::temp: location = QStandardPaths::TempLocation; break;
        case KnownFolder::cache: location = QStandardPaths::GenericCacheLocation; break;
        case KnownFolder::config: location = QStandardPaths::GenericConfigLocation; break;
        case KnownFolder::data: location = QStandardPaths::GenericDataLocation; break;
    }
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return fail("this desktop names no such folder");
    return std::filesystem::path(path.toStdString());
}

Result<RgbaImage> QtShell::decode_image(const std::vector<std::uint8_t>& bytes) {
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX))))
        return fail("the bytes are no image this shell can read");
    image = image.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage decoded{static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), {}};
    decoded.rgba.reserve(std::size_t(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = image.constScanLine(y);
        decoded.rgba.insert(decoded.rgba.end(), row, row + std::size_t(image.width()) * 4);
    }
    return decoded;
}

Result<void> QtShell::toggle_devtools(const std::string& label) {
#ifndef VELKO_DEVTOOLS
    // A release build shows users no developer tools.
    (void)label;
    return fail("developer tools are not part of this build");
#else
    return on_window<void>(label, [this](WindowRecord& record) -> Result<void> {
        if (record.devtools) {
            record.devtools->close();
            return ok();
        }
        auto* tools = new QWebEngineView();
        // The tools go with the window they inspect: left open, their page would outlive the window and
        // hold the profile past the end.
        QObject::connect(record.view, &QObject::destroyed, tools, [tools] { delete tools; });
        tools->setAttribute(Qt::WA_DeleteOnClose);
        tools->setWindowTitle(QStringLiteral("DevTools: %1").arg(QString::fromStdString(record.label)));
        auto* page = new QWebEnginePage(m_profile, tools);
        tools->setPage(page);
        record.page->setDevToolsPage(page);
        tools->resize(960, 640);
        tools->show();
        record.devtools = tools;
        return ok();
    });
#endif
}

std::string QtShell::shell_version() { return qVersion(); }

}  // namespace velko::platform::qt
