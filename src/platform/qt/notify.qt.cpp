// Desktop notifications through the freedesktop notification service on the session bus, the service every
// Linux desktop (and its notification daemon) answers.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

#include "config/build_config.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/qt/qt_shell.h"

namespace velko::platform::qt {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";

// Without an address or the usual socket libdbus would start a bus of its own (dbus-launch) just for this.
bool session_bus_known() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

void QtShell::notify_desktop(const DesktopNotification& notification) {
    std::weak_ptr<QtShell> weak = shared_from_this();
    run_on_ui(
        [weak, notification] {
            auto self = weak.lock();
            if (!self) return;
            if (!session_bus_known()) {
                log_stderr("[通知] 没有会话总线，桌面通知未显示");
                return;
            }
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!bus.isConnected()) {
                log_stderr("[通知] 没有会话总线，桌面通知未显示");
                return;
            }
            QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                               QString::fromLatin1(service), QStringLiteral("Notify"));
            QVariantMap hints;
            hints.insert(QStringLiteral("urgency"),
                         QVariant::fromValue<uchar>(notification.urgency == NotificationUrgency::critical ? 2 : 1));
            // The body may carry a server's or the console's text: notification services read a markup subset
            // in it, so it goes escaped and shows as the text it is.
            call << QString::fromLatin1(config::product_name.data(), static_cast<qsizetype>(config::product_name.size()))
                 << self->m_last_notification << QString() << QString::fromStdString(notification.title)
                 << QString::fromStdString(notification.body).toHtmlEscaped() << QStringList() << hints << -1;
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [weak](QDBusPendingCallWatcher* done) {
                QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                if (reply.isError()) {
                    log_stderr(format("[通知] 桌面通知失败: {}", reply.error().message().toStdString()));
                    return;
                }
                if (auto self = weak.lock()) self->m_last_notification = reply.value();
            });
        },
        false);
}

}  // namespace velko::platform::qt
