// A royalty import that stops in the middle for its test to kill it: it
// imports the statement under the shipped CSV filter into the database
// named, says "COPYING" once lines are on their way to the server (mode
// copy) or "VALIDATING" once the validation stored its first import (mode
// validate), and then waits forever.
//
//   royalty_import_victim <database> <statement> <filters folder> copy|validate
#include "royalty_import/RoyaltyRun.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace vesk;

namespace {
[[noreturn]] void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[4]);
    try {
        db::Connection c(test::serverParams(QString::fromLocal8Bit(argv[1])));
        c.connect();
        royalty::RoyaltyRun run(c);
        run.reloadWindow = 100;
        run.options.idthirdparty =
            c.exec(QStringLiteral("SELECT min(idthirdparty) FROM thirdparty")).value(0, 0).toInt();
        run.options.providerName = QStringLiteral("SACEM");
        run.options.filterName = QStringLiteral("SACEM");
        run.options.filterFile =
            QString::fromLocal8Bit(argv[3]) + QStringLiteral("/sacem-trimestriel.veskrightsfilter");
        royalty::ImportFile f;
        f.idfile = run.nextFileId();
        f.Filename = QString::fromLocal8Bit(argv[2]);
        run.files.push_back(f);
        if (mode == u"copy")
            run.events.linesLoaded = [](qint64) { say("COPYING"); };
        else
            run.events.fileValidated = [](int, const royalty::ImportFile&) { say("VALIDATING"); };
        if (!run.Run())
            return 3;
        run.Validate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
