/*
 * Checks the data module against a real database: each test writes its rows as plain SQL through
 * exec, calls the module through m_dm, then reads the outcome from the module's own queries or
 * through scalar. Qt Test calls init before each test function and cleanup after it, so every test
 * gets its own fixture and may use fixed keys. Messages are caught by a RecordingPrompter, which
 * has to exist before the call that shows them.
 */
#include "shell/DataModule.h"
#include "shell/Utils.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vesk;

// The data module's lookups and services on a database of the program's schema.
class TestLookups : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Points into m_f, which owns the module; usable only between init and cleanup.
    TDM* m_dm = nullptr;

    void exec(const QString& sql) { m_f->exec(sql); }
    QString scalar(const QString& sql) { return m_f->scalar(sql); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_dm = m_f->dm.get();
    }
    void cleanup() { m_f.reset(); }

    void periodLabels()
    {
        // Period 1 covers two quarters and period 2 only one. Neither has a label of its own, so
        // theirs must be worked out from the dates.
        exec("INSERT INTO periodes (idperiode, datemin, datemax) VALUES (1, '2022-07-01', '2022-12-31'), "
             "(2, '2022-07-01', '2022-09-30')");
        // A stored label wins over the computed one: subtitle_lo stays S1, while the English label
        // still comes from the dates.
        exec("INSERT INTO periodes (idperiode, datemin, datemax, subtitle_lo) VALUES (3, '2023-01-01', '2023-06-30', "
             "'S1')");
        m_dm->OpenLookups();
        db::Query& p = m_dm->qPeriodes;
        QCOMPARE(p.rowCount(), 3);
        QCOMPARE(p.value(u"idperiode").toInt(), 3); // newest first
        QCOMPARE(p.text(u"subtitle_lo"), QString("S1"));
        QCOMPARE(p.text(u"subtitle_en"), QString("2023Q1-2023Q2"));
        p.next();
        // Periods 1 and 2 start on the same day; period 2, the shorter one, comes first. One
        // quarter gives a single label, not a range, with T in French and Q in English.
        QCOMPARE(p.text(u"subtitle_lo"), QString("2022T3"));
        p.next();
        QCOMPARE(p.text(u"subtitle_lo"), QString("2022T3-2022T4"));
        QCOMPARE(p.text(u"subtitle_en_short"), QString("2022Q3-2022Q4"));
        QCOMPARE(p.text(u"dates"), QString("2022-07-01 -> 2022-12-31"));
        QCOMPARE(p.text(u"messagedecompte"), QString(""));
        // A null QString equals an empty one, so the comparison above cannot tell them apart; the
        // null check does.
        QVERIFY(!p.isNull(u"messagedecompte"));
    }

    void languageSwitchOfTheLookups()
    {
        exec("INSERT INTO territoires (tisn, nom, nom_en) VALUES (250, 'FRANCE', 'France'), (276, 'ALLEMAGNE', "
             "'Germany')");
        // The contract type is read below without a locate, so the inserted row must be the only
        // one.
        exec("DELETE FROM typescontrats");
        exec("INSERT INTO typescontrats (idtypecontrat, name, name_en) VALUES (1, 'Cession', 'Assignment')");
        m_dm->OpenLookups();
        QVERIFY(m_dm->qLuTerritoires.locate({"tisn"}, {276}));
        QCOMPARE(m_dm->qLuTerritoires.text(u"nom"), QString("ALLEMAGNE"));
        m_dm->plsController1LanguageChanged("de"); // any language but French shows the English names
        // The row is looked for again, as the test does not rely on the cursor keeping its place
        // through the switch.
        QVERIFY(m_dm->qLuTerritoires.locate({"tisn"}, {276}));
        QCOMPARE(m_dm->qLuTerritoires.text(u"nom"), QString("Germany"));
        QCOMPARE(m_dm->qLuTerritoires.text(u"nom_fr"), QString("ALLEMAGNE"));
        QCOMPARE(m_dm->qTypesContrats.text(u"name"), QString("Assignment"));
    }

    void groupList()
    {
        // Group 1 has a work and no tag, group 2 has two tags and no work, so each shows one side
        // of the list.
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Sans tag'), (2, 'Deux tags')");
        exec("INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'A', 'G'), (2, 'B', 'G')");
        exec("INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 2), (2, 2)");
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (10, 'Une')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 10)");
        m_dm->RefreshViewListeGroupesOeuvres();
        QStringList rows;
        db::Query& g = m_dm->qListeGroupesOeuvres;
        for (g.first(); !g.eof(); g.next())
            rows << g.text(u"nom") + "/" + g.text(u"tagname") + "/" + g.text(u"nboe");
        // Sorting makes the comparison independent of the order of the query.
        rows.sort();
        // A group appears once for each of its tags; one without a tag appears under the two
        // built-in headings instead. The last figure is its number of works.
        QCOMPARE(rows, (QStringList{"Deux tags/A/0", "Deux tags/B/0", "Sans tag/● 10 derniers groupes créés ●/1",
                                    "Sans tag/● Groupes sans tag associé ●/1"}));
    }

    void dynamicGroupsGetAFreeName()
    {
        // The plain name and number 2 are both taken, so the first free name is number 3.
        exec("INSERT INTO groupes (nom) VALUES ('Acteurs'), ('Acteurs (2)')");
        exec("INSERT INTO ad (idad, nom) VALUES (7, 'Dupont')");
        int id = 0;
        QCOMPARE(m_dm->CreerGroupeDynamique("Acteurs", 4, "IDAD=7", id), QString("Acteurs (3)"));
        QCOMPARE(
            scalar(
                QString("SELECT nom || '|' || idtypegroupe || '|' || dynamiccondition FROM groupes WHERE idgroupe=%1")
                    .arg(id)),
            QString("Acteurs (3)|4|IDAD=7"));
        QVERIFY(m_dm->qListeGroupesOeuvres.isActive());
    }

    void groupFromSelection()
    {
        test::RecordingPrompter prompts;
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'a'), (2, 'b')");
        int opened = -1;
        // The opener keeps a reference to a local variable, hence the empty function registered at
        // the end of the test.
        RegisterRecordOpener("idgroupe", [&](int id) { opened = id; });
        // Work 2 is given twice and must be linked once; the order of the selection does not
        // matter either.
        const int id = m_dm->CreateGroupFromSelection({2, 1, 2}, "Choix", true);
        QVERIFY(id > 0);
        QCOMPARE(opened, id);
        QCOMPARE(
            scalar(
                QString("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1").arg(id)),
            QString("1,2"));
        QCOMPARE(prompts.messages, QStringList{"Création de groupe / Groupe Choix créé"});
        // A work that does not exist: nothing of the group stays.
        const QString before = scalar("SELECT count(*) FROM groupes");
        // Work 1 exists and 999 does not, so a half-filled group would be possible without a
        // rollback. The result is then -1 instead of a key above 0.
        QCOMPARE(m_dm->CreateGroupFromSelection({1, 999}, "Raté", false), -1);
        QVERIFY(prompts.messages.last().startsWith("Erreur: "));
        QCOMPARE(scalar("SELECT count(*) FROM groupes"), before);
        RegisterRecordOpener("idgroupe", {});
    }

    void recordOpenerAndLookupQueries()
    {
        QList<int> opened;
        RegisterRecordOpener("idoeu", [&](int id) { opened << id; });
        // The key name is matched whatever its case. A null key and a name without opener are
        // passed over silently, so only 12 arrives.
        OpenRecordByKey("IDOEU", 12);
        OpenRecordByKey("idoeu", QVariant());
        OpenRecordByKey("idnothing", 3);
        QCOMPARE(opened, QList<int>{12});
        // Lookup names, unlike the key names above, are matched with their case.
        QVERIFY(GetLookupQuery("lu_IDAD").isEmpty());
        // every lookup query runs on the schema
        for (const char* name : {"lu_idgroupe", "lu_idcontrat", "lu_iddyncondition", "lu_exa", "lu_idad", "lu_idgrprub",
                                 "lu_idtaggrp", "lu_idtagoeu", "lu_idimport", "lu_idtp", "lu_idper", "lu_ctrygroup"})
            m_dm->PgConnection1.exec(GetLookupQuery(name));
        RegisterRecordOpener("idoeu", {});
    }

    void sectionNames()
    {
        test::RecordingPrompter prompts;
        m_dm->FindRubriques();
        QCOMPARE(prompts.messages.value(0), QString("Aucune nouvelle rubrique n'a été trouvée"));
        // a description typed by the user stays as it is
        exec("INSERT INTO rubriques (code, scode, nom, descr) VALUES (12, '12', NULL, NULL), "
             "(13, '13', '', 'Écrite à la main')");
        // Heading 12 gets name and description, 13 only its name, and 34 is added: three in all.
        // Heading 56, found only under numrepart 500, is left out.
        exec("INSERT INTO repartdg (numrepart, rubrique, rubnom) VALUES (600, '12', 'Radio'), (600, '34', 'Télé'), "
             "(500, '56', 'Ancienne'), (600, '13', 'Cinéma')");
        m_dm->FindRubriques();
        QCOMPARE(prompts.messages.value(1), QString("3 nouvelle(s) rubrique(s) renseignée(s)"));
        // Joining with a null gives null in SQL, so a heading left without name or description
        // would drop out of this text.
        QCOMPARE(scalar("SELECT string_agg(code || ':' || scode || ':' || nom || ':' || descr, ',' ORDER BY code) "
                        "FROM rubriques"),
                 QString("12:12:Radio:Radio,13:13:Cinéma:Écrite à la main,34:34:Télé:Télé"));
        // every heading named: nothing found, nothing changed
        m_dm->FindRubriques();
        QCOMPARE(prompts.messages.value(2), QString("Aucune nouvelle rubrique n'a été trouvée"));
    }

    void serverCodeMaintenance()
    {
        test::RecordingPrompter prompts;
        m_dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + "/";
        // ReloadCode switches to the role in DBOwner, so it must be one that exists on the server;
        // the fixture's own user does.
        m_dm->DBOwner = m_f->db.params().user;
        m_dm->DBUser = m_f->db.params().user;
        QStringList steps;
        m_dm->reportStep = [&](const QString& s) { steps << s; };
        m_dm->ReloadCode();
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join("\n")));
        QCOMPARE(steps.size(), 3);
        // Keys written by hand leave the sequence behind; the repair moves it on.
        exec("INSERT INTO oeu (idoeu) VALUES (500)");
        // The highest key is 500, so the next one drawn from the sequence must be 501.
        m_dm->fixsequences();
        QCOMPARE(scalar("INSERT INTO oeu DEFAULT VALUES RETURNING idoeu"), QString("501"));
        m_dm->DBOwner = "no_such_owner";
        m_dm->ReloadCode();
        QVERIFY(prompts.messages.value(0).startsWith("Erreur sur SET ROLE no_such_owner : "));
    }

    void filtersOfBothFolders()
    {
        QTemporaryDir program, user;
        auto write = [](const QString& path, const QByteArray& xml) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(xml);
        };
        // The five files cover a filter present in both folders, a template, an explicit
        // non-template, and XML cut off in the middle.
        write(program.filePath("Filters/sacem.veskrightsfilter"), "<filter name=\"SACEM\" type=\"DG\"/>");
        write(program.filePath("Filters/modele.veskrightsfilter"), "<filter name=\"Modèle\" istemplate=\"1\"/>");
        write(program.filePath("Filters/zz.veskrightsfilter"), "<filter name=\"Autre\" istemplate=\"0\"/>");
        write(program.filePath("Filters/bad.veskrightsfilter"), "<filter name=");
        write(user.filePath("Filters/sacem.veskrightsfilter"), "<filter name=\"SACEM perso\"/>");
        m_dm->ProgramFolder = program.path() + "/";
        m_dm->WorkstationId = "W";
        // The user's folder is looked up under the workstation's id, so WorkstationId is set
        // first.
        SetSetting("W.userdir", user.path());
        test::RecordingPrompter prompts;
        m_dm->RefreshRightsFiltersList();
        QCOMPARE(prompts.messages.size(), 1); // the unreadable file, named
        QVERIFY(prompts.messages[0].startsWith(program.filePath("Filters/bad.veskrightsfilter") + ": "));
        db::MemTable& f = m_dm->vtFiltres;
        // Four files can be read: the template is not listed and the two named sacem make one row.
        // "Autre" comes first though its file is zz, so the order is not that of the file names.
        QCOMPARE(f.rowCount(), 2);
        QCOMPARE(f.valueAt(0, f.fieldNo(u"Name")).toString(), QString("Autre"));
        QCOMPARE(f.valueAt(1, f.fieldNo(u"Name")).toString(), QString("SACEM perso"));
        QCOMPARE(f.valueAt(1, f.fieldNo(u"overloaded")).toBool(), true);
        // The user's file gives no type, so DG is kept from the program's file while name and path
        // come from the user's.
        QCOMPARE(f.valueAt(1, f.fieldNo(u"Type")).toString(), QString("DG"));
        QCOMPARE(f.valueAt(1, f.fieldNo(u"Filename")).toString(), user.filePath("Filters/sacem.veskrightsfilter"));
    }
};

// Its group helpers show the wait cursor, which needs the GUI application.
VESK_GUI_TEST_MAIN(TestLookups)
#include "tst_lookups.moc"
