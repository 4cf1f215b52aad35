#include <QBuffer>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/files.h"
#include "platform/qt/qt_shell.h"

namespace velko::platform::qt {

void register_page_schemes() {
    QWebEngineUrlScheme application(app_scheme);
    application.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    application.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                         QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(application);

    QWebEngineUrlScheme asset(asset_scheme);
    asset.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    asset.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                   QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(asset);
}

namespace {
constexpr std::uint64_t max_asset_file_bytes = 256u << 20;

void reply_bytes(QWebEngineUrlRequestJob* job, const QByteArray& content_type, QByteArray bytes) {
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    job->reply(content_type, buffer);
}
}  // namespace

PageSchemeHandler::PageSchemeHandler(std::function<PageResponse(std::string_view)> serve, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_serve(std::move(serve)) {}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (!m_serve || job->requestUrl().host() != QStringLiteral("localhost")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const std::string path = job->requestUrl().path(QUrl::FullyDecoded).toStdString();
    PageResponse response = m_serve(path);
    if (response.status == 404) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (response.status >= 400) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    reply_bytes(job, QByteArray::fromStdString(response.content_type), QByteArray::fromStdString(response.body));
}

AssetSchemeHandler::AssetSchemeHandler(QtShell* shell, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_shell(shell) {}

// Only files inside the asset scope, after every link and ".." has been resolved, so a path cannot step out
// of a granted folder.
void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    auto file_path = resolve_asset_request(job->requestUrl().path(QUrl::FullyEncoded).toStdString(), m_shell->asset_scope());
    if (!file_path) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Read on the UI thread: only an ordinary file, opened so that a FIFO or a device in the folder cannot
    // hang it, and no larger than the biggest asset a page loads (a display font).
    auto bytes = read_file_bytes(*file_path, max_asset_file_bytes);
    if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    static const QMimeDatabase mime_types;
    const QByteArray type =
        mime_types.mimeTypeForFile(QString::fromStdString(file_path->string()), QMimeDatabase::MatchExtension)
            .name()
            .toUtf8();
    reply_bytes(job, type, QByteArray::fromStdString(*bytes));
}

}  // namespace velko::platform::qt
