// The older wizard's run on the fixture's catalogue: its work lists (by
// company, holder, group, tag and dates), the writers fed side by side and
// validated together, and a writer whose file the user keeps left out.
#include "ExportCatalogueFixture.h"

#include "catalogue_export/ExportCatalogueV2Rules.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vesk;
using namespace exporttest;

// Exercises the older wizard's run without its window: a filled WizardChoices goes in, and work
// lists, writers, files and recorded exports come out. One database, filled in initTestCase,
// serves all the tests, so the export test looks only at rows with a higher key than those it
// found at the start. The selection cases call BuildWorkList alone. The full path is RunExports,
// which feeds the writers and gathers their remarks, then ValidateExports, which puts the files in
// place and records them.
class TestExportCatalogueV2Rules : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_d;
    Catalogue m_k;
    // Keys given by the database when initTestCase inserts the second group and its tag. They are
    // unknown when the data rows are written, so the rows carry a word and workLists() turns it
    // into a key.
    int m_other = 0, m_tag = 0;

    // Queries one title per key and keeps the order of the keys, so a comparison checks the
    // sorting as well as the content. A null or empty title reads "(vide)", and an empty list
    // gives an empty string.
    QString titles(const QList<int>& keys)
    {
        QStringList out;
        for (int key : keys)
            out.append(db::exec(*m_d->c,
                                QStringLiteral("SELECT COALESCE(NULLIF(titrelong, ''), '(vide)') FROM oeu"
                                               " WHERE idoeu = $1"),
                                {key})
                           .text(0, 0));
        return out.join(u',');
    }

