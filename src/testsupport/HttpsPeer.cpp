/*
 * Runs a Python HTTPS server as a child process and exchanges everything with it through files in
 * a temporary folder. The constructor waits for the script's port file, and the log is read again
 * on each call for requests.
 */
#include "HttpsPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace vesk::test {

QString HttpsPeer::certificates()
{
    return qEnvironmentVariable("VESK_TEST_CERTS");
}

HttpsPeer::HttpsPeer()
{
    const QDir certs(certificates());
    QDir(m_dir.path()).mkpath(QStringLiteral("root"));
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"),
                    {QStringLiteral(VESK_TESTSUPPORT_DIR "/https_peer.py"),
                     certs.filePath(QStringLiteral("server.crt")), certs.filePath(QStringLiteral("server.key")), root(),
                     m_dir.filePath(QStringLiteral("log")), portFile});
    // Up to 800 tries 25 ms apart give the server about 20 s; a process that exits ends the wait
    // early. Either way m_port stays 0, which started() reports as false.
    for (int i = 0; i < 800 && m_process.state() != QProcess::NotRunning; ++i) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            m_port = f.readAll().trimmed().toInt();
            return;
        }
        QThread::msleep(25);
    }
}

HttpsPeer::~HttpsPeer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString HttpsPeer::baseUrl() const
{
    return QStringLiteral("https://localhost:%1/").arg(m_port);
}

QList<QJsonObject> HttpsPeer::requests() const
{
    QList<QJsonObject> out;
    QFile f(m_dir.filePath(QStringLiteral("log")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The last newline leaves an empty piece, skipped here; a line that does not parse would add
    // an empty object.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

} // namespace vesk::test
