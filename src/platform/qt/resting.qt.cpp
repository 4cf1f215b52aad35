// A window that nobody can see (parked off-screen, or minimised) rests: its page is told through the
// attribute "data-velko-resting" on its document element, and pauses its decorative animations, which
// would otherwise keep the compositor drawing frames that nobody sees. Scripts keep running as before.
#include <QEvent>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "platform/qt/qt_shell.h"

namespace velko::platform::qt {

namespace {

class RestingWatch : public QObject {
public:
    RestingWatch(QtShell* shell, std::string label, QObject* parent)
        : QObject(parent), m_shell(shell), m_label(std::move(label)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            m_shell->update_resting(m_label);
            m_shell->tell_window_state(m_label);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QtShell* m_shell;
    std::string m_label;
};

QString resting_script(bool resting) {
    return QStringLiteral("document.documentElement&&document.documentElement.toggleAttribute('data-velko-resting',%1)")
        .arg(resting ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace

void QtShell::watch_resting(WindowRecord& record) {
    if (!record.application_page) return;
    record.view->installEventFilter(new RestingWatch(this, record.label, record.view));
    // A page that loads again starts without the attribute.
    QObject::connect(record.page, &QWebEnginePage::loadFinished, record.view, [this, label = record.label](bool) {
        if (WindowRecord* found = find(label); found && found->resting)
            found->page->runJavaScript(resting_script(true), QWebEngineScript::MainWorld);
    });
}

void QtShell::update_resting(const std::string& label) {
    WindowRecord* record = find(label);
    if (!record || !record->application_page || !record->page) return;
    const bool resting = record->parked || record->view->isMinimized();
    if (resting == record->resting) return;
    record->resting = resting;
    record->page->runJavaScript(resting_script(resting), QWebEngineScript::MainWorld);
}

void QtShell::tell_window_state(const std::string& label) {
    WindowRecord* record = find(label);
    if (!record || !record->application_page || !record->page) return;
    QWebEngineView* view = record->view;
    const bool resizable = view->minimumSize() != view->maximumSize();
    const bool maximized = record->parked ? record->maximized : view->isMaximized();
    const bool fullscreen = record->parked ? record->fullscreen : view->isFullScreen();
    const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    record->page->runJavaScript(
        QStringLiteral("window.__velko_window_state&&window.__velko_window_state({resizable:%1,maximized:%2,fullscreen:%3})")
            .arg(text(resizable), text(maximized), text(fullscreen)),
        QWebEngineScript::MainWorld);
}

}  // namespace velko::platform::qt
