#pragma once
// The tests' own HTTPS server (https_peer.py), on a free loopback port,
// with the test certificates of VESK_TEST_CERTS; stopped when destroyed.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vesk::test {

class HttpsPeer {
public:
    HttpsPeer(); // QFAIL-style: check started() in the test
    ~HttpsPeer();
    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString baseUrl() const; // "https://localhost:<port>/"
    // Where the served files go.
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QList<QJsonObject> requests() const;
    static QString certificates(); // the folder of the test certificates

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace vesk::test
