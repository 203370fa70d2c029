// The list templates a database starts with: a new database and an
// upgraded older one hold the default template of every list kind with its
// columns, an upgrade leaves the templates users changed as they are and
// adds nothing when run again, and every default column is one its list's
// catalogue offers.
#include "lists/DefaultListTemplates.h"
#include "lists/dbActInCop.h"
#include "lists/dbActInCtr.h"
#include "lists/dbActInRoy.h"
#include "lists/dbActors.h"
#include "lists/dbBmDocs.h"
#include "lists/dbExports.h"
#include "lists/dbImportDetails.h"
#include "lists/dbRights.h"
#include "lists/dbWorks.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QTest>

using namespace vesk;

namespace {

QString programFolder()
{
    const QByteArray f = qgetenv("VESK_PROGRAM_FOLDER");
    return f.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(f);
}

// The templates of a database, one line per template: kind, name and its
// fields in their stored order.
QStringList templates(db::Connection& c)
{
    db::Result r = c.exec(QStringLiteral(
        "SELECT t.maintable || '/' || COALESCE(t.virtualtablename, '') || '/' || COALESCE(t.name, '') || ': ' || "
        "COALESCE(string_agg(f.fieldname, ',' ORDER BY f.idltfield), '') "
        "FROM listtemplates t LEFT JOIN ltfields f ON f.idlisttemplate = t.idlisttemplate "
        "GROUP BY t.idlisttemplate"));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    out.sort();
    return out;
}

QString line(const DefaultListTemplate& t)
{
    return t.maintable + u'/' + t.virtualtable + u'/' + t.name + QStringLiteral(": ") + t.fields.join(u',');
}

QStringList defaults()
{
    QStringList out;
    for (const DefaultListTemplate& t : DefaultListTemplates())
        out << line(t);
    out.sort();
    return out;
}

} // namespace

class TestDefaultTemplates : public QObject {
    Q_OBJECT
private slots:
    // Every list kind the program shows has its default template, and each
    // default column is an entry of the catalogue that list builds from.
    void defaultsNameCatalogueFields_data()
    {
        QTest::addColumn<QString>("maintable");
        QTest::addColumn<QString>("virtualtable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("catalogue");
        QTest::newRow("holders") << "ad"
                                 << "ad"
                                 << "default" << 0;
        QTest::newRow("works") << "oeu"
                               << "oeu"
                               << "default" << 1;
        QTest::newRow("royalty lines") << "rights"
                                       << "rights"
                                       << "default" << 2;
        QTest::newRow("quotes") << "bmdocs"
                                << "devis"
                                << "default" << 3;
        QTest::newRow("invoices") << "bmdocs"
                                  << "factures"
                                  << "default" << 3;
        QTest::newRow("exports") << "exports"
                                 << "exports"
                                 << "default" << 4;
        QTest::newRow("holder's share chains") << "copyrightad"
                                               << "actincop"
                                               << "default" << 5;
        QTest::newRow("holder's rates") << "royaltiesad"
                                        << "actinroy"
                                        << "default" << 6;
        QTest::newRow("holder's contracts") << "royaltiesad"
                                            << "actinctr"
                                            << "default" << 7;
        QTest::newRow("group's works") << "oegroupes"
                                       << "oegroupes"
                                       << "default" << 1;
        QTest::newRow("group's share chains") << "copyrightad"
                                              << "actorsinworks"
                                              << "copyright" << 5;
        QTest::newRow("group's feedback") << "importdetails"
                                          << "actorsinworks"
                                          << "messages" << 8;
    }
    void defaultsNameCatalogueFields()
    {
        QFETCH(QString, maintable);
        QFETCH(QString, virtualtable);
        QFETCH(QString, name);
        QFETCH(int, catalogue);
        const DefaultListTemplate* t = FindDefaultListTemplate(maintable, virtualtable, name);
        QVERIFY(t);
        using Creator = TSLTable (*)();
        const Creator creators[] = {CreateSLTable_Actors,   CreateSLTable_Works,    CreateSLTable_Rights,
                                    CreateSLTable_BMDocs,   CreateSLTable_Exports,  CreateSLTable_ActInCop,
                                    CreateSLTable_ActInRoy, CreateSLTable_ActInCtr, CreateSLTable_Messages};
        const TSLTable cat = creators[catalogue]();
        QVERIFY(t->fields.size() >= 3);
        for (const QString& f : t->fields)
            QVERIFY2(cat.contains(f), qPrintable(f));
        // the key first, as the template editor keeps it
        QVERIFY2(cat.value(t->fields.first()).primarykey, qPrintable(t->fields.first()));
        QCOMPARE(DefaultListTemplates().count(), 12);
    }

    // A new database, as the program creates it, holds exactly the
    // default templates.
    void newDatabaseHoldsTheDefaults()
    {
        test::FreshDatabase db;
        auto c = db.connect();
        QCOMPARE(templates(*c), defaults());
    }

    // An older database without templates gets them; one whose users
    // changed a default keeps their fields; a template without a virtual
    // table stands for its main table's kind; a second upgrade adds nothing.
    void upgradeSeedsWhatIsMissingOnce()
    {
        test::FreshDatabase db;
        auto c = db.connect();
        c->exec(QStringLiteral("DELETE FROM listtemplates"));
        c->exec(QStringLiteral("INSERT INTO listtemplates (name, maintable, virtualtablename) VALUES "
                               "('default', 'ad', 'ad'), ('default', 'oeu', NULL), ('Courte', 'rights', 'rights')"));
        c->exec(QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) SELECT idlisttemplate, 'idad' "
                               "FROM listtemplates WHERE maintable = 'ad'"));
        c->exec(QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) SELECT idlisttemplate, 'titrelong' "
                               "FROM listtemplates WHERE maintable = 'oeu'"));

        QStringList expected;
        for (const DefaultListTemplate& t : DefaultListTemplates())
            if (t.maintable != u"ad" && t.maintable != u"oeu")
                expected << line(t);
        expected << QStringLiteral("ad/ad/default: idad") << QStringLiteral("oeu//default: titrelong")
                 << QStringLiteral("rights/rights/Courte: ");
        expected.sort();

        test::runUpgradeScripts(*c, programFolder());
        QCOMPARE(templates(*c), expected);
        test::runUpgradeScripts(*c, programFolder());
        QCOMPARE(templates(*c), expected);
    }
};

VESK_TEST_MAIN(TestDefaultTemplates)
#include "tst_defaulttemplates.moc"
