#pragma once
// Screenshots of windows under test: PNG files in "screenshots" under the
// test's working folder (beside its log), each path printed in the log.

#include <QDir>
#include <QTest>
#include <QWidget>

namespace vesk::test {

inline void Screenshot(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir::current().filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
    QVERIFY2(w->grab().save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

} // namespace vesk::test
