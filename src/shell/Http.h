#pragma once
// Synchronous HTTPS requests for the update check and the bug report: the
// user-interface thread waits (with its events running) until the reply or
// the timeout.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QIODevice;

namespace vesk {

struct HttpOptions {
    QList<QPair<QByteArray, QByteArray>> headers;
    // Trust anchors; empty means the system's.
    QList<QSslCertificate> caCertificates;
    int timeoutMs = 30000;
    int maxRedirects = 5;
};

struct HttpReply {
    bool ok = false;        // a reply with a success status arrived
    bool httpError = false; // a reply arrived with an error status
    int status = 0;         // the HTTP status, 0 without a reply
    QString reason;         // the reason phrase, or the transport error
    QByteArray body;        // the body, unless it went to a device
};

// GET; with a device, the body is written there as it arrives.
HttpReply HttpGet(const QUrl& url, const HttpOptions& options, QIODevice* into = nullptr);
HttpReply HttpPost(const QUrl& url, const QByteArray& contentType, const QByteArray& body, const HttpOptions& options);

// Settings of this installation (not of the user): the addresses of the
// update service and of the bug tracker, trust anchors, the update signing
// key. Read from the system-wide "Zel/Vesk" settings file.
QString InstallationSetting(const QString& name);
// Certificates of a PEM file named by an installation setting; empty when
// the setting is empty or the file holds none.
QList<QSslCertificate> InstallationCertificates(const QString& settingName);

} // namespace vesk
