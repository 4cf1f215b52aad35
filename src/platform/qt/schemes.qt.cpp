#include <system_error>

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/qt/qt_shell.h"

namespace velko::platform::qt {

void register_page_schemes() {
    QWebEngineUrlScheme application(app_scheme);
    application.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    application.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                         QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::ServiceWorkersAllowed);
    QWebEngineUrlScheme::registerScheme(application);

    QWebEngineUrlScheme asset(asset_scheme);
    asset.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    asset.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                   QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(asset);
}

namespace {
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

// "asset://localhost/<url-encoded absolute path>": only files inside the asset scope, after every link and
// ".." has been resolved, so a path cannot step out of a granted folder.
void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    QString encoded = job->requestUrl().path(QUrl::FullyEncoded);
    if (encoded.startsWith(QLatin1Char('/'))) encoded.remove(0, 1);
    const QString decoded = QUrl::fromPercentEncoding(encoded.toUtf8());
    std::filesystem::path requested(decoded.toStdString());
    if (!requested.is_absolute()) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    std::error_code error;
    auto canonical = std::filesystem::canonical(requested, error);
    if (error || !std::filesystem::is_regular_file(canonical, error) || !m_shell->asset_path_allowed(canonical)) {
        job->fail(error ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    QFile file(QString::fromStdString(canonical.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    static const QMimeDatabase mime_types;
    const QByteArray type = mime_types.mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension).name().toUtf8();
    reply_bytes(job, type, file.readAll());
}

}  // namespace velko::platform::qt
