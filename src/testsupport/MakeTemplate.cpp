// Builds the template database that every `db` test copies.
#include "TestDatabase.h"

#include "platform/db/Error.h"

#include <QCoreApplication>
#include <cstdio>

// The application object must exist before applicationDirPath() is asked for the default folder. A
// database error prints its statement and gives exit code 1, so the caller can tell that no
// template is ready.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    try {
        vesk::test::buildTemplate(folder);
    } catch (const vesk::db::Error& e) {
        std::fprintf(stderr, "test template: %s\n%s\n", e.what(), qPrintable(e.statement()));
        return 1;
    }
    std::printf("test template %s ready\n", qPrintable(vesk::test::templateName()));
    return 0;
}
