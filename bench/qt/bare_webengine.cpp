// The baseline for the shell's figures: a bare Qt WebEngine window started the same way as the host (same
// engine switches), with one QWebChannel object whose echo method a page can time, and whose openWindow
// method opens a second bare window (the baseline of a tool window's opening), closed again by closeOpened
// (DevTools cannot close a Qt WebEngine view: the engine only asks the application, which nobody answers);
// its relay method hands a text straight back to the page with one runJavaScript (the baseline of an
// event's delivery).
#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <unistd.h>

class Echo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString echo(const QString& text) { return text; }
    // A new view of the same page, as a tool window opens: made, loaded and shown at once.
    Q_INVOKABLE void openWindow(const QString& title);
    Q_INVOKABLE void closeOpened();
    // The page's window.bareDeliver gets the JSON text as a script literal, as the shell delivers events.
    Q_INVOKABLE void relay(const QString& json);

    QWebEnginePage* page = nullptr;

private:
    QList<QPointer<QWebEngineView>> m_opened;
};

static const char* page_html = R"HTML(<!doctype html>
<html><head><title>bare</title><script src="qrc:///qtwebchannel/qwebchannel.js"></script></head>
<body style="background:#202123;color:#fff"><p>bare web view</p><script>
window.bareReady = new Promise((resolve) => {
  new QWebChannel(qt.webChannelTransport, (channel) => resolve(channel.objects.bare))
})
window.bareDeliver = () => {}
window.bareCall = (text) => window.bareReady.then((bare) => new Promise((resolve) => bare.echo(text, resolve)))
</script></body></html>)HTML";

void Echo::openWindow(const QString& title) {
    auto* view = new QWebEngineView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(title);
    view->resize(980, 650);
    view->setHtml(QString::fromUtf8(page_html), QUrl(QStringLiteral("qrc:///bare/") + title));
    view->show();
    m_opened.append(view);
}

void Echo::closeOpened() {
    for (const auto& view : m_opened)
        if (view) view->close();
    m_opened.clear();
}

void Echo::relay(const QString& json) {
    if (page) page->runJavaScript(QStringLiteral("window.bareDeliver(%1)").arg(json));
}

int main() {
    QByteArray switches = "--disable-background-timer-throttling --disable-renderer-backgrounding "
                          "--disable-backgrounding-occluded-windows";
    if (geteuid() == 0) switches += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char program[] = "bare-webengine";
    static char* argv[] = {program, nullptr};
    QApplication app(argc, argv);

    QWebEngineView view;
    auto* channel = new QWebChannel(view.page());
    auto* echo = new Echo(channel);
    echo->page = view.page();
    channel->registerObject(QStringLiteral("bare"), echo);
    view.page()->setWebChannel(channel);
    view.resize(980, 650);
    view.setHtml(QString::fromUtf8(page_html), QUrl(QStringLiteral("qrc:///bare/")));
    view.show();
    return app.exec();
}

#include "bare_webengine.moc"