private slots:
    void initTestCase()
    {
        m_d = std::make_unique<test::ConnectedDatabase>();
        db::Connection& c = *m_d->c;
        m_k = makeCatalogue(c);
        // Alpha and Beta belong to the company; Beta was created in 2024 and
        // is in a second group, which carries a tag.
        db::exec(c, QStringLiteral("UPDATE oeu SET idsociete = $1 WHERE titrelong IN ('Alpha', 'Beta')"),
                 {m_k.company});
        // Moves Beta out of 2025, so the "created in 2025" row can tell it from Alpha and the
        // untitled work.
        c.exec(QStringLiteral("UPDATE oeu SET created = '2024-03-01' WHERE titrelong = 'Beta'"));
        m_other = insertKey(c, QStringLiteral("INSERT INTO groupes (nom) VALUES ('Autre') RETURNING idgroupe"));
        // Beta stays in the fixture's group too, which is why both the "group" and the "another
        // group" rows list it.
        db::exec(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"),
                 {m_other, m_k.work.value(QStringLiteral("Beta"))});
        m_tag = insertKey(c, QStringLiteral("INSERT INTO tags (name, objecttype) VALUES ('À déclarer', 'G')"
                                            " RETURNING idtag"));
        // The tag is tied to the group, not to a work, so the tag selection has to reach Beta
        // through the group.
        db::exec(c, QStringLiteral("INSERT INTO taglinks (idtag, idgroupe) VALUES ($1, $2)"), {m_tag, m_other});
    }
    void cleanupTestCase() { m_d.reset(); }

    void workLists_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // In title order the empty title comes first. Gamma is missing because it is marked as not
        // to be exported.
        QTest::newRow("all, not to export honoured") << "all"
                                                     << ""
                                                     << "(vide),Alpha,Beta";
        // In key order the untitled work comes last, which sets this row apart from the sort by
        // title.
        QTest::newRow("all, by key") << "all-bykey"
                                     << ""
                                     << "Alpha,Beta,(vide)";
        QTest::newRow("all, every work") << "all-every"
                                         << ""
                                         << "(vide),Alpha,Beta,Gamma";
        QTest::newRow("company") << "company"
                                 << ""
                                 << "Alpha,Beta";
        QTest::newRow("group") << "group"
                               << ""
                               << "(vide),Alpha,Beta";
        QTest::newRow("another group") << "other"
                                       << ""
                                       << "Beta";
        QTest::newRow("tag of groups") << "tag"
                                       << ""
                                       << "Beta";
        QTest::newRow("holder, beginning of name") << "holder"
                                                   << "edit"
                                                   << "(vide),Alpha";
        // The apostrophe would end a quoted SQL text and %1 would be replaced by QString::arg if
        // the name were pasted into the query. No holder has this name, so the right answer is an
        // empty list, not an error.
        QTest::newRow("holder, name as typed") << "holder"
                                               << "O'Brien %1"
                                               << "";
        QTest::newRow("created in 2025") << "dates"
                                         << ""
                                         << "(vide),Alpha";
    }
    void workLists()
    {
        QFETCH(QString, how);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        WizardChoices c;
        // Each branch below departs from this base by the one thing its row tests; the other
        // choices keep the defaults of WizardChoices.
        c.selection = WizardSelection::All;
        if (how == u"all-bykey")
            c.sortByTitle = false;
        else if (how == u"all-every")
            c.honorDoNotExport = false;
        else if (how == u"company") {
            c.selection = WizardSelection::Company;
            c.idsociete = m_k.company;
        } else if (how == u"group" || how == u"other") {
            c.selection = WizardSelection::Group;
            c.idgroupe = how == u"group" ? m_k.group : m_other;
        } else if (how == u"tag") {
            c.selection = WizardSelection::Tag;
            c.idtag = m_tag;
        } else if (how == u"holder") {
            c.selection = WizardSelection::Holder;
            c.holderName = value;
        } else if (how == u"dates") {
            // The selection remains All, so the dates narrow the whole catalogue.
            c.createdFrom = QDate(2025, 1, 1);
            c.createdTo = QDate(2025, 12, 31);
        }
        // The report callback is left empty because only the list is built; no writer runs.
        CatalogueExportWizardRun run(*m_d->c, {});
        QCOMPARE(titles(run.BuildWorkList(c)), expected);
    }

    // CWR 2.1 with Chrono: both get their headers and footers, CWR two
    // passes; nothing is written before validation, which records both
    // exports with the run's works. Then a second run whose Chrono file the
    // user keeps: only the CWR export is recorded, the kept file untouched.
    void writersSideBySide()
    {
        db::Connection& c = *m_d->c;
        QTemporaryDir dest;
        WizardChoices w;
        w.cwr21 = true;
        w.chrono = true;
        w.selection = WizardSelection::Group;
        w.idgroupe = m_k.group;
        w.file = dest.filePath(QStringLiteral("catalogue"));
        w.cwrFolder = dest.path();
        w.cwrCompany = m_k.company;
        w.recipient = WizardRecipient::OnePRO;
        // The code 58 is padded to 058, the receiver that ends the CWR file names expected below.
        w.receiver = WizardReceiver(WizardRecipient::OnePRO, 58);
        QCOMPARE(w.receiver, QStringLiteral("058"));
        // The highest key before the run. COALESCE gives 0 on an empty table, so the later
        // "idexport > $1" then takes every row.
        const QString before = m_d->scalar(QStringLiteral("SELECT COALESCE(max(idexport), 0) FROM exports"));

        QStringList reports;
        CatalogueExportWizardRun run(c, [&](AbstractExporter*, const TExportReport& r) { reports.append(r.Message); });
        // The fixed clock gives the 26 in CW260001; with the real date the expected names would
        // change every year.
        run.Now = [] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); };
        run.askOverwrite = [](const QString&) { return false; };
        run.RunExports(w);
        QCOMPARE(run.Writers().size(), std::size_t(2));
        QCOMPARE(run.Works().size(), 3);
        QVERIFY(reports.contains(QStringLiteral("Le titre est vide !")));
        QVERIFY(reports.contains(QStringLiteral("L'œuvre n'a pas d'éditeur original"))); // Beta
        // RunExports has fed the writers, but the final file must not exist before
        // ValidateExports.
        QVERIFY(!QFile::exists(dest.filePath(QStringLiteral("CW260001ZEL_058.V21"))));
        run.ValidateExports(QStringLiteral("Dépôt %1 de mai"));
        // The Chrono file's name is asked of its writer, the second one after CWR, rather than
        // written out here.
        const QString chrono = run.Writers()[1]->FFilename;
        QVERIFY(QFile::exists(dest.filePath(QStringLiteral("CW260001ZEL_058.V21"))));
        QVERIFY(QFile::exists(chrono));
        // Both exports count three works: Beta is exported although it was reported as having no
        // original publisher. The %1 of the description must be recorded as typed.
        QCOMPARE(db::exec(c,
                          QStringLiteral("SELECT string_agg(e.format || ':' || e.userdescription || ':' ||"
                                         " (SELECT count(*) FROM exports_oeuvres eo WHERE eo.idexport = e.idexport),"
                                         " ',' ORDER BY e.idexport) FROM exports e WHERE e.idexport > $1"),
                          {before})
                     .text(0, 0),
                 QStringLiteral("CWR2.1:Dépôt %1 de mai:3,CHRONO:Dépôt %1 de mai:3"));

        // Taken before the second run, to show afterwards that the kept file was not rewritten.
        const QDateTime stamp = QFileInfo(chrono).lastModified();
        const QString last = m_d->scalar(QStringLiteral("SELECT max(idexport) FROM exports"));
        CatalogueExportWizardRun again(c, {});
        again.Now = run.Now;
        // The same choices and clock lead to the same Chrono file, which now exists. Answering
        // false keeps it and drops that writer, so one writer remains.
        again.askOverwrite = [](const QString&) { return false; };
        again.RunExports(w);
        QCOMPARE(again.Writers().size(), std::size_t(1));
        again.ValidateExports(QStringLiteral("Second"));
        // The first run recorded number 0001, so this CWR file is 0002 and meets no existing file.
        QVERIFY(QFile::exists(dest.filePath(QStringLiteral("CW260002ZEL_058.V21"))));
        QCOMPARE(QFileInfo(chrono).lastModified(), stamp);
        QCOMPARE(db::exec(c, QStringLiteral("SELECT string_agg(format, ',') FROM exports WHERE idexport > $1"), {last})
                     .text(0, 0),
                 QStringLiteral("CWR2.1"));
    }
};

VESK_TEST_MAIN(TestExportCatalogueV2Rules)
#include "tst_exportcataloguev2rules.moc"
