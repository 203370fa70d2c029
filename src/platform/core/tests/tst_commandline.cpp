// A password given on the command line leaves the process's argument
// memory: what every local user reads in /proc/PID/cmdline. The test runs
// itself again with the arguments to look at, since its own are QTest's.
#include "platform/core/CommandLine.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

const char* const ChildSwitch = "VESK_CMDLINE_CHILD";

QByteArray ownCommandLine()
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child: its command line before and after, on standard output.
int childMain(int argc, char** argv)
{
    const QByteArray before = ownCommandLine();
    vesk::eraseArgumentValues(argc, argv, "pwd=");
    const QByteArray after = ownCommandLine();
    std::fwrite(before.toHex().constData(), 1, size_t(before.size() * 2), stdout);
    std::fputc('\n', stdout);
    std::fwrite(after.toHex().constData(), 1, size_t(after.size() * 2), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passwordLeavesTheProcessList_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("seen"); // the arguments as the system shows them afterwards
        QTest::newRow("among others") << QStringList{"db=vesk", "pwd=s3cr3t", "user=alice"}
                                      << QStringList{"db=vesk", "pwd=", "", "", "", "", "", "", "user=alice"};
        QTest::newRow("any letter case, each one")
            << QStringList{"PWD=first", "Pwd=x"} << QStringList{"PWD=", "", "", "", "", "", "Pwd=", ""};
        QTest::newRow("empty value") << QStringList{"pwd=", "srv=h"} << QStringList{"pwd=", "srv=h"};
        QTest::newRow("other switches kept")
            << QStringList{"pwd", "xpwd=keep", "owner=pwd=no"} << QStringList{"pwd", "xpwd=keep", "owner=pwd=no"};
        QTest::newRow("spaces and signs")
            << QStringList{"pwd=a b=c;d"} << QStringList{"pwd=", "", "", "", "", "", "", ""};
    }
    void passwordLeavesTheProcessList()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, seen);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildSwitch), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        QVERIFY(lines.size() >= 2);
        const auto args = [](const QByteArray& hex) {
            QStringList out;
            for (const QByteArray& a : QByteArray::fromHex(hex).split('\0'))
                out << QString::fromUtf8(a);
            out.removeFirst(); // the program
            out.removeLast();  // after the closing NUL
            return out;
        };
        QCOMPARE(args(lines[0]), arguments);
        QCOMPARE(args(lines[1]), seen);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ChildSwitch))
        return childMain(argc, argv);
    VESK_TEST_ENVIRONMENT();
    QCoreApplication app(argc, argv);
    TestCommandLine tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_commandline.moc"
