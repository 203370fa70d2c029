// The windows of discs and disc groups, opened as the ribbon opens them:
// discs made from the imported lines, the reference filter, the record and
// its linked works, a work group per disc, the phonographic check with its
// two reports read back from PDF, the hit parade, and a disc group that is
// created from its tab guard and receives a dropped disc.
#include "app/Registration.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/report/Render.h"
#include "platform/report/ReportPreview.h"
#include "reports/DiscReports.h"
#include "reports/DiscRules.h"
#include "reports/FicheDisque.h"
#include "reports/GroupesDisques.h"
#include "reports/ListeDis.h"
#include "reports/ListeGroupesDisques.h"
#include "reports/VerifGroupeDisques.h"
#include "reports/VerifSupport.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/FrenchCaptions.h"
#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace vesk;

// Each test function gets a new database and prompter, but the form host, the default locale and
// the translations belong to the process and outlive it; cleanup has to put back what a test may
// have changed there.
class TestDiscWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Stands in for the user: a test queues the answer before the action that asks, and reads the
    // texts shown from the messages.
    std::unique_ptr<test::RecordingPrompter> m_p;
    QTemporaryDir m_dir;

    // Gives null when the form under that name is of another type, so callers verify the pointer
    // first. The names are known only after the registration in initTestCase.
    template<typename T> T* open(const char* name)
    {
        return qobject_cast<T*>(ShowOrCreateForm(QString::fromLatin1(name)));
    }
    // Used for windows opened by an action, which hands back no pointer. It returns the first open
    // form of the type, so a test should not have two of them open when it matters which one is
    // meant.
    template<typename T> T* find()
    {
        for (QWidget* w : FormHost::current().forms())
            if (auto* t = qobject_cast<T*>(w))
                return t;
        return nullptr;
    }
    QString scalar(const QString& sql) { return m_f->scalar(sql); }
    // Returns one text per page. The name becomes the file name, so two reports with the same name
    // share one file and the later one replaces the earlier.
    QStringList pdf(const report::PreparedReport& r, const QString& name)
    {
        const QString file = m_dir.filePath(name + ".pdf");
        report::writePdf(r, file);
        return test::PdfPages(file);
    }

    // Two works on disc A 1 paid in distributions 700 and 701; beneficiary
    // AD2 paid on two quantities of work W2.
    void fixture()
    {
        // Amounts used by the tests below: disc A 1 gets 12.5 for W1 and 3.25 + 4 = 7.25 for W2,
        // 19.75 in all; disc B 2 adds 1, which makes 20.75. The "%1" in the title reveals any text
        // built by successive arg() calls, where a later argument would replace it. Work 3 has no
        // imported line yet.
        m_f->exec("INSERT INTO oeu (idoeu, cocv, titrelong) VALUES (1, 'W1', 'Premier titre'), "
                  "(2, 'W2', 'Second titre'), (3, 'W3', 'Troisième');"
                  "INSERT INTO rights (idoeu, sacem_refprefixe, sacem_refsuffixe, sacem_disque_codebarreean, "
                  "  sacem_disque_codedisque, sacem_disque_titredisque, sacem_numrepart, sacem_repartorigine, "
                  "  sacem_typerepart, qty, amountpaid, sharecollected, sacem_adapayer, sacem_adorigine, "
                  "  sacem_nomadorigine) VALUES "
                  "(1, 'A', '1', '111', 'D1', 'Album %1', 700, 690, 1, 1000, 12.5, 50, 'AD1', '000000000', NULL), "
                  "(2, 'A', '1', '111', 'D1', 'Album %1', 700, 690, 1, 1000, 3.25, 25, 'AD2', '123456789', 'GEMA'), "
                  "(2, 'A', '1', '111', 'D1', 'Album %1', 701, 690, 1, 1200, 4, 25, 'AD2', '123456789', 'GEMA'), "
                  "(1, 'B', '2', '222', 'D2', 'Autre disque', 700, 690, 1, 5, 1, 50, 'AD1', '000000000', NULL)");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts hold French numbers such as "12,50" and "1 000", so the locale is set
        // before a form or report is made.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        RegisterAllSubsystems();
    }
    // Runs before each test function, so ids and counts start afresh and no message of an earlier
    // test remains.
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
    }
    void cleanup()
    {
        // QTest calls cleanup after a failed check too, so a test that stops while in English does
        // not pass that language on to the next.
        i18n::Translations::instance().setLanguage("fr");
        // The forms go first: their data sets work on the connection of the fixture, which is
        // released last.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_p.reset();
        m_f.reset();
    }

    // Follows one disc through the list, its filter, the work groups and its record. The steps
    // build on each other: the record expects the two links that the creation made.
    void discListAndRecord()
    {
        fixture();
        auto* list = open<TFListeDis>("TFListeDis");
        QVERIFY(list);
        QCOMPARE(open<TFListeDis>("TFListeDis"), list); // one list
        // The fixture only inserts imported lines; the discs do not exist until the action below
        // makes them.
        QCOMPARE(list->grid->rowCount(), 0);
        // Four imported lines give two discs, since the three lines of A 1 share their reference
        // and barcode.
        list->aCreerNouveauxDisques->trigger();
        QCOMPARE(m_p->messages.last(), QString("Création de disques / Création terminée, 2 disque(s)"));
        QCOMPARE(list->grid->rowCount(), 2);
        // The title keeps its "%1".
        QVERIFY(list->qListe.locate({"nom"}, {"Album %1"}));
        // W2 has two imported lines on this disc but is linked once, so the count is 2 and not 3.
        QCOMPARE(list->qListe.value(u"nboeuvres").toInt(), 2);
        list->aCreerNouveauxDisques->trigger();
        QCOMPARE(m_p->messages.last(), QString("Création de disques / Création terminée, 0 disque(s)"));

        // The filter: upper-cased as typed, a bad expression named.
        QTest::keyClicks(list->ERefContient, "b");
        QCOMPARE(list->ERefContient->text(), QString("B"));
        list->aActualiser->trigger();
        QCOMPARE(list->grid->rowCount(), 1);
        // Emptied so that the size check below counts the messages of the bad pattern alone.
        m_p->clear();
        // The open parenthesis is never closed, which makes the expression invalid. The user must
        // get exactly one message, not one per failed step.
        list->ERefContient->setText("A(");
        list->aActualiser->trigger();
        QCOMPARE(m_p->messages.size(), 1);
        QVERIFY2(m_p->messages.at(0).contains("n'est pas une expression régulière valide"),
                 qPrintable(m_p->messages.at(0)));
        // An empty filter shows the full list again, also after a failed search.
        list->ERefContient->clear();
        list->aActualiser->trigger();
        QCOMPARE(list->grid->rowCount(), 2);
        test::Screenshot(list, "discs_list");

        // A work group per disc, named once each.
        QVERIFY(list->qListe.locate({"nom"}, {"Album %1"}));
        list->aCreerGroupe->trigger();
        list->aCreerGroupe->trigger();
        // Both groups hold the two works of the disc, and the second gets " (2)" after its name.
        // Ordering by id keeps the joined text in the order of creation.
        QCOMPARE(scalar("SELECT string_agg(nom || '=' || (SELECT count(*) FROM oegroupes o WHERE o.idgroupe = "
                        "g.idgroupe), ',' ORDER BY idgroupe) FROM groupes g WHERE idtypegroupe = 2"),
                 QString("Album %1=2,Album %1 (2)=2"));

        // The record: its works once the tab is chosen, one added by code.
        list->aModifier->trigger();
        auto* record = find<TFFicheSupport>();
        QVERIFY(record);
        // The links are read only when their page is chosen, so opening the record alone must
        // leave this query closed.
        QVERIFY(!record->qLiens.isActive());
        // isVisibleTo tells whether the button would show along with the record, which gives an
        // answer even if the window itself is not on screen.
        QVERIFY(!record->BEnregistrer->isVisibleTo(record));
        record->PageControl->setCurrentIndex(1);
        QVERIFY(record->qLiens.isActive());
        QCOMPARE(record->qLiens.rowCount(), 2);
        // Work 3 now has an imported line for reference A 1 but no link, so it is the single code
        // offered; W1 and W2 are linked already. The links are reopened by hand because the line
        // was added behind the record's back.
        m_f->exec("INSERT INTO rights (idoeu, sacem_refprefixe, sacem_refsuffixe) VALUES (3, 'A', '1')");
        record->OuvrirLiens();
        QCOMPARE(record->ELCBcocv->count(), 1);
        // The code is typed into the box, not picked from its list, so the button has to work from
        // the text.
        record->ELCBcocv->setEditText("W3");
        record->BAjouter->click();
        QCOMPARE(record->qLiens.rowCount(), 3);
        // The new link must carry both the disc's id and its reference with the work's code.
        // concat_ws writes the test on the id as "t".
        QCOMPARE(scalar("SELECT concat_ws(':', id_disque IS NOT NULL, refprefixe, refsuffixe, cocv) FROM doeu "
                        "WHERE idoeu = 3"),
                 QString("t:A:1:W3"));
        // The number of occurrences is written to its link alone.
        QVERIFY(record->qLiens.locate({"idoeu"}, {3}));
        record->qLiens.edit();
        record->qLiens.setValue(u"nboccurences", 2);
        record->qLiens.post();
        // Ordered by work, so the 2 belongs to work 3 and the links of works 1 and 2 are
        // untouched. COALESCE makes an unset number read as 0.
        QCOMPARE(scalar("SELECT string_agg(COALESCE(nboccurences, 0)::text, ',' ORDER BY idoeu) FROM doeu d "
                        "JOIN disques s ON s.id_disque = d.id_disque WHERE s.refprefixe = 'A'"),
                 QString("0,0,2"));
        record->PageControl->setCurrentIndex(0);
        test::Screenshot(record, "disc_record");

        // Closing with unsaved edits asks; Cancel keeps the window.
        record->qDisque.edit();
        record->qDisque.setValue(u"artiste", "Quelqu'un");
        // The same button was hidden before the edit; a changed field brings it out.
        QVERIFY(record->BEnregistrer->isVisibleTo(record));
        m_p->clear();
        // The answer must be queued before close(), which asks at once and returns false when the
        // user cancels.
        m_p->answers.enqueue(Answer::Cancel);
        QVERIFY(!record->close());
        QCOMPARE(m_p->messages.size(), 1);
        m_p->answers.enqueue(Answer::Yes);
        // Yes saves and then closes. The record is not used after this; the saved value is read
        // from the table instead.
        QVERIFY(record->close());
        QCOMPARE(scalar("SELECT artiste FROM disques WHERE refprefixe = 'A'"), QString("Quelqu'un"));
    }

    // Checks disc A 1 on screen and then in both of its reports, so the same sums can be followed
    // from the fixture to the page.
    void phonographicCheck()
    {
        fixture();
        QCOMPARE(discs::CreateDiscsFromRights(m_f->dm->PgConnection1), 2);
        auto* list = open<TFListeDis>("TFListeDis");
        QVERIFY(list->qListe.locate({"nom"}, {"Album %1"}));
        list->ERepartDe->setValue(700);
        list->ERepartA->setValue(0); // up to 999
        list->aVerifier->trigger();
        auto* check = find<TFVerifSupport>();
        QVERIFY(check);
        QCOMPARE(check->lResume->text(), QString(" Support : Album %1\n Répartitions:  700 à 999"));
        // Three imported lines of A 1 lie in the range, for two works; the line of disc B 2 stays
        // out. The beneficiary table has three rows because AD2 was paid on two quantities.
        QCOMPARE(check->qDetail.rowCount(), 3);
        QCOMPARE(check->tOeuvre.rowCount(), 2);
        QCOMPARE(check->tBenef.rowCount(), 3);
        // W2 is reported because AD2 was paid on 1000 units in distribution 700 and on 1200 in
        // 701. W1 has one quantity only and passes.
        QCOMPARE(check->lErreurs->text(), QString("Erreur:W2\n"));
        QVERIFY(check->tQte.locate({"codead"}, {"AD2"}));
        QCOMPARE(check->tQte.text(u"tag"), QString("BAD"));
        test::Screenshot(check, "disc_check");
        // A work of the summary opens on its beneficiaries' rows only.
        QVERIFY(check->tOeuvre.locate({"cocv"}, {"W1"}));
        // The record number identifies the row to expand, so it is taken while the data set still
        // stands on W1.
        const int w1 = check->tOeuvre.recNo();
        check->gResume->setDetailExpanded(w1, true);
        grid::DataGrid* benef = check->gResume->detailGrid(w1);
        QVERIFY(benef);
        // The expected number is counted from the whole table. The check that follows demands some
        // rows for W1 and some for another work; otherwise a detail grid without a filter would
        // pass as well.
        int underW1 = 0;
        for (int r = 0; r < check->tBenef.rowCount(); ++r)
            underW1 += check->tBenef.valueAt(r, "cocv").toString() == "W1";
        QVERIFY(underW1 > 0 && underW1 < check->tBenef.rowCount());
        QCOMPARE(benef->rowCount(), underW1);
        for (int r = 0; r < benef->dataSet()->rowCount(); ++r)
            QCOMPARE(benef->dataSet()->valueAt(r, "cocv").toString(), QString("W1"));
        // The summary button shows its report in a preview.
        check->BResume->click();
        // The preview may be a child of the check or a window of its own, so both places are
        // searched. QTRY_VERIFY keeps the event loop running and retries until it appears or the
        // time is up.
        QTRY_VERIFY(check->findChild<report::ReportPreview*>() || [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<report::ReportPreview*>(w))
                    return true;
            return false;
        }());

        const QStringList detail = pdf(check->PrepareDetail(), "detail");
        QCOMPARE(detail.size(), 1);
        const QString d = detail.at(0);
        // The W2 line sums 1000 + 1200 = 2 200 units and 3,25 + 4,00 = 7,25 €; with the 12,50 € of
        // W1 the total is 19,75 €. In "690/700" the origin comes before the distribution that
        // paid. A failure prints the missing text and the whole page.
        for (const char* expected :
             {"VERIFICATION DU SUPPORT (détail)", "Album %1 (A1)", "Repartitions 700 à 999", "Premier titre W1",
              "AD1 *Local* 1 1 000 12,50 € 50,00 % 690/700", "AD2 GEMA 1 1 200 4,00 € 25,00 % 690/701", "2 200 7,25 €",
              "TOTAL GÉNÉRAL 19,75 €", "Page 1 sur 1"})
            QVERIFY2(d.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + d));

        // The pages are joined because the tests only ask that the texts occur, not on which page.
        const QStringList summary = pdf(check->PrepareResume(), "summary");
        const QString s = summary.join('\n');
        for (const char* expected : {"RÉSUMÉ DES VÉRIFICATIONS SUPPORT", "Premier titre 1 000 12,50 € 50,00 %",
                                     "Second titre 2 200 7,25 € 25,00 %", "Total : 19,75 €"})
            QVERIFY2(s.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + s));
    }

    void emptyCheckAndHitParade()
    {
        fixture();
        discs::CreateDiscsFromRights(m_f->dm->PgConnection1);
        // Built directly instead of through the list, so it is added to the form host by hand;
        // cleanup deletes the forms it finds there.
        auto* check = new TFVerifSupport(m_f->dm->PgConnection1);
        FormHost::current().addForm(check);
        // The numbers given reach neither distribution 700 nor 701, so the check starts with no
        // lines at all.
        check->Demarre(1, 2, 1, "Rien");
        QCOMPARE(check->tOeuvre.rowCount(), 0);
        // No work means no error to report, and the detail report must still print its title and a
        // total of zero.
        QVERIFY(check->lErreurs->text().isEmpty());
        const QString d = pdf(check->PrepareDetail(), "empty").join('\n');
        QVERIFY2(d.contains("VERIFICATION DU SUPPORT (détail)") && d.contains("TOTAL GÉNÉRAL 0,00 €"), qPrintable(d));

        // Disc A 1 gets 1500 + 1500 = 3000 units for W1 and disc B 2 gets 10, which puts the first
        // disc on top.
        m_f->exec("INSERT INTO repartphono (refprefixe, refsuffixe, cocv, qte) VALUES ('A', '1', 'W1', 1500), "
                  "('A', '1', 'W1', 1500), ('B', '2', 'W1', 10)");
        // The report is given the address of this query, so the query stays open and alive until
        // the pages are prepared.
        db::Query q(m_f->dm->PgConnection1, discs::HitParadeSql());
        q.open();
        const QString h = pdf(discs::HitParadeReport(&q)->prepare(), "hitparade").join('\n');
        QVERIFY2(h.contains("Hit parade des disques"), qPrintable(h));
        // After the total of 3 000 comes the number of linked works, 2, although only W1 has
        // quantities.
        QVERIFY2(h.contains("Album %1 3 000 2"), qPrintable(h));
        QVERIFY2(h.indexOf("Album %1") < h.indexOf("Autre disque"), qPrintable(h));
        QVERIFY2(h.contains("Imprimé le"), qPrintable(h));
    }

    // Takes a group from its first unsaved state to its deletion, with the list of discs open
    // beside it as the source of the drops.
    void discGroup()
    {
        fixture();
        discs::CreateDiscsFromRights(m_f->dm->PgConnection1);
        auto* discList = open<TFListeDis>("TFListeDis");
        auto* groups = open<TFListeGroupesDisques>("TFListeGroupesDisques");
        QVERIFY(groups);
        TFGroupesDisques* g = groups->aAjouterExecute();
        QVERIFY(g);
        // The name is only in the edit buffer at this point; no row is written until the question
        // on the tab change is answered with Yes.
        g->tGroupe.setValue(u"nom", "Compilation %1");
        // The tab of discs asks to create the group first.
        m_p->answers.enqueue(Answer::Cancel);
        g->PC->setCurrentIndex(1);
        // Cancel puts the first page back and leaves the table empty, so the tab change has no
        // lasting effect.
        QCOMPARE(g->PC->currentIndex(), 0);
        QCOMPARE(scalar("SELECT count(*) FROM groupesdisques"), QString("0"));
        m_p->answers.enqueue(Answer::Yes);
        g->PC->setCurrentIndex(1);
        QCOMPARE(g->PC->currentIndex(), 1);
        // Links need the id of the group, which exists only once the group is written; this is why
        // the page of discs cannot open earlier.
        QVERIFY(g->groupId() > 0);
        QCOMPARE(scalar("SELECT nom FROM groupesdisques"), QString("Compilation %1"));
        QVERIFY(g->qDisques.isActive());
        QCOMPARE(g->qDisques.rowCount(), 0);

        // Discs dropped from the list of discs, once each; a grid without
        // discs is refused.
        QVERIFY(discList->qListe.locate({"nom"}, {"Album %1"}));
        // The source of a drag may be the viewport of the disc grid or its view; the first drops
        // use the viewport and the last one the view. The grid of groups is refused.
        QVERIFY(g->acceptsDrag(discList->grid->view()->viewport()));
        QVERIFY(!g->acceptsDrag(groups->grid->view()));
        g->dropFrom(discList->grid->view()->viewport());
        // Dropping the same disc again must add no second link, hence one row after two drops.
        g->dropFrom(discList->grid->view()->viewport());
        QCOMPARE(g->qDisques.rowCount(), 1);
        QCOMPARE(g->qDisques.text(u"reference"), QString("A1"));
        // A drop takes the current row of the list, so moving the list to another disc changes
        // what is dropped.
        QVERIFY(discList->qListe.locate({"nom"}, {"Autre disque"}));
        g->dropFrom(discList->grid->view());
        QCOMPARE(g->qDisques.rowCount(), 2);
        QCOMPARE(scalar("SELECT count(*) FROM groupesdisqueslink"), QString("2"));

        // A follow-up note, then detaching a disc.
        g->PC->setCurrentIndex(3);
        g->aSuiviAjouter->trigger();
        g->tSuivi.setValue(u"titre", "RV");
        g->aSuiviOk->trigger();
        // The note was never marked secret. In SQL a null would turn the whole joined text into
        // null, so this result shows that false itself was stored.
        QCOMPARE(scalar("SELECT titre || ':' || issecret FROM groupesdisquessuivi"), QString("RV:false"));
        g->PC->setCurrentIndex(1);
        test::Screenshot(g, "disc_group");
        // Detaching asks for confirmation; the answer removes one of the two links.
        m_p->answers.enqueue(Answer::Yes);
        g->aDisqueDetacher->trigger();
        QCOMPARE(g->qDisques.rowCount(), 1);
        // Becomes null when the window is destroyed. Saving closes the group, possibly only after
        // a turn of the event loop, so the pointer is polled and g is not used any more.
        QPointer<TFGroupesDisques> closed(g);
        g->BEnregistrer->click();
        QTRY_VERIFY(closed.isNull());

        // Deleting the group from the list: its links go, its discs stay.
        groups->aActualiser->trigger();
        QCOMPARE(groups->tGroupes.rowCount(), 1);
        test::Screenshot(groups, "disc_groups_list");
        // The question must find its answer waiting. Only the group and its links go; both discs
        // are still counted at the end.
        m_p->answers.enqueue(Answer::Yes);
        groups->aSupprimer->trigger();
        QCOMPARE(groups->tGroupes.rowCount(), 0);
        QCOMPARE(scalar("SELECT count(*) FROM groupesdisqueslink"), QString("0"));
        QCOMPARE(scalar("SELECT count(*) FROM disques"), QString("2"));
    }

    // Checks all discs of a group together, where the quantities of one work are compared across
    // discs and not only within one.
    void discGroupCheck()
    {
        fixture();
        discs::CreateDiscsFromRights(m_f->dm->PgConnection1);
        // Quotes and brackets in the names must come out unchanged on screen and in print. One
        // note has a null secret mark and one is secret, with the secret one being later.
        m_f->exec("INSERT INTO ad (idad, nom) VALUES (1, 'Auteur Un');"
                  "INSERT INTO copyrightad (idoeu, idad, role, qpdepsacem, qpdrmsacem, qpphonosacem) VALUES "
                  "(1, 1, 'A', 50, 25, 100);"
                  "INSERT INTO groupesdisques (id_groupesdisques, nom, interprete, reference, notes) VALUES "
                  "(1, 'L''intégrale', 'Groupe [x]', 'R''1', 'Notes du groupe');"
                  "INSERT INTO groupesdisqueslink (id_groupesdisques, id_disque) "
                  "SELECT 1, id_disque FROM disques;"
                  "INSERT INTO groupesdisquessuivi (id_groupesdisques, datesuivi, type, issecret, titre, notes) VALUES "
                  "(1, '2026-01-05', 0, NULL, 'Rendez-vous', 'Vu la société'), "
                  "(1, '2026-02-01', 2, true, 'Secret', 'Ne pas diffuser')");
        // Started from the group record with empty fields: 0 to 999.
        auto* groups = qobject_cast<TFListeGroupesDisques*>(ShowOrCreateForm(QStringLiteral("TFListeGroupesDisques")));
        QVERIFY(groups->tGroupes.locate({"id_groupesdisques"}, {1}));
        TFGroupesDisques* g = groups->aModifierExecute();
        QVERIFY(g);
        g->BAnalyse->click();
        auto* check = find<TFVerifGroupeDisques>();
        QVERIFY(check);
        QCOMPARE(check->lResume->text(), QString(" Groupe : L'intégrale (Groupe [x])\n Répartitions:  0 à 999"));
        // Three lines of disc A 1 and one of B 2. W1 occurs on both discs yet makes a single work
        // row, so there are two.
        QCOMPARE(check->qdetail.rowCount(), 4);
        // Both works are reported below: work 2 for the 1000 and 1200 units of AD2, work 1 only
        // because the discs are compared with each other.
        QCOMPARE(check->kbmoe.rowCount(), 2);
        // Work 1 paid to AD1 on 1 000 units on one disc and 5 on the other.
        QCOMPARE(check->lErreurs->text(), QString("Erreur:1\nErreur:2\n"));
        test::Screenshot(check, "disc_group_check");

        // Without bounds the range takes in every distribution of the fixture, and the total is
        // the 19,75 € of disc A 1 plus the 1,00 € of B 2.
        const QString d = pdf(check->PrepareDetail(), "group_detail").join('\n');
        for (const char* expected :
             {"VERIFICATION DU GROUPE (détail)", "L'intégrale (Groupe [x]) R'1", "Repartitions 0 à 999",
              "690 (700) 1000 50,00 % 12,50 € 1 A1 AD1 *Local*", "TOTAL GÉNÉRAL 20,75 €"})
            QVERIFY2(d.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + d));

        QString s = pdf(check->PrepareResume(), "group_summary").join('\n');
        for (const char* expected :
             {"ANALYSE DU GROUPE DE DISQUES", "Nom L'intégrale", "Premier titre Auteur Un A 50,00 25,00 100,00",
              "Notes du groupe", "Total : 20,75 €", "Réclamations / Suivi", "Rendez-vous", "Vu la société"})
            QVERIFY2(s.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + s));
        // A note with a null mark is printed like an open one; only the note marked secret is held
        // back until the box is checked.
        QVERIFY2(!s.contains("Secret"), qPrintable(s));
        check->CBConfidentiel->setChecked(true);
        s = pdf(check->PrepareResume(), "group_summary_all").join('\n');
        // Follow-up notes are printed latest first, so the secret one comes before the
        // appointment.
        QVERIFY2(s.contains("Secret") && s.indexOf("Secret") < s.indexOf("Rendez-vous"), qPrintable(s));
    }

    // The disc's sheet opened from its list in English: no caption of its
    // pages reads as French, nor the question on closing with unsaved
    // edits; back in French its captions are the ones it opened with.
    void discSheetsInEnglish()
    {
        fixture();
        QCOMPARE(discs::CreateDiscsFromRights(m_f->dm->PgConnection1), 2);
        i18n::Translations& t = i18n::Translations::instance();
        // Loading gives the number of texts read; zero would leave the sheet in French and make
        // the checks below misleading. The language itself changes only with setLanguage.
        QVERIFY(t.loadFile("en", VESK_ENGLISH_TEXTS) > 0);
        auto* list = open<TFListeDis>("TFListeDis");
        QVERIFY(list->qListe.locate({"nom"}, {"Album %1"}));
        list->aModifier->trigger();
        auto* sheet = find<TFFicheSupport>();
        QVERIFY(sheet);
        sheet->PageControl->setCurrentIndex(1); // the linked works are read on their page
        QVERIFY(sheet->qLiens.isActive());
        sheet->show();
        // Kept from the freshly opened sheet, to be compared after the switch to English and back.
        const QStringList french = test::AllCaptions(sheet);
        // Shows that the detector does find French on this sheet; without this, an empty result in
        // English would prove nothing.
        QVERIFY(!test::FrenchIn(sheet).isEmpty());
        t.setLanguage("en");
        const QStringList left = test::FrenchIn(sheet);
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
        QCOMPARE(sheet->windowTitle(), QString("Disc sheet"));
        QCOMPARE(sheet->BEnregistrer->text(), QString("Save changes"));
        QCOMPARE(sheet->PageControl->tabText(1), QString("Linked works"));
        test::Screenshot(sheet, "disc_sheet_en");
        // An edit is needed for the question to be asked at all. Cancel keeps the sheet open, so
        // its text can be read and the sheet used further.
        sheet->qDisque.edit();
        sheet->qDisque.setValue(u"artiste", "Quelqu'un");
        m_p->clear();
        m_p->answers.enqueue(Answer::Cancel);
        QVERIFY(!sheet->close());
        QCOMPARE(m_p->messages.size(), 1);
        QCOMPARE(m_p->messages[0], QString("This sheet is not saved.\r\nSave before closing?"));
        // Drops the pending edit, so that the captions are compared on an unedited sheet as they
        // were at the start.
        sheet->qDisque.cancel();
        t.setLanguage("fr");
        QCOMPARE(test::AllCaptions(sheet), french);

        // A new disc group from its list, its four pages read in English.
        t.setLanguage("en");
        auto* groups = qobject_cast<TFListeGroupesDisques*>(ShowOrCreateForm(QStringLiteral("TFListeGroupesDisques")));
        QVERIFY(groups);
        TFGroupesDisques* g = groups->aAjouterExecute();
        QVERIFY(g);
        g->show();
        const QStringList leftInGroup = test::FrenchIn(g);
        QVERIFY2(leftInGroup.isEmpty(), qPrintable(leftInGroup.join('\n')));
        QCOMPARE(g->BEnregistrer->text(), QString("Save the sheet"));
        QCOMPARE(g->PC->tabText(3), QString("Follow-up"));
        // The reverse of the first half: this window is created in English, so these captions must
        // differ from those it shows after the switch to French.
        const QStringList english = test::AllCaptions(g);
        m_p->clear();
        m_p->answers.enqueue(Answer::Cancel);
        g->PC->setCurrentIndex(1); // a new group is created before its discs are shown
        // value(0) gives an empty text if no question came, so the comparison fails cleanly
        // instead of reading past the list.
        QCOMPARE(
            m_p->messages.value(0),
            QString("You must create the group before opening the other tabs.\nDo you want to create the group now?"));
        QCOMPARE(g->PC->currentIndex(), 0);
        t.setLanguage("fr");
        QCOMPARE(g->BEnregistrer->text(), QString("Enregistrer le fiche"));
        QCOMPARE(g->PC->tabText(3), QString("Suivi"));
        QVERIFY(test::AllCaptions(g) != english);
        QVERIFY(!test::FrenchIn(g).isEmpty());
    }

    // The disc's check in English: its title, buttons, columns and summary
    // line (the disc's name kept as it is, "%1" and all), and French again
    // after the switch back while it stays open.
    void discCheckInEnglish()
    {
        fixture();
        QCOMPARE(discs::CreateDiscsFromRights(m_f->dm->PgConnection1), 2);
        i18n::Translations& t = i18n::Translations::instance();
        QVERIFY(t.loadFile("en", VESK_ENGLISH_TEXTS) > 0);
        // Set before the windows are made, so the check is built in English and later has to find
        // its way back to French.
        t.setLanguage("en");
        auto* list = open<TFListeDis>("TFListeDis");
        QVERIFY(list->qListe.locate({"nom"}, {"Album %1"}));
        list->ERepartDe->setValue(700);
        list->ERepartA->setValue(0);
        list->aVerifier->trigger();
        auto* check = find<TFVerifSupport>();
        QVERIFY(check);
        // Looks a column up by its field, since its place in the grid may change. An unknown field
        // gives an empty caption, which fails the comparison.
        auto caption = [check](const char* field) {
            for (const grid::GridColumn& c : check->gDetail->columns())
                if (c.field == QLatin1String(field))
                    return c.caption;
            return QString();
        };
        // Copies the texts while the window is in English; the comparisons come after the switch,
        // when the widgets already show French.
        const QString english[] = {check->windowTitle(), check->BDetail->text(), check->BResume->text(),
                                   caption("adapayer"), check->lResume->text()};
        t.setLanguage("fr");
        const QString french[] = {check->windowTitle(), check->BDetail->text(), check->BResume->text(),
                                  caption("adapayer")};
        QCOMPARE(english[0], QString("Phono check of the disc"));
        QCOMPARE(english[1], QString("View detail"));
        QCOMPARE(english[2], QString("View summary"));
        QCOMPARE(english[3], QString("Beneficiary"));
        // The upper bound 0 is shown as 999, as in the French check, and the "%1" of the title
        // survives the filling of the translated pattern.
        QCOMPARE(english[4], QString(" Disc: Album %1\n Distributions:  700 to 999"));
        QCOMPARE(french[0], QString("Vérification phono pour le support"));
        QCOMPARE(french[1], QString("Visualiser Détail"));
        QCOMPARE(french[2], QString("Visualiser Résumé"));
        QCOMPARE(french[3], QString("Bénéficiaire"));
    }
};

VESK_GUI_TEST_MAIN(TestDiscWindows)
#include "tst_discwindows.moc"
