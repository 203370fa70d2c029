// The contract sheet on a real database: the parts each type shows, the
// parties of assignment contracts, publishers dropped twice, the rate
// totals and their colours, default rates of a chosen holder, the copy of a
// rate row, a new contract created or abandoned, the close questions, and a
// screenshot.
#include "records/FicheContrat.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/VerticalGrid.h"
#include "shell/DataModule_Services.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

using namespace vesk;
using Nav = grid::DataNavigator;

namespace {

// Owns a sheet for the length of a test: shows it at once, and on destruction closes it without a
// question. The QPointer turns null when the window deletes itself, so a test may close its own
// sheet and the destructor then skips that part.
struct Sheet {
    QPointer<TFFicheContrat> w;
    explicit Sheet(TFFicheContrat* sheet) : w(sheet) { w->show(); }
    ~Sheet()
    {
        if (w) {
            // Pending edits are dropped in all five sets before the close. A set still in edit
            // would make close() ask its save question, and the sheet could then stay open or
            // write rows after the test has ended.
            for (db::DataSet* ds : {&w->qContrat, &w->qRoyalties, &w->qCtrAct, &w->qCtrActorsPros, &w->qCtrActSpec})
                static_cast<db::DataSet*>(ds)->cancel();
            w->close();
        }
        // The tests run no event loop of their own that would carry out deleteLater(), so the
        // deletion is forced here. It runs even when w is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TFFicheContrat* operator->() const { return w; }
};

// Must run before a sheet is built. The table of types is emptied first so that the explicit ids
// cannot collide with existing rows; the tests pass these ids, 1 to 5, as bare numbers.
void prepare(test::DataModuleFixture& f)
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    f.exec("DELETE FROM typescontrats;"
           "INSERT INTO typescontrats (idtypecontrat,name,name_en) VALUES (1,'Contrat éditeur','Publishing'),"
           "(2,'Mandat','Mandate'),(3,'Coédition','Co-publishing'),(4,'Sous-édition','Sub-publishing'),"
           "(5,'Cession','Assignment');"
           "INSERT INTO societes (nom) VALUES ('Zel Music');"
           "INSERT INTO sprd (idsprd,name,doesperf,doesmech) VALUES (58,'SACEM',true,true)");
    // The lookups are opened after the inserts, so that they read the types and companies just
    // written.
    f.dm->OpenLookups();
    f.dm->RefreshLookupAD();
}

// Writes the contract directly in SQL and returns its new key, so that a test can open the sheet
// on a row that already exists instead of going through NewContract().
int contract(test::DataModuleFixture& f, int type, const QString& label = QStringLiteral("Contrat"))
{
    return f
        .scalar(QStringLiteral("INSERT INTO contrats (libelle,idtypecontrat) VALUES ('%1',%2) RETURNING idcontrat")
                    .arg(label)
                    .arg(type))
        .toInt();
}

// A failed QVERIFY in here marks the test as failed but returns only from this helper; the calling
// test goes on.
void saveScreenshot(QWidget* w, const QString& name)
{
    QCoreApplication::processEvents(); // pending layouts first
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("screenshots/") + name);
    QVERIFY(w->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name. A Sheet is declared after the fixture and the prompter, so it is destroyed
// first, while the database is still there for its cancel and close.
class TestFicheContrat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One sheet is taken through types 1, 4 and 3 without saving, which shows that the parts
    // follow the value being edited and not the stored one.
    void partsShownByType()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        Sheet s(new TFFicheContrat(contract(f, 1)));
        // Asks the tab bar, not the page: a page behind another tab is not visible as a widget
        // even though its tab is shown.
        auto tabShown = [](QTabWidget* tabs, QWidget* page) { return tabs->isTabVisible(tabs->indexOf(page)); };
        QVERIFY(tabShown(s->PCInner, s->tsRoyalties) && tabShown(s->PC, s->tsGroupes));
        QVERIFY(!tabShown(s->PCInner, s->tsCedCess) && !tabShown(s->PC, s->tsEditeursLies));
        QVERIFY(s->isShown(s->ETerritoire) && s->isShown(s->EEtage) && s->isShown(s->luIdAdGest)
                && s->isShown(s->luIdSociete));
        QVERIFY(!s->isShown(s->luIdCountryGroup) && !s->isShown(s->ckAlsoGlobal) && !s->isShown(s->ckCollect));
        QVERIFY(!s->isShown(s->ckPreferredForUsa));

        s->qContrat.edit();
        s->qContrat.setValue(u"idtypecontrat", 4); // as the type combo does
        QVERIFY(!tabShown(s->PCInner, s->tsRoyalties) && !tabShown(s->PC, s->tsGroupes));
        QVERIFY(tabShown(s->PCInner, s->tsCedCess) && tabShown(s->PC, s->tsEditeursLies));
        QVERIFY(s->isShown(s->ckPreferredForUsa) && s->isShown(s->luIdCountryGroup) && s->isShown(s->ckCollect));
        QVERIFY(!s->isShown(s->ETerritoire) && !s->isShown(s->EEtage));
        // The same grid serves types 4 and 3, so the column has to be hidden here and come back
        // when the type becomes 3 below.
        QVERIFY(!s->vCedCess->isColumnVisible("copubshare"));
        s->qContrat.setValue(u"idtypecontrat", 3);
        QVERIFY(s->vCedCess->isColumnVisible("copubshare") && !s->isShown(s->ckPreferredForUsa));
        QVERIFY(prompts.messages.isEmpty());
    }

