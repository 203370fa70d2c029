// What the document commands of the list of groups hand to the generator,
// on a real database: the files' names (prefix or none, formats, names the
// file system refuses, a tag's shown name), the works of a group in title
// order, the documents of visible groups in their order, and a tag's
// document whole or assembled from its groups.
#include "groups/GroupDocuments.h"

#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// The identity and path are fixed; a test varies only what shapes the file name and the choice
// between whole and assembled.
DocumentTemplate templateOf(const QString& prefix, const QString& format, bool assemble = false)
{
    DocumentTemplate t;
    t.id = 1;
    t.name = QStringLiteral("Modèle");
    t.path = QStringLiteral("/modeles/groupe.docx");
    t.prefix = prefix;
    t.fileFormat = format;
    t.assemble = assemble;
    return t;
}

// "file|context|id" of each job, the folder left out.
QStringList jobs(const DocumentRequest& r, const QString& folder)
{
    // The folder is cut off only where it leads the name, so a file put elsewhere shows its full
    // path and fails the comparison. A job without a file name gives a line that begins with the
    // bar, such as "|groupe|3".
    QStringList out;
    for (const DocumentJob& j : r.jobs) {
        QString file = j.fileName;
        if (file.startsWith(folder))
            file = file.mid(folder.size());
        out << file + u'|' + j.context + u'|' + QString::number(j.objectId);
    }
    return out;
}

