#pragma once
// The first line where a written file and its reference differ, for a
// readable failure of the writers' byte-for-byte tests.

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>

namespace vesk::test {

// A line as text: UTF-8 when it is, else the bytes one for one (the ANSI
// files).
inline QString shownLine(const QByteArray& line)
{
    const QString utf8 = QString::fromUtf8(line);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(line) : utf8;
}

// Empty when the two are the same, line for line.
inline QString firstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        const QByteArray la = i < a.size() ? a[i] : QByteArray("<none>");
        const QByteArray le = i < e.size() ? e[i] : QByteArray("<none>");
        if (la != le)
            return QStringLiteral("line ") + QString::number(i + 1) + QStringLiteral("\n  got:      [") + shownLine(la)
                   + QStringLiteral("]\n  expected: [") + shownLine(le) + u']';
    }
    return {};
}

} // namespace vesk::test