    // The side of each party is set on insert from what is already there: true for the first,
    // false for the second. A third insert leaves the set out of edit with its two rows.
    void assignmentContractsHaveTwoParties()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const QString a = f.scalar("INSERT INTO ad (nom) VALUES ('Cédant') RETURNING idad");
        const QString b = f.scalar("INSERT INTO ad (nom) VALUES ('Cessionnaire') RETURNING idad");
        const int id = contract(f, 5);
        Sheet s(new TFFicheContrat(id));
        s->navCedCess->click(Nav::Insert);
        QCOMPARE(s->qCtrAct.value(u"isassignor"), QVariant(true)); // the first one assigns
        s->qCtrAct.setValue(u"idad", a.toInt());
        s->navCedCess->click(Nav::Post);
        s->navCedCess->click(Nav::Insert);
        QCOMPARE(s->qCtrAct.value(u"isassignor"), QVariant(false));
        s->qCtrAct.setValue(u"idad", b.toInt());
        s->navCedCess->click(Nav::Post);
        s->navCedCess->click(Nav::Insert); // a third: refused
        QVERIFY(!s->qCtrAct.isEditing());
        QCOMPARE(s->qCtrAct.rowCount(), 2);
        // Reads the stored rows in key order, which is the order of insertion, to prove that both
        // sides were written and not just displayed.
        QCOMPARE(f.scalar(QStringLiteral("SELECT string_agg(isassignor::text, ',' ORDER BY idctract) FROM ctract "
                                         "WHERE idcontrat=%1")
                              .arg(id)),
                 QString("true,false"));
    }

    // The second drop repeats a publisher already linked. Only b is added, giving 2 rows instead
    // of 3, and the call still returns true.
    void publishersDroppedTwiceOnce()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int a = f.scalar("INSERT INTO ad (nom) VALUES ('Éditeur A') RETURNING idad").toInt();
        const int b = f.scalar("INSERT INTO ad (nom) VALUES ('Éditeur B') RETURNING idad").toInt();
        Sheet s(new TFFicheContrat(contract(f, 2)));
        QVERIFY(s->DropPublishers({a}));
        QVERIFY(s->DropPublishers({a, b}));
        QCOMPARE(s->qCtrActSpec.rowCount(), 2);
        QCOMPARE(f.scalar("SELECT count(*) FROM ctractspec"), QString("2"));
    }

    // The plain total is the sum of the rates; the weighted one is the sum of rate x base / 100.
    // The base column applies to the first row only, as the second is inserted with a base of 100.
    void rateTotalsAndTheirColours_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("base");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("plainTone");
        QTest::addColumn<QString>("weighted");
        QTest::addColumn<int>("weightedTone");
        QTest::newRow("60 + 40") << 60.0 << 40.0 << 100.0 << "100,00 %" << int(FooterTone::Default) << "100,00 %"
                                 << int(FooterTone::Default);
        // A total of 99.5 is orange and one of 90 is red. These rows do not pin down where between
        // the two the tone changes.
        QTest::newRow("60 + 39.5") << 60.0 << 39.5 << 100.0 << "99,50 %" << int(FooterTone::Orange) << "99,50 %"
                                   << int(FooterTone::Orange);
        QTest::newRow("60 + 30") << 60.0 << 30.0 << 100.0 << "90,00 %" << int(FooterTone::Red) << "90,00 %"
                                 << int(FooterTone::Red);
        // 60 x 50 / 100 + 40 x 100 / 100 = 70, so the weighted line turns red while the plain
        // line, 60 + 40 = 100, keeps the default tone.
        QTest::newRow("a base of 50 on the first")
            << 60.0 << 40.0 << 50.0 << "100,00 %" << int(FooterTone::Default) << "70,00 %" << int(FooterTone::Red);
    }
    void rateTotalsAndTheirColours()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, base);
        QFETCH(QString, plain);
        QFETCH(int, plainTone);
        QFETCH(QString, weighted);
        QFETCH(int, weightedTone);
        test::DataModuleFixture f;
        prepare(f);
        const int id = contract(f, 1);
        // The placeholders are filled in number order, not in order of appearance: %4 is the base
        // of the first row and %3 the rate of the second.
        f.exec(QStringLiteral("INSERT INTO royaltiesad (idcontrat,qpdep,baseredevance) VALUES (%1,%2,%4),(%1,%3,100)")
                   .arg(id)
                   .arg(first)
                   .arg(second)
                   .arg(base));
        Sheet s(new TFFicheContrat(id));
        QCOMPARE(s->GRoyalties->footerLineText(0, "qpdep"), plain);
        QCOMPARE(s->GRoyalties->footerLineText(1, "qpdep"), weighted);
        QCOMPARE(int(s->RateTotalTone("qpdep", false)), plainTone);
        QCOMPARE(int(s->RateTotalTone("qpdep", true)), weightedTone);
        const CellStyle* red = FixedStyle("cxs_red");
        const CellStyle* orange = FixedStyle("cxs_orange");
        // The default tone is expected as an invalid QColor, which means that the footer line sets
        // no colour of its own.
        const QColor expected = plainTone == int(FooterTone::Red)      ? red->text
                                : plainTone == int(FooterTone::Orange) ? orange->text
                                                                       : QColor();
        QCOMPARE(s->GRoyalties->footerLineColor(0, "qpdep"), expected);
        QCOMPARE(s->GRoyalties->footerLineText(0, "idad"), QString("Total taux"));
        QCOMPARE(s->GRoyalties->footerLineText(1, "idad"), QString("Total taux x Base redevance"));
        // The inserted rows leave qpdrm null. The total must then be blank, not "0,00 %", and an
        // empty column must not turn red.
        QVERIFY(s->GRoyalties->footerLineText(0, "qpdrm").isEmpty()); // no rate in that column
        QCOMPARE(s->GRoyalties->footerLineColor(0, "qpdrm"), QColor());
    }

    void ratesOfAChosenHolderAndCopies()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int with = f.scalar("INSERT INTO ad (nom) VALUES ('Avec défauts') RETURNING idad").toInt();
        const int without = f.scalar("INSERT INTO ad (nom) VALUES ('Sans défauts') RETURNING idad").toInt();
        // A royaltiesad row with a holder and no contract carries that holder's default rates.
        f.exec(QStringLiteral("INSERT INTO royaltiesad (idad,qpdep,qpetdep) VALUES (%1,45,12)").arg(with));
        const int id = contract(f, 1);
        Sheet s(new TFFicheContrat(id));
        s->navRoyalties->click(Nav::Insert);
        QCOMPARE(s->qRoyalties.value(u"baseredevance").toDouble(), 100.0);
        s->qRoyalties.setValue(u"qpdep", 10.0);
        s->qRoyalties.setValue(u"idad", without); // no defaults: the rate typed stays
        QCOMPARE(s->qRoyalties.value(u"qpdep").toDouble(), 10.0);
        // This holder has defaults, so the typed 10 is replaced by 45 and qpetdep is filled with
        // 12.
        s->qRoyalties.setValue(u"idad", with);
        QCOMPARE(s->qRoyalties.value(u"qpdep").toDouble(), 45.0);
        QCOMPARE(s->qRoyalties.value(u"qpetdep").toDouble(), 12.0);
        QCOMPARE(s->VRoyalties->displayText("qpdep"), QString("45,00 %"));
        s->navRoyalties->click(Nav::Post);
        // The holder now has two rows, the defaults and the new one; the IS NOT NULL test picks
        // the new one. Its idcontrat shows that posting tied it to the contract.
        QCOMPARE(f.scalar(QStringLiteral("SELECT qpdep || '|' || idcontrat FROM royaltiesad WHERE idad=%1 AND "
                                         "idcontrat IS NOT NULL")
                              .arg(with)),
                 QString("45|%1").arg(id));
        s->navRoyalties->click(Nav::Custom); // "Dupliquer la ligne en cours"
        QCOMPARE(s->qRoyalties.rowCount(), 2);
        // Two distinct keys prove that the copy is a new row, and 45 + 45 = 90 that it took the
        // rate. The defaults row has no contract and stays out of the sum.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(DISTINCT idroyalty) || '|' || sum(qpdep) FROM royaltiesad "
                                         "WHERE idcontrat=%1")
                              .arg(id)),
                 QString("2|90"));
    }

    void newContractCreatedThenSaved()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        Sheet s(TFFicheContrat::NewContract());
        QVERIFY(s->bCreate->isVisible());
        // The detail grids stay disabled until the contract exists, since their rows refer to its
        // idcontrat.
        QVERIFY(!s->GRoyalties->isEnabled() && !s->vCedCess->isEnabled() && !s->vEditeursLies->isEnabled());
        // No edit() is needed first: the sheet of a new contract is already taking values.
        s->qContrat.setValue(u"libelle", "Edition X");
        s->qContrat.setValue(u"idtypecontrat", 1);
        QVERIFY(s->bCreateClick());
        QVERIFY(!s->bCreate->isVisible() && s->GRoyalties->isEnabled());
        const int id = f.scalar("SELECT idcontrat FROM contrats WHERE libelle='Edition X'").toInt();
        QVERIFY(id > 0);
        QCOMPARE(s->lIdContrat->text(), QString::number(id));
        // Leaves a rate row and the contract itself both pending, so that a single BSaveClick()
        // has to write the two, without a question.
        s->navRoyalties->click(Nav::Insert);
        s->qRoyalties.setValue(u"qpdrm", 33.0);
        s->qContrat.edit();
        s->qContrat.setValue(u"notes", "Notes du contrat");
        saveScreenshot(s.w, "fichecontrat.png");
        QVERIFY(s->BSaveClick());
        // Saving also closes the sheet; once the deferred deletion has run, the QPointer must be
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!s.w);
        QCOMPARE(f.scalar(QStringLiteral("SELECT notes FROM contrats WHERE idcontrat=%1").arg(id)),
                 QString("Notes du contrat"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT qpdrm FROM royaltiesad WHERE idcontrat=%1").arg(id)), QString("33"));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Values typed before bCreateClick() live only in the sheet, so cancelling leaves the table
    // empty.
    void abandonedContractWritesNothing()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        Sheet s(TFFicheContrat::NewContract());
        s->qContrat.setValue(u"libelle", "Jamais");
        QVERIFY(s->BCancelClick());
        QCOMPARE(f.scalar("SELECT count(*) FROM contrats"), QString("0"));
    }

    void closeAsksEveryPendingSet()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int id = contract(f, 1, "Avant");
        Sheet s(new TFFicheContrat(id));
        s->navRoyalties->click(Nav::Insert);
        s->qRoyalties.setValue(u"qpdep", 5.0);
        s->qContrat.edit();
        s->qContrat.setValue(u"libelle", "Après");
        // Answers are used in the order of the questions: Cancel goes to the rates, Yes to the
        // contract. The contract is therefore saved although the close is refused.
        prompts.answers << Answer::Cancel << Answer::Yes;
        QVERIFY(!s->close()); // Cancel keeps it open, the second is asked all the same
        QCOMPARE(prompts.messages, (QStringList{"Enregistrer les modifications apportées à ces reversements ?",
                                                "Enregistrer les modifications apportées à ce contrat ?"}));
        QCOMPARE(f.scalar(QStringLiteral("SELECT libelle FROM contrats WHERE idcontrat=%1").arg(id)), QString("Après"));
        QVERIFY(s->qRoyalties.isEditing());
        // Only the rates are still pending, so one answer is enough; No discards the row and lets
        // the sheet close.
        prompts.answers << Answer::No;
        QVERIFY(s->close());
        QCOMPARE(f.scalar("SELECT count(*) FROM royaltiesad"), QString("0"));
    }

    void verticalGridStateAndSplitKeys()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int id = contract(f, 1);
        {
            // The inner block destroys this sheet before the next is built, so the hidden state
            // can reach the second one only through what was stored.
            Sheet s(new TFFicheContrat(id));
            QVERIFY(s->RoyaltiesVGVisible && s->VRoyalties->isVisibleTo(s.w));
            QVERIFY(s->bHideVG->isVisibleTo(s.w) && !s->bShowVG->isVisibleTo(s.w));
            s->bHideVG->click();
            QVERIFY(!s->VRoyalties->isVisibleTo(s.w) && s->bShowVG->isVisibleTo(s.w) && !s->bHideVG->isVisibleTo(s.w));
            QCOMPARE(s->vtSplitKeys.rowCount(), 10);
            QVERIFY(s->vtSplitKeys.locate({"id"}, {4}));
            QCOMPARE(s->vtSplitKeys.value(u"name").toString(), QString("Mech Owned"));
        }
        Sheet again(new TFFicheContrat(id)); // the choice is kept for the user
        QVERIFY(!again->RoyaltiesVGVisible);
        QVERIFY(prompts.messages.isEmpty());
    }

    void openedThroughTheRegistry()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        // Registration comes first: OpenRecordByKey() is given only a key name and a value, and
        // needs it to find the sheet to open.
        RegisterFicheContrat();
        const int id = contract(f, 1);
        OpenRecordByKey("idcontrat", id);
        TFFicheContrat* w = nullptr;
        // The opened window is not handed back here, so it is looked up among the visible
        // top-level widgets.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<TFFicheContrat*>(t); sheet && sheet->isVisible())
                w = sheet;
        QVERIFY(w);
        QCOMPARE(w->qContrat.value(u"idcontrat").toInt(), id);
        // No Sheet guards this window, so the test closes it and forces its deletion itself,
        // before the fixture goes.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(prompts.messages.isEmpty());
    }
};

VESK_GUI_TEST_MAIN(TestFicheContrat)
#include "tst_fichecontrat.moc"
