/*
 * Runs one HTTP request at a time to its end and returns the outcome as a value. HttpGet and
 * HttpPost both go through run, which sends the request, spins a local event loop until the reply
 * has finished, and sorts the result into success, HTTP error or transport error. The two
 * functions at the end read the installation's settings file; certificates loaded there can be
 * passed in as HttpOptions::caCertificates.
 */
#include "Http.h"

#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>
#include <QTimer>

namespace vesk {

namespace {
HttpReply run(QNetworkAccessManager::Operation op, const QUrl& url, const QByteArray& contentType,
              const QByteArray& body, const HttpOptions& options, QIODevice* into)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(options.maxRedirects);
    req.setTransferTimeout(options.timeoutMs);
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/4.0"));
    req.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    for (const auto& h : options.headers)
        req.setRawHeader(h.first, h.second);
    if (!contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!options.caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // This replaces the default list instead of adding to it, so with certificates given the
        // system's own no longer count.
        tls.setCaCertificates(options.caCertificates);
        req.setSslConfiguration(tls);
    }
    QNetworkReply* reply = op == QNetworkAccessManager::PostOperation ? nam.post(req, body) : nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (into)
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [reply, into] { into->write(reply->readAll()); });
    // Repaints, timers and network events still run here, while clicks and keys wait until the
    // loop ends, so the user cannot start a second action in between.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Bytes that arrived since the last readyRead are still in the reply.
    if (into)
        into->write(reply->readAll());
    else
        out.body = reply->readAll();
    // A 404 sets httpError and keeps the server's phrase; a refused connection has status 0, so
    // neither flag is set and reason becomes the transport error.
    if (reply->error() == QNetworkReply::NoError) {
        out.ok = true;
    } else if (out.status >= 400) {
        out.httpError = true;
    } else {
        out.reason = reply->errorString();
    }
    reply->deleteLater();
    return out;
}
} // namespace

HttpReply HttpGet(const QUrl& url, const HttpOptions& options, QIODevice* into)
{
    return run(QNetworkAccessManager::GetOperation, url, {}, {}, options, into);
}

HttpReply HttpPost(const QUrl& url, const QByteArray& contentType, const QByteArray& body, const HttpOptions& options)
{
    return run(QNetworkAccessManager::PostOperation, url, contentType, body, options, nullptr);
}

QString InstallationSetting(const QString& name)
{
    QSettings s(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Zel"), QStringLiteral("Vesk"));
    return s.value(name).toString();
}

QList<QSslCertificate> InstallationCertificates(const QString& settingName)
{
    const QString path = InstallationSetting(settingName);
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(f.readAll(), QSsl::Pem);
}

} // namespace vesk
