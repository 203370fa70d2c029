// The program block. Until the main window exists, Vesk starts in its
// smallest form: it reads the connection switches, connects, and shows the
// server it reached.
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "shell/Prompter.h"

#include <QApplication>
#include <QLabel>

using namespace vesk;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zel"));
    QApplication::setApplicationName(QStringLiteral("Vesk"));

    db::ConnectionParams p;
    p.dbname = QStringLiteral("vesk");
    p.user = QStringLiteral("postgres");
    p.applicationName = QStringLiteral("Vesk %1 [64]").arg(QStringLiteral(VESK_VERSION));
    for (const QString& arg : QApplication::arguments().mid(1)) {
        const QString low = arg.toLower();
        const QString value = arg.section(u'=', 1);
        if (low.startsWith(u"db=")) p.dbname = value;
        else if (low.startsWith(u"srv=")) p.host = value;
        else if (low.startsWith(u"user=")) p.user = QString(value).remove(u'.');
        else if (low.startsWith(u"pwd=")) p.password = value;
        else if (low.startsWith(u"schema=")) p.searchPath = value;
    }
    db::Connection c(p);
    try {
        c.connect();
    } catch (const db::Error& e) {
        ShowMessage(QStringLiteral("La connexion au serveur PostgreSQL a échoué : %1").arg(e.message()),
                    MessageKind::Error);
        return 1;
    }
    QLabel w(QStringLiteral("Vesk %1 — base %2 — PostgreSQL %3")
                 .arg(QStringLiteral(VESK_VERSION), c.databaseName(), c.serverVersion()));
    w.setMargin(24);
    w.setWindowTitle(QStringLiteral("Vesk"));
    w.show();
    return QApplication::exec();
}
