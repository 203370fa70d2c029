// The rights-holder sheet on a real database: a holder created, edited in
// every tab through the sheet's editors, grids and buttons, saved and shown
// again; a holder abandoned; the close questions; the codes' rules and the
// accounting number; the works lists; a screenshot.
#include "records/FicheAD.h"

#include "lists/frameSmartList.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "platform/grid/VerticalGrid.h"
#include "shell/DataModule_Services.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

using namespace vesk;
using Nav = grid::DataNavigator;

namespace {

// Holds one sheet for the length of a scope. It shows the sheet on construction and on destruction
// cancels its edits, closes it and lets Qt delete it. Declare it after the fixture and the
// prompter, so that it is destroyed before them.
struct Sheet {
    // QPointer becomes null when the widget is deleted, so tests can check that a saved or
    // abandoned sheet is really gone.
    QPointer<TFSaisieAD> w;
    explicit Sheet(TFSaisieAD* sheet) : w(sheet) { w->show(); }
    ~Sheet()
    {
        // Null when the test has already closed the sheet and its deletion has run. Otherwise the
        // edits are cancelled before close(), because pending edits would raise the save
        // questions.
        if (w) {
            // Whatever a test left unsaved goes unsaved.
            for (db::DataSet* ds : w->editableDataSets())
                ds->cancel();
            w->close();
        }
        // Deferred deletions normally wait for the event loop, which does not run between test
        // statements, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TFSaisieAD* operator->() const { return w; }
    // Looks an editor up by its object name. A missing one is logged by name and null is returned,
    // so the log explains the failure when the caller then uses the pointer.
    template<typename T> T* find(const QString& name) const
    {
        T* child = w->findChild<T*>(name);
        if (!child)
            qWarning() << "no child" << name;
        return child;
    }
    // Replaces the editor's content with real key events, so the editor reacts as it does to a
    // user. Selecting the text first makes the new text overwrite the old instead of being added
    // to it.
    void type(const QString& editor, const QString& text) const
    {
        auto* e = find<QLineEdit>(editor);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Changes the page through the tab widget, so the sheet's own handling of a tab change runs.
    // The tests count on that for saving a new holder and for opening a tab's data.
    void tab(QWidget* page) const { w->PC->setCurrentWidget(page); }
};

// Adds the rows the sheet's choices draw on, and opens the lookups after that so they can contain
// them. Call it before creating a sheet.
void prepare(test::DataModuleFixture& f)
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    f.exec("INSERT INTO societes (nom) VALUES ('Zel Music'); INSERT INTO thirdparty (nom) VALUES ('Tiers A');"
           "INSERT INTO clients (name) VALUES ('Client 1');"
           "INSERT INTO sprd (idsprd,name,doesperf,doesmech) VALUES (58,'SACEM',true,false),(59,'SDRM',false,true)");
    f.dm->OpenLookups();
    f.dm->RefreshLookupAD();
}

// Replaces the templates of one list kind with a single one named "default" that has the given
// fields. Any earlier template of that kind is deleted first, so the list can't pick up another.
int templateFor(test::DataModuleFixture& f, const QString& maintable, const QString& kind, const QStringList& fields)
{
    f.exec(QStringLiteral("DELETE FROM listtemplates WHERE virtualtablename='%1'").arg(kind));
    const int id = f.scalar(QStringLiteral("INSERT INTO listtemplates (name,maintable,virtualtablename) VALUES "
                                           "('default','%1','%2') RETURNING idlisttemplate")
                                .arg(maintable, kind))
                       .toInt();
    for (const QString& name : fields)
        f.exec(QStringLiteral("INSERT INTO ltfields (idlisttemplate,fieldname) VALUES (%1,'%2')").arg(id).arg(name));
    return id;
}

// A valid IPI name number: nine digits and their key.
QString ipi(const QString& body)
{
    // The digits are weighted from the right, starting at 2. For 123456789 that is 9*2 + 8*3 + 7*4
    // + 6*5 + 5*6 + 4*7 + 3*8 + 2*9 + 1*10 = 210.
    int sum = 0, weight = 2;
    for (int i = int(body.size()) - 1; i >= 0; --i, ++weight)
        sum += body.at(i).digitValue() * weight;
    // Continuing the example, 210 modulo 101 is 8 and 101 - 8 = 93, so the full code is
    // 12345678993.
    const int key = 101 - sum % 101;
    // Padded with a zero to two digits, since a key below 10 would otherwise shorten the code.
    return body + QStringLiteral("%1").arg(key, 2, 10, QLatin1Char('0'));
}

// Saves a picture of the widget under "screenshots" in the current directory and logs its path. A
// failed QVERIFY here leaves this helper and not the calling test, though the test is still
// recorded as failed.
void saveScreenshot(QWidget* w, const QString& name)
{
    QCoreApplication::processEvents(); // pending layouts first
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("screenshots/") + name);
    QVERIFY(w->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

} // namespace

// Each slot that opens a sheet makes its own fixture, prepares it and records the prompts, so
// holders and codes do not carry over from one test to the next.
class TestFicheAD : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty problem text means that the code is accepted.
    void codeProblems_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("problem");
        const QString good = ipi("123456789");
        QTest::newRow("valid IPI") << "IPI" << good << "";
        // The blank after the fifth digit must be ignored when the key is worked out.
        QTest::newRow("valid, written with blanks") << "IPI" << good.left(5) + " " + good.mid(5) << "";
        // The key is replaced by 00, or by 01 if 00 happens to be right, so it is wrong for any
        // body. For 12345678993 the message must quote 12345678900 and name 93 as the expected
        // key.
        QTest::newRow("wrong key") << "IPI" << good.left(9) + (good.right(2) == "00" ? "01" : "00")
                                   << QString("Le code IPI %1 est invalide : sa clé de contrôle devrait être %2.")
                                          .arg(good.left(9) + (good.right(2) == "00" ? "01" : "00"), good.right(2));
        QTest::newRow("too short") << "IPI"
                                   << "12"
                                   << "Le code IPI 12 est invalide : il a moins de trois chiffres.";
        // The type is matched without regard to case, and the message still writes it in capitals.
        QTest::newRow("lower-case type") << "ipi"
                                         << "12"
                                         << "Le code IPI 12 est invalide : il a moins de trois chiffres.";
        // An empty IPI is no error, unlike one that is too short.
        QTest::newRow("empty IPI") << "IPI"
                                   << ""
                                   << "";
        QTest::newRow("other types are not checked") << "CoAd"
                                                     << "12"
                                                     << "";
        QTest::newRow("internal") << "internal"
                                  << "abc"
                                  << "";
    }
    void codeProblems()
    {
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QString, problem);
        QCOMPARE(HolderCodeProblem(type, code), problem);
    }

    // Follows one holder from creation to reopening. The steps build on each other: the first tab
    // change writes the holder and yields its key, later tabs add rows for that key, and the final
    // save is checked in the tables before a second sheet reads it all back.
    void createEditEveryTabSaveReopen()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        templateFor(f, "copyrightad", "actincop", {"idcopyright", "idoeu", "titrelong", "role", "mechowned"});
        // Counted before the sheet opens, so the total at the end shows how many holders were
        // really added.
        const QString before = f.scalar("SELECT count(*) FROM ad");
        int id = 0;
        {
            Sheet s(TFSaisieAD::NewHolder());
            QCOMPARE(s->qAd.state(), db::DataSet::State::Insert);
            QCOMPARE(s->bCreate->text(), QString("Créer"));
            // Until the holder is saved it has no key for balances or codes to refer to, so these
            // parts stay disabled.
            QVERIFY(!s->PC->isTabEnabled(s->PC->indexOf(s->tsSoldes)));
            QVERIFY(!s->vCodes->isEnabled());
            s.type("ENom", "Durand Paul");
            s.type("Eemail", "paul@example.org");
            s.type("Eanneenaissance", "1961");
            // Leaving the first tab writes the new row: the other tabs open.
            s.tab(s->tsDecomptes);
            // Browse means that the insert has been posted, and the holder now has a key.
            QCOMPARE(s->qAd.state(), db::DataSet::State::Browse);
            id = s->holderId();
            QVERIFY(id > 0);
            // Reads the database rather than the sheet. The last three flags were not typed, so
            // they show the values a new holder gets: true, true and false, joined without a
            // separator.
            QCOMPARE(f.scalar(QStringLiteral("SELECT nom || '|' || email || '|' || anneenaissance || '|' || "
                                             "calculatestatements || ispayable || issociete FROM ad WHERE idad=%1")
                                  .arg(id)),
                     QString("Durand Paul|paul@example.org|1961|truetruefalse"));
            QVERIFY(s->PC->isTabEnabled(s->PC->indexOf(s->tsSoldes)) && s->vCodes->isEnabled());
            QCOMPARE(s->bCreate->text(), QString("Enregistrer sans fermer"));
            QCOMPARE(s->lIdad->text(), QString::number(id));

            // Décomptes
            s.find<QCheckBox>("ckenanglais")->click();
            // The box starts checked, as the stored row above shows, so this click turns the
            // option off.
            s.find<QCheckBox>("ckcalculatestatements")->click();
            // Setting the index in code does not emit activated, the signal Qt sends for a user's
            // choice, so the test emits it itself. The entry at index 2 is 90, as the saved row
            // shows.
            auto* period = s.find<grid::DbComboBox>("cbperiodicitedecomptes");
            period->setCurrentIndex(2);
            Q_EMIT period->activated(2);
            // Typed with a decimal comma and stored as 12.5.
            s.type("Eretenuesource", "12,5");
            // Divers: no accounting number anywhere yet.
            s.tab(s->tsDivers);
            s.find<QPlainTextEdit>("Enotes")->setPlainText("Une note");
            // With no accounting number in the database there is nothing to count on from, so the
            // button gives a message and leaves the holder's edit pending.
            s->bAccountingNumber->click();
            QCOMPARE(prompts.messages.last(), QString("Créez au moins un numéro comptable (commençant par 411...)"));
            QCOMPARE(s->qAd.state(), db::DataSet::State::Edit); // the note is still to save
            // Inserted directly for another holder: the next number is 411000 + 1 = 411001.
            f.exec("INSERT INTO ad (nom,bm_codecomptable) VALUES ('Compté',411000)");
            s->bAccountingNumber->click();
            QCOMPARE(s->qAd.value(u"bm_codecomptable").toLongLong(), qint64(411001));
            QCOMPARE(s.find<QLineEdit>("Ebm_codecomptable")->text(), QString("411001"));
            // The note is already in the table, so the successful click has also saved the pending
            // edit.
            QCOMPARE(f.scalar(QStringLiteral("SELECT notes FROM ad WHERE idad=%1").arg(id)), QString("Une note"));

            // Codes: a wrong IPI key is refused, a right one taken, then made main and preferred.
            s.tab(s->tsCodes);
            QVERIFY(s->qCodes.isActive());
            // Starts with a code whose key is wrong. The navigator's Post must be refused without
            // losing the row, so the same row can be corrected and posted again.
            s->navCodes->click(Nav::Insert);
            s->qCodes.setValue(u"codetype", "IPI");
            s->qCodes.setValue(u"code", "12345678900");
            s->navCodes->click(Nav::Post);
            QVERIFY(prompts.messages.last().startsWith("Le code IPI 12345678900 est invalide"));
            QCOMPARE(s->qCodes.state(), db::DataSet::State::Insert); // kept for correction
            s->qCodes.setValue(u"code", ipi("123456789"));
            s->navCodes->click(Nav::Post);
            s->navCodes->click(Nav::Insert);
            s->qCodes.setValue(u"codetype", "CoAd");
            s->qCodes.setValue(u"code", "C42");
            s->navCodes->click(Nav::Post);
            // SetMainCode works on the current row, so the IPI row is located first; the C42 row
            // was the last one posted.
            QVERIFY(s->qCodes.locate({"code"}, {ipi("123456789")}));
            s->SetMainCode();
            // Located again before the check, so the flag is read from the IPI row wherever the
            // cursor ended up.
            QVERIFY(s->qCodes.locate({"code"}, {ipi("123456789")}));
            QCOMPARE(s->qCodes.value(u"ismain"), QVariant(true));
            QVERIFY(s->qCodes.locate({"code"}, {"C42"}));
            // Marking a code as preferred copies it to the holder's own key code, which the editor
            // on the holder's row shows.
            s->SetPreferredCode();
            QCOMPARE(s.find<QLineEdit>("Ecodecle")->text(), QString("C42"));

            // Royalties: a first rate typed makes the default row; special split.
            s.tab(s->tsRoyalties);
            QVERIFY(s->qDefaultRoyalties.isEmpty());
            // No Insert button is used here: typing into the empty editor is enough to start the
            // default rate row.
            s.type("Eqpdep", "50");
            QCOMPARE(s->qDefaultRoyalties.state(), db::DataSet::State::Insert);
            // The button's number is the value stored: specialsplit reads 2 after the save.
            s.find<grid::DbRadioGroup>("rgSpecialSplit")->button(2)->click();

            // Balances, payments, credits.
            const int soc = f.scalar("SELECT idsociete FROM societes").toInt();
            s.tab(s->tsSoldes);
            // The balance, the payment and the credit are not posted by the test. They must be in
            // their tables after the final save.
            s->navSoldes->click(Nav::Insert);
            s->qSoldes.setValue(u"idsociete", soc);
            s->qSoldes.setValue(u"newbalance", 123.45);
            s->qSoldes.setValue(u"date_closingperiod", QDate(2023, 12, 31));
            // The grid shows the amount with a decimal comma although the field was set from a
            // double.
            QCOMPARE(s->vgSoldes->displayText("newbalance"), QString("123,45"));
            s.tab(s->tsPayments);
            s->navPayments->click(Nav::Insert);
            s->qPayments.setValue(u"idsociete", soc);
            s->qPayments.setValue(u"amount", 80.0);
            s->qPayments.setValue(u"dateinperiod", QDate(2023, 12, 31));
            s.tab(s->tsCredEx);
            s->NewCredit();
            s->TCreditsEx.setValue(u"montant", 15.5);
            s->TCreditsEx.setValue(u"libelle", "Avance");
            s->TCreditsEx.setValue(u"idsociete", soc);

            // Succession: the heirs open for a deceased holder; a new heir typed.
            s.tab(s->tsSuccession);
            // Heirs can't be entered until the holder is marked as deceased.
            QVERIFY(!s->vDAL->isEnabled());
            s->ckDecede->click();
            QVERIFY(s->vDAL->isEnabled());
            s->navDAL->click(Nav::Insert);
            // The answer is queued before the call, because the question is asked and answered
            // inside TypedHeirName.
            prompts.answers << Answer::Yes;
            QVERIFY(s->TypedHeirName("Durand Fils"));
            QCOMPARE(prompts.messages.last(), QString("Voulez-vous créer un nouvel acteur hériter \"Durand Fils\" ?"));
            s->qDeceasedAdLinks.setValue(u"share", 100.0);
            // The heir just created must also be in the list the heir column chooses from, or the
            // new link would have no name to show.
            QVERIFY(s->qLuAdDAL.locate({"nom"}, {"Durand Fils"}));

            // Grouping: members added by button and by a drop.
            s.tab(s->tsRegroupement);
            // The two member lists stay closed until the holder is marked as a group.
            QVERIFY(!s->qInGroup.isActive());
            f.exec("INSERT INTO ad (nom) VALUES ('Membre A'), ('Membre B')");
            const int a = f.scalar("SELECT idad FROM ad WHERE nom='Membre A'").toInt();
            const int b = f.scalar("SELECT idad FROM ad WHERE nom='Membre B'").toInt();
            s->ckGroupe->click();
            QVERIFY(s->qInGroup.isActive() && s->qOutGroup.isActive());
            // GroupAdd takes the current row of the list of non-members, so that row is chosen
            // first.
            QVERIFY(s->qOutGroup.locate({"idad"}, {a}));
            s->GroupAdd();
            QCOMPARE(s->qInGroup.rowCount(), 1);
            // A is a member already and B is not, so the drop adds one row: two members and not
            // three.
            QVERIFY(s->DropMembers({b, a})); // one of them a member already
            QCOMPARE(s->qInGroup.rowCount(), 2);
            // A holder who has joined the group must leave the list of those who can be added.
            QVERIFY(!s->qOutGroup.locate({"idad"}, {b}));

            // Works: the counts and the share-chain rows of the holder.
            const QString w = f.scalar("INSERT INTO oeu (titrelong) VALUES ('La Chanson') RETURNING idoeu");
            // Two rows for one work, in different roles: the label must count one work while the
            // list shows both rows.
            f.exec(QStringLiteral(
                       "INSERT INTO copyrightad (idoeu,idad,role,mechowned) VALUES (%1,%2,'A',50),(%1,%2,'C',25)")
                       .arg(w)
                       .arg(id));
            s.tab(s->tsOeuvres);
            QCOMPARE(s->lActInCop->text(), QString("1"));
            QCOMPARE(s->lActInRoy->text(), QString("0"));
            QCOMPARE(s->frmSmartList1->qList().rowCount(), 2);
            // The column comes from the template made at the start. Its index must be valid before
            // it is used to read the column's format.
            const int mech = s->frmSmartList1->grid()->columnOfField("mechowned");
            QVERIFY(mech >= 0);
            QCOMPARE(s->frmSmartList1->grid()->columns()[size_t(mech)].format.kind, grid::DisplayFormat::Kind::Percent);
            QVERIFY(s->aCreateGroup->isEnabled());
            // no template of contracts: the default columns, no message, and no group action
            f.exec("DELETE FROM listtemplates WHERE virtualtablename='actinctr'");
            // The number of messages is noted so that opening the contracts list can be shown to
            // add none.
            const qsizetype shown = prompts.messages.size();
            s->bCtr->click();
            QCOMPARE(prompts.messages.size(), shown);
            QVERIFY(s->frmSmartList1->grid()->columnOfField("nomcontratgeneral") >= 0);
            QVERIFY(s->frmSmartList1->qList().isActive());
            // The contracts list offers no group action; the rates list opened next enables it
            // again.
            QVERIFY(!s->aCreateGroup->isEnabled());
            QCOMPARE(s->WorksList(), 2);
            s->bRoy->click();
            QVERIFY(s->aCreateGroup->isEnabled());
            // Leaves the tab with the rates list chosen, to show that the choice is not kept.
            s.tab(s->tsGeneral);
            s.tab(s->tsOeuvres); // every visit shows the Copyright list again
            QCOMPARE(s->WorksList(), 0);
            QVERIFY(s->bCop->isChecked());

            saveScreenshot(s.w, "fichead.png");
            // Posts what is still pending in the tabs and closes the sheet. The widget itself goes
            // with the deferred deletion delivered next.
            QVERIFY(s->aOkExecute());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!s.w); // saved and closed
        }
        QCOMPARE(f.scalar("SELECT count(*) FROM ad").toInt(),
                 before.toInt() + 5); // the holder, the numbered one, 2 members, an heir
        // Puts the holder's key in for %1, so the queries below need no arg() of their own.
        auto row = [&](const QString& sql) { return f.scalar(sql.arg(id)); };
        // concat_ws writes booleans as t and f, whereas || gives true and false, which explains
        // the two spellings in these checks. It also skips nulls, so a missing value would shorten
        // the text.
        QCOMPARE(row("SELECT concat_ws('|',nom,email,enanglais,calculatestatements,periodicitedecomptes,retenuesource,"
                     "notes,bm_codecomptable,codecle,specialsplit,decede,isgroupead) FROM ad WHERE idad=%1"),
                 QString("Durand Paul|paul@example.org|t|f|90|12.5|Une note|411001|C42|2|t|t"));
        QCOMPARE(row("SELECT string_agg(codetype || ':' || code || ':' || ismain, ',' ORDER BY code) FROM codesad "
                     "WHERE idad=%1"),
                 QString("IPI:%1:true,CoAd:C42:false").arg(ipi("123456789")));
        // The default rate is the row tied to neither a work nor a contract.
        QCOMPARE(row("SELECT qpdep || '|' || (idoeu IS NULL AND idcontrat IS NULL) FROM royaltiesad WHERE idad=%1"),
                 QString("50|true"));
        QCOMPARE(row("SELECT newbalance || '|' || date_closingperiod FROM soldes WHERE idad=%1"),
                 QString("123.45|2023-12-31"));
        QCOMPARE(row("SELECT amount FROM payments WHERE idad=%1"), QString("80"));
        QCOMPARE(row("SELECT montant || '|' || libelle || '|' || isnet FROM creditsex WHERE idad=%1"),
                 QString("15.5|Avance|false"));
        // Creating the heir from a typed name also marks the new holder as an heir and builds the
        // statement label from the deceased holder's name.
        QCOMPARE(
            row("SELECT a.nom || '|' || a.isheritier || '|' || a.libelledecompte || '|' || d.share || '|' || d.is_heir "
                "FROM deceasedadlinks d JOIN ad a ON a.idad=d.idadalive WHERE d.idaddeceased=%1"),
            QString("Durand Fils|true|Succession de Durand Paul|100|true"));
        QCOMPARE(row("SELECT count(*) FROM groupesadlink WHERE idadgroupe=%1"), QString("2"));

        // Reopened, the sheet shows what was saved.
        Sheet again(new TFSaisieAD(id));
        QCOMPARE(again.find<QLineEdit>("ENom")->text(), QString("Durand Paul"));
        saveScreenshot(again.w, "fichead-general.png");
        // Both boxes must show the opposite of a new holder's values, since each was clicked once
        // before the save.
        QVERIFY(again.find<QCheckBox>("ckenanglais")->isChecked());
        QVERIFY(!again.find<QCheckBox>("ckcalculatestatements")->isChecked());
        QCOMPARE(again.find<grid::DbComboBox>("cbperiodicitedecomptes")->currentText(), QString("90"));
        // Typed as 12,5 and shown with two decimals once loaded from the database.
        QCOMPARE(again.find<QLineEdit>("Eretenuesource")->text(), QString("12,50"));
        QVERIFY(!again->qCodes.isActive()); // a tab's data waits for its first visit
        again.tab(again->tsCodes);
        QCOMPARE(again->qCodes.rowCount(), 2);
        again.tab(again->tsRoyalties);
        QCOMPARE(again.find<QLineEdit>("Eqpdep")->text(), QString("50,00"));
        QVERIFY(again.find<grid::DbRadioGroup>("rgSpecialSplit")->button(2)->isChecked());
        again.tab(again->tsSuccession);
        QVERIFY(again->vDAL->isEnabled());
        QCOMPARE(again->qDeceasedAdLinks.rowCount(), 1);
        again.tab(again->tsRegroupement);
        QCOMPARE(again->qInGroup.rowCount(), 2);
        // Visiting the tabs must not start an edit, or the sheet would ask to save when nothing
        // was changed.
        QVERIFY(!again->qAd.isEditing());
        QVERIFY(!again->bOk->isVisible()); // nothing to save
        QVERIFY(prompts.messages.filter("Erreur").isEmpty());
    }

    // Two cases of cancelling: a new holder, of which no row may remain, and an existing one,
    // which must keep its old values in each table that was edited.
    void abandonedWritesNothing()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const QString holders = f.scalar("SELECT count(*) FROM ad");
        {
            Sheet s(TFSaisieAD::NewHolder());
            // The test stays on the first tab, because leaving it would write the new holder.
            s.type("ENom", "Jamais");
            s.type("Eemail", "jamais@example.org");
            QVERIFY(s->bCancel->isVisible());
            QVERIFY(s->aCancelExecute());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!s.w);
        }
        QCOMPARE(f.scalar("SELECT count(*) FROM ad"), holders);
        const int id = f.scalar("INSERT INTO ad (nom,email) VALUES ('Existant','a@b.c') RETURNING idad").toInt();
        {
            Sheet s(new TFSaisieAD(id));
            s.type("ENom", "Change");
            // For an existing holder the tab change does not save the name. It is still pending
            // along with the new code when the sheet is cancelled.
            s.tab(s->tsCodes);
            s->navCodes->click(Nav::Insert);
            s->qCodes.setValue(u"codetype", "CoAd");
            s->qCodes.setValue(u"code", "X1");
            QVERIFY(s->aCancelExecute());
        }
        // Neither the holder's new name nor the code row from the other tab may have reached the
        // database.
        QCOMPARE(f.scalar(QStringLiteral("SELECT nom FROM ad WHERE idad=%1").arg(id)), QString("Existant"));
        QCOMPARE(f.scalar("SELECT count(*) FROM codesad"), QString("0"));
        QVERIFY(prompts.messages.isEmpty()); // cancelling asks nothing
    }

    // "Enregistrer la fiche", "Annuler les modifications" and "Enregistrer
    // sans fermer" show while anything of the sheet is being edited, the
    // holder's row or a row of any tab, and go when nothing is.
    void buttonsFollowEveryEdit()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int id = f.scalar("INSERT INTO ad (nom) VALUES ('Existant') RETURNING idad").toInt();
        Sheet s(new TFSaisieAD(id));
        s->show();
        // isVisible() is true only when the parents are shown too, so the window has to be up
        // before the buttons' state means anything.
        QVERIFY(QTest::qWaitForWindowExposed(s.w));
        // Two separate tests and not one with its negation: if just one or two of the buttons were
        // visible, both would be false and the check would fail.
        auto shown = [&] { return s->bOk->isVisible() && s->bCancel->isVisible() && s->bCreate->isVisible(); };
        auto hidden = [&] { return !s->bOk->isVisible() && !s->bCancel->isVisible() && !s->bCreate->isVisible(); };
        QVERIFY(hidden());
        // Pairs each page with the rows it edits, so one loop can put each data set into edit
        // while the rest are idle.
        const QList<std::pair<QWidget*, db::DataSet*>> tabs{{s->tsCodes, &s->qCodes},
                                                            {s->tsSoldes, &s->qSoldes},
                                                            {s->tsCredEx, &s->TCreditsEx},
                                                            {s->tsPayments, &s->qPayments},
                                                            {s->tsSuccession, &s->qDeceasedAdLinks},
                                                            {s->tsRoyalties, &s->qDefaultRoyalties}};
        for (const auto& [page, rows] : tabs) {
            s.tab(page);
            // The page's first visit opens its data, and append() needs an open data set.
            QVERIFY2(rows->isActive(), qPrintable(page->objectName()));
            // Appends to the data set directly and not through a navigator, so the buttons must
            // follow the data's state and not a click.
            rows->append();
            QVERIFY2(shown(), qPrintable(page->objectName()));
            QCOMPARE(s->bCreate->text(), QStringLiteral("Enregistrer sans fermer"));
            rows->cancel();
            QVERIFY2(hidden(), qPrintable(page->objectName()));
        }
        s.tab(s->tsGeneral);
        // The same for the holder's own row, this time started by typing in an editor.
        s.type("ENom", "Autre");
        QVERIFY(shown());
        s->qAd.cancel();
        QVERIFY(hidden());
    }

    // Leaves three edits pending, in the balances, the holder and the codes, then closes twice:
    // the first close is cancelled halfway and the second one finishes.
    void closeQuestionsInTheirOrder()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int id = f.scalar("INSERT INTO ad (nom) VALUES ('Fermeture') RETURNING idad").toInt();
        const int soc = f.scalar("SELECT idsociete FROM societes").toInt();
        Sheet s(new TFSaisieAD(id));
        s.tab(s->tsSoldes);
        s->navSoldes->click(Nav::Insert);
        s->qSoldes.setValue(u"idsociete", soc);
        s.tab(s->tsCodes);
        s->navCodes->click(Nav::Insert);
        s->qCodes.setValue(u"code", "K1");
        s.tab(s->tsGeneral);
        s.type("ENom", "Fermeture 2");

        // Balances first (their tab shown), then the holder; Cancel at the
        // third question keeps the window open with the first answers applied.
        prompts.answers << Answer::Yes << Answer::No << Answer::Cancel;
        // The queued answers are used in order: Yes saves the balance, No drops the holder's
        // change, and Cancel at the codes makes close() return false.
        QVERIFY(!s->close());
        QVERIFY(s.w);
        QCOMPARE(prompts.messages.size(), 3);
        QCOMPARE(prompts.messages[0],
                 QString("La fiche SOLDES de cet ayant droit n'est pas enregistrée. \nEnregistrer la fiche ?"));
        QCOMPARE(prompts.messages[1],
                 QString("Cette fiche AYANT DROIT n'est pas enregistrée. \nEnregistrer la fiche ?"));
        QCOMPARE(prompts.messages[2], QString("Les codes ne sont pas enregistrés. \nEnregistrer la fiche ?"));
        // Each question brings up the tab it is about, so after Cancel the codes are in front.
        QCOMPARE(s->PC->currentWidget(), s->tsCodes);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM soldes WHERE idad=%1").arg(id)), QString("1"));
        // The answer No keeps the old name in the database.
        QCOMPARE(f.scalar(QStringLiteral("SELECT nom FROM ad WHERE idad=%1").arg(id)), QString("Fermeture"));
        // No has also ended the holder's edit, so the next close does not ask about it again.
        QVERIFY(!s->qAd.isEditing() && s->qCodes.isEditing());

        // Cleared so that the count below covers the second close alone: one question is left, for
        // the codes.
        prompts.messages.clear();
        prompts.answers << Answer::Yes;
        QVERIFY(s->close());
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT code FROM codesad WHERE idad=%1").arg(id)), QString("K1"));
    }

    // When the server refuses one row, the sheet must stay open with that row still in edit, so
    // the user can complete it.
    void refusedSaveKeepsTheSheetOpen()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int id = f.scalar("INSERT INTO ad (nom) VALUES ('Paie') RETURNING idad").toInt();
        Sheet s(new TFSaisieAD(id));
        s.tab(s->tsPayments);
        s->navPayments->click(Nav::Insert);
        s->qPayments.setValue(u"amount", 10.0); // no company, no period: the server refuses
        s.tab(s->tsGeneral);
        s.type("ENom", "Paie 2");
        QVERIFY(!s->aOkExecute());
        QVERIFY(s.w);
        // a sentence; the column named behind the details
        QCOMPARE(prompts.messages.last(), QString("Une valeur obligatoire n'a pas été saisie."));
        // The user reads a plain sentence, while the server's text with the column name is kept in
        // the details.
        QVERIFY(prompts.details.last().contains("idsociete"));
        // The saves are not undone together: the holder's row is posted before the payment and
        // stays saved when the payment is refused.
        QCOMPARE(f.scalar(QStringLiteral("SELECT nom FROM ad WHERE idad=%1").arg(id)), QString("Paie 2")); // before it
        QVERIFY(s->qPayments.isEditing());
    }

    // A main code belongs to its type: naming a new one clears the flag on other codes of that
    // type and leaves the rest alone.
    void mainCodeRules()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        const int id = f.scalar("INSERT INTO ad (nom) VALUES ('Codes') RETURNING idad").toInt();
        // One internal code, two IPI codes of which the first is main, and a CoAd code that is
        // main for its own type. The key replaces each %1 first, then the two codes fill %2 and
        // %3.
        f.exec(QStringLiteral("INSERT INTO codesad (idad,codetype,code,ismain) VALUES (%1,'internal','I1',false),"
                              "(%1,'IPI','%2',true),(%1,'IPI','%3',false),(%1,'CoAd','C1',true)")
                   .arg(id)
                   .arg(ipi("111111111"), ipi("222222222")));
        Sheet s(new TFSaisieAD(id));
        s.tab(s->tsCodes);
        QVERIFY(s->qCodes.locate({"code"}, {"I1"}));
        // An internal code can't be made main; the user gets a message instead.
        s->SetMainCode();
        QCOMPARE(prompts.messages.last(), QString("Cette opération est inutile sur ce type de code"));
        QVERIFY(s->qCodes.locate({"code"}, {ipi("222222222")}));
        s->SetMainCode();
        // The flag has moved from the first IPI code to the second, and C1 is still main for its
        // type.
        QCOMPARE(f.scalar(QStringLiteral("SELECT string_agg(code || ':' || ismain, ',' ORDER BY idcodead) FROM codesad "
                                         "WHERE idad=%1")
                              .arg(id)),
                 QString("I1:false,%1:false,%2:true,C1:true").arg(ipi("111111111"), ipi("222222222")));
        QCOMPARE(s->qCodes.value(u"code").toString(), ipi("222222222")); // still focused
    }

    // Covers what can be done from the works list: making a group from selected rows, opening a
    // work and editing a list's template.
    void worksListActions()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        templateFor(f, "copyrightad", "actincop", {"idcopyright", "idoeu", "titrelong"});
        const int id = f.scalar("INSERT INTO ad (nom,isgroupead) VALUES ('Auteur',true) RETURNING idad").toInt();
        const QString w1 = f.scalar("INSERT INTO oeu (titrelong) VALUES ('Un') RETURNING idoeu");
        const QString w2 = f.scalar("INSERT INTO oeu (titrelong) VALUES ('Deux') RETURNING idoeu");
        f.exec(QStringLiteral("INSERT INTO copyrightad (idoeu,idad) VALUES (%1,%3),(%2,%3)").arg(w1, w2).arg(id));
        QList<int> worksOpened;
        // Replaces the opening of a work sheet with a recorder, so the test sees the key without
        // opening a second window.
        RegisterRecordOpener("idoeu", [&](int w) { worksOpened << w; });
        Sheet s(new TFSaisieAD(id));
        s.tab(s->tsOeuvres);
        grid::DataGrid* g = s->frmSmartList1->grid();
        // Both rows are selected, and they belong to different works, so the group must contain
        // two.
        g->selectSourceRows({0, 1});
        s->CreateGroupFromWorks();
        // The table must hold exactly one group: with more, the result's first row would not be
        // certain to be this one. The new group is temporary and named after the holder.
        QCOMPARE(f.scalar("SELECT nom || '|' || istemporary || '|' || (SELECT count(*) FROM oegroupes o WHERE "
                          "o.idgroupe=g.idgroupe) FROM groupes g"),
                 QString("Œuvres de Auteur|true|2"));
        g->setCurrentSourceRow(1);
        s->frmSmartList1->navButton(9)->click(); // Edit opens the work sheet
        // The expected key is read from the list's second row, because the order of the two works
        // in the list is not fixed by the test.
        QCOMPARE(worksOpened,
                 QList<int>{s->frmSmartList1->qList().valueAt(1, s->frmSmartList1->qList().fieldNo(u"idoeu")).toInt()});
        // The opener refers to a local variable of this test, so it must be removed before the
        // test ends.
        RegisterRecordOpener("idoeu", {});
        f.exec("DELETE FROM listtemplates WHERE virtualtablename='actinroy'");
        s->EditListTemplate(1); // no template of rate rows
        QCOMPARE(prompts.messages.last(), QString("Template ActInRoy.default not found"));
    }

    // Opens the sheet by key name, as other parts of the program do, first for an existing holder
    // and then for a new one.
    void openedThroughTheRegistry()
    {
        test::DataModuleFixture f;
        prepare(f);
        test::RecordingPrompter prompts;
        RegisterFicheAD();
        const int id = f.scalar("INSERT INTO ad (nom) VALUES ('Par clé') RETURNING idad").toInt();
        OpenRecordByKey("idad", id);
        // OpenRecordByKey gives no pointer back here, so the sheet is looked for among the visible
        // top-level windows.
        TFSaisieAD* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<TFSaisieAD*>(t); sheet && sheet->isVisible())
                w = sheet;
        QVERIFY(w);
        QCOMPARE(w->holderId(), id);
        // A closed window is no longer visible, so the second search can't find this sheet again
        // even if its deletion is still pending.
        w->close();
        // The key -1 asks for a new holder, which the Insert state confirms below.
        OpenRecordByKey("idad", -1); // a new holder
        TFSaisieAD* fresh = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<TFSaisieAD*>(t); sheet && sheet->isVisible())
                fresh = sheet;
        QVERIFY(fresh);
        QCOMPARE(fresh->qAd.state(), db::DataSet::State::Insert);
        // Cancelled rather than closed: the new row is in edit, and closing would bring up the
        // save question.
        fresh->aCancelExecute();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(prompts.messages.isEmpty());
    }
};

VESK_GUI_TEST_MAIN(TestFicheAD)
#include "tst_fichead.moc"