const QString kFolder = QStringLiteral("/docs/");

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data, and once if
// there is none.
class TestGroupDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileNames_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // The name is built as G and the group's number, then the prefix, then the name, joined by
        // underscores. The colon becomes an underscore while the blank and the full stop stay, and
        // the extension is in lower case.
        QTest::newRow("prefix, DOCX") << "Contrat"
                                      << "DOCX"
                                      << "Best of: vol. 2"
                                      << "G12_Contrat_Best of_ vol. 2.docx";
        // An empty prefix takes its separator with it: G12_Name and not G12__Name.
        QTest::newRow("no prefix") << ""
                                   << "DOCX"
                                   << "Name"
                                   << "G12_Name.docx";
        QTest::newRow("PDF") << "Lettre"
                             << "PDF"
                             << "Zénith"
                             << "G12_Lettre_Zénith.pdf";
        // Only PDF and DOCX are seen to add an extension; the format itself is still passed on
        // unchanged.
        QTest::newRow("another format: no extension") << ""
                                                      << "RTF"
                                                      << "Zénith"
                                                      << "G12_Zénith";
        QTest::newRow("question mark") << ""
                                       << "PDF"
                                       << "Quoi?"
                                       << "G12_Quoi_.pdf";
        // The prefix is cleaned like the name: A/B becomes A_B and x:y becomes x_y.
        QTest::newRow("slash and colon") << "A/B"
                                         << "DOCX"
                                         << "x:y"
                                         << "G12_A_B_x_y.docx";
        // Characters are replaced one for one, without merging neighbours: the question mark and
        // colon give two underscores, the blank stays, and each quotation mark gives one more.
        QTest::newRow("quotes") << ""
                                << "PDF"
                                << "Quoi?: \"oui\""
                                << "G12_Quoi__ _oui_.pdf";
    }
    void fileNames()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(QString, file);
        const DocumentRequest r = GroupDocumentRequest(templateOf(prefix, format), {12, name}, kFolder);
        QCOMPARE(jobs(r, kFolder), QStringList{file + QStringLiteral("|groupe|12")});
        // jobs() has removed the folder, so the full path is compared separately.
        QCOMPARE(r.jobs.first().fileName, kFolder + file);
        QCOMPARE(r.jobs.first().templatePath, QStringLiteral("/modeles/groupe.docx"));
        QCOMPARE(r.fileFormat, format);
        // A document made for a single group is kept open, unlike the series tested below.
        QVERIFY(r.keepOpen);
        QVERIFY(r.assembleInto.isEmpty());
    }

    void documentsFolder()
    {
        // The result ends in exactly one slash, whether or not the setting had one. A setting that
        // is empty or holds only blanks falls back to the second folder.
        QCOMPARE(DocumentsFolderOf("/srv/docs", "/home/u"), QStringLiteral("/srv/docs/"));
        QCOMPARE(DocumentsFolderOf("/srv/docs/", "/home/u"), QStringLiteral("/srv/docs/"));
        QCOMPARE(DocumentsFolderOf("", "/home/u"), QStringLiteral("/home/u/"));
        QCOMPARE(DocumentsFolderOf("  ", "/home/u"), QStringLiteral("/home/u/"));
    }

    void visibleGroupsInTheirOrder()
    {
        // The order 5, 2, 9 follows neither the numbers nor the names, so any sorting on the way
        // would show.
        const DocumentRequest r =
            GroupsDocumentsRequest(templateOf("", "DOCX"), {{5, "Zénith"}, {2, "Best of"}, {9, "Été?"}}, kFolder);
        QCOMPARE(jobs(r, kFolder),
                 (QStringList{"G5_Zénith.docx|groupe|5", "G2_Best of.docx|groupe|2", "G9_Été_.docx|groupe|9"}));
        QVERIFY(!r.keepOpen);
        // No visible groups gives a request without jobs, not an error.
        QVERIFY(GroupsDocumentsRequest(templateOf("", "DOCX"), {}, kFolder).jobs.isEmpty());
    }

    void worksOfAGroupByTitle()
    {
        // The titles sort as Aube, Jour, Nuit, which is the numbers 3, 2, 1, so an order by number
        // would fail. Work 4 belongs to no group and must not appear, although its title would
        // come first.
        ConnectedDatabase d;
        d.c->exec(QStringLiteral(
            "INSERT INTO oeu (idoeu, titrelong) VALUES (1,'Nuit'),(2,'Jour'),(3,'Aube: 2?'),(4,'Ailleurs');"
            "INSERT INTO groupes (idgroupe, nom) VALUES (1,'Best of'),(2,'Vide');"
            "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1,1),(1,2),(1,3);"));
        const DocumentRequest r = WorksOfGroupDocumentsRequest(*d.c, templateOf("L", "PDF"), 1, kFolder);
        QCOMPARE(jobs(r, kFolder),
                 (QStringList{"W3_L_Aube_ 2_.pdf|oeuvre|3", "W2_L_Jour.pdf|oeuvre|2", "W1_L_Nuit.pdf|oeuvre|1"}));
        // The caption is read from the database, since the call receives only the group's number.
        QCOMPARE(r.caption, QStringLiteral("Best of"));
        QVERIFY(!r.keepOpen);
        // Group 2 exists but has no works.
        QVERIFY(WorksOfGroupDocumentsRequest(*d.c, templateOf("L", "PDF"), 2, kFolder).jobs.isEmpty());
    }

    void tagDocument_data()
    {
        QTest::addColumn<bool>("assemble");
        QTest::addColumn<QString>("format");
        QTest::newRow("whole, PDF") << false << "PDF";
        QTest::newRow("whole, DOCX") << false << "DOCX";
        QTest::newRow("assembled, PDF") << true << "PDF";
        // refused by the generator, which says so
        QTest::newRow("assembled, DOCX") << true << "DOCX";
    }
    void tagDocument()
    {
        QFETCH(bool, assemble);
        QFETCH(QString, format);
        ConnectedDatabase d;
        // Tag 7 is linked to groups 3, 1 and 2 in that order, which differs from the order of
        // numbers and names. Its link to a work lies between them, and group 2 also carries tag 8,
        // so the query must leave out works and keep to the one tag.
        d.c->exec(QStringLiteral("INSERT INTO oeu (idoeu, titrelong) VALUES (1,'La Nuit');"
                                 "INSERT INTO groupes (idgroupe, nom) VALUES (1,'A'),(2,'B'),(3,'C');"
                                 "INSERT INTO tags (idtag, name, objecttype) VALUES (7,'Pop','G'),(8,'Rock','G');"
                                 "INSERT INTO taglinks (idtag, idgroupe) VALUES (7,3),(7,1),(8,2);"
                                 "INSERT INTO taglinks (idtag, idoeu) VALUES (7,1);"
                                 "INSERT INTO taglinks (idtag, idgroupe) VALUES (7,2);"));
        const QString ext = format == u"PDF" ? QStringLiteral(".pdf") : QStringLiteral(".docx");
        // The name handed over is the shown one, "Pop (3)", while the table holds "Pop"; the
        // caption and file name must follow the former.
        const DocumentRequest r = TagDocumentRequest(*d.c, templateOf("", format, assemble), {7, "Pop (3)"}, kFolder);
        QCOMPARE(r.caption, QStringLiteral("Pop (3)"));
        if (!assemble) {
            // Whole, the tag itself is the object of a single job, which carries the file name.
            QCOMPARE(jobs(r, kFolder), QStringList{"T7_Pop (3)" + ext + "|tag|7"});
            QVERIFY(r.assembleInto.isEmpty());
            QVERIFY(r.keepOpen);
        } else {
            // Assembled, the file name moves to assembleInto and the groups' jobs have none of
            // their own.
            QCOMPARE(r.assembleInto, kFolder + "T7_Pop (3)" + ext);
            // the groups in the order they were linked, works left out
            QCOMPARE(jobs(r, kFolder), (QStringList{"|groupe|3", "|groupe|1", "|groupe|2"}));
            QVERIFY(!r.keepOpen);
        }
    }
};

// The class is declared in a source file, so the moc output has to be included after it for its
// slots to be found.
VESK_TEST_MAIN(TestGroupDocuments)
#include "tst_group_documents.moc"
