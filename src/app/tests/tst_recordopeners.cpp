// Every record opener and every "new" entry of the list windows, through
// the program's own registrations on a real database: which window opens,
// and which table gains a row once the window is saved.
#include "app/Registration.h"
#include "groups/Atelier2.h"
#include "groups/ListeGroupesOeuvres.h"
#include "lists/ListRights.h"
#include "lists/ListWorks.h"
#include "lists/ListeAD.h"
#include "lists/ListeBMDocs.h"
#include "lists/ListeContrats.h"
#include "lists/frameSmartList.h"
#include "records/FicheAD.h"
#include "records/FicheContrat.h"
#include "records/FicheDroits.h"
#include "records/FicheOeuvre.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "statements/FicheBMdoc.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include "platform/grid/LookupCombo.h"

#include <QAbstractButton>
#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

// What a user does to get a new record: an opener with -1, or a list
// window's "new" entry.
struct NewRecordCase {
    // Becomes the QTest row tag, so it is what a failure report shows.
    const char* name;
    std::function<void()> open;
    // Written with its namespace because it is compared with metaObject()->className(), which
    // gives the qualified name; a subclass under another name does not match.
    const char* windowClass; // the window that opens
    // Fills what the record needs and saves it the way its window does.
    std::function<void(QWidget*)> fillAndSave;
    const char* table;         // gains one row
    const char* savedRow = ""; // a WHERE clause the new row meets
};

// A list window made through the registry, kept until the case ends.
template<typename T> T* listWindow(const char* className)
{
    // Ties the list to the case: once added to the form host it shows up in opened(), so cleanup()
    // closes it. If no window of type T comes back, the caller gets null, opens nothing, and the
    // test fails on the missing sheet.
    QWidget* w = CreateForm(QString::fromLatin1(className));
    T* list = qobject_cast<T*>(w);
    if (!list) {
        // CreateForm may have given null or a window of another class; deleting null is harmless,
        // and a window of the wrong class would otherwise leak.
        delete w;
        return nullptr;
    }
    FormHost::current().addForm(list);
    return list;
}

void saveWork(QWidget* w)
{
    auto* sheet = qobject_cast<TFFicheOeuvre*>(w);
    // A failing QVERIFY returns from this helper only, so newRecordIsStored() asks
    // currentTestFailed() after calling it. The same holds for the other save helpers.
    QVERIFY(sheet);
    sheet->ETitre->setText(QStringLiteral("Été indien"));
    // setText() does not emit textEdited, which Qt keeps for typing by the user. It is emitted by
    // hand so that slots connected to it run as they would for a typed title.
    Q_EMIT sheet->ETitre->textEdited(sheet->ETitre->text());
    sheet->bOk->click();
}

void saveHolder(QWidget* w)
{
    auto* sheet = qobject_cast<TFSaisieAD*>(w);
    QVERIFY(sheet);
    // Writes to the dataset itself, not to an edit control, so only the save path is exercised
    // here.
    sheet->qAd.setValue(u"nom", QStringLiteral("Durand Paul"));
    QVERIFY(sheet->aOkExecute());
}

void saveContract(QWidget* w)
{
    auto* sheet = qobject_cast<TFFicheContrat*>(w);
    QVERIFY(sheet);
    sheet->qContrat.setValue(u"libelle", QStringLiteral("Edition X"));
    // Type 1 is the typescontrats row that initTestCase() makes sure exists.
    sheet->qContrat.setValue(u"idtypecontrat", 1);
    // Creation comes before saving, and each step reports its own success.
    QVERIFY(sheet->bCreateClick());
    QVERIFY(sheet->BSaveClick());
}

void saveRoyaltyLine(QWidget* w)
{
    auto* sheet = qobject_cast<TFFicheDroit*>(w);
    QVERIFY(sheet);
    // Opening with -1 must already have put the dataset in edit mode; the two values set below
    // count on it.
    QVERIFY(sheet->qRights.isEditing());
    sheet->qRights.setValue(u"notes", QStringLiteral("Ligne saisie"));
    // 12.5 has an exact binary form, so the clause amountpaid=12.5 can match by plain equality
    // without a rounding difference.
    sheet->qRights.setValue(u"amountpaid", 12.5);
    sheet->bOkClick();
}

void saveDocument(QWidget* w)
{
    auto* sheet = qobject_cast<TFFicheBMdoc*>(w);
    QVERIFY(sheet);
    // The company comes from the current row of qSocietes instead of a fixed id; initTestCase()
    // makes sure the societes table is not empty.
    sheet->cbSociete->setKeyValue(sheet->qSocietes.value(u"idsociete"));
    sheet->Etitle->setText(QStringLiteral("Synchro film"));
    Q_EMIT sheet->Etitle->textEdited(sheet->Etitle->text());
    QVERIFY(sheet->Save());
}

void saveGroup(QWidget*)
{
    // The list stores the group before its sheet opens.
}

QList<NewRecordCase> newRecordCases()
{
    // The inner lambda keeps only the pointer to the key. That holds because the keys passed in
    // are string literals, which live as long as the program.
    const auto opener = [](const char* key) { return [key] { OpenRecordByKey(QString::fromLatin1(key), -1); }; };
    return {
        {"opener idoeu", opener("idoeu"), "vesk::TFFicheOeuvre", saveWork, "oeu", "titrelong='Été indien'"},
        {"opener idad", opener("idad"), "vesk::TFSaisieAD", saveHolder, "ad", "nom='Durand Paul'"},
        {"opener idcontrat", opener("idcontrat"), "vesk::TFFicheContrat", saveContract, "contrats",
         "libelle='Edition X'"},
        {"opener idright", opener("idright"), "vesk::TFFicheDroit", saveRoyaltyLine, "rights",
         "notes='Ligne saisie' AND amountpaid=12.5"},
        {"works list: Créer une œuvre",
         [] {
             if (auto* l = listWindow<TFListWorks>("TFListWorks"))
                 l->aNewWorkExecute();
         },
         "vesk::TFFicheOeuvre", saveWork, "oeu", "titrelong='Été indien'"},
        {"holders list: Ajouter",
         [] {
             if (auto* l = listWindow<TFListeAD>("TFListeAD"))
                 l->aAjouterExecute();
         },
         "vesk::TFSaisieAD", saveHolder, "ad", "nom='Durand Paul'"},
        {"contracts list: new",
         [] {
             if (auto* l = listWindow<TFListeContrats>("TFListeContrats"))
                 l->NewContract();
         },
         "vesk::TFFicheContrat", saveContract, "contrats", "libelle='Edition X'"},
        {"royalty-lines list: new",
         [] {
             if (auto* l = listWindow<TFRights>("TFRights"))
                 l->aNewRightExecute();
         },
         "vesk::TFFicheDroit", saveRoyaltyLine, "rights", "notes='Ligne saisie'"},
        {"quotes list: insert",
         [] {
             // One class serves quotes and invoices, told apart by the letter after the colon in
             // the registered name. The clause on doctype checks that the new row got the letter
             // of the list it was made from.
             if (auto* l = listWindow<TFBMdocs>("TFBMdocs:D"))
                 l->frame->navButton(6)->click();
         },
         "vesk::TFFicheBMdoc", saveDocument, "bmdocs", "doctype='D' AND title='Synchro film'"},
        {"invoices list: insert",
         [] {
             if (auto* l = listWindow<TFBMdocs>("TFBMdocs:F"))
                 l->frame->navButton(6)->click();
         },
         "vesk::TFFicheBMdoc", saveDocument, "bmdocs", "doctype='F' AND title='Synchro film'"},
        {"groups list: Créer un groupe",
         [] {
             if (auto* l = listWindow<TFListeGroupesOeuvres>("TFListeGroupesOeuvres"))
                 l->AddGroup();
         },
         "vesk::TFAtelierCatalogue", saveGroup, "groupes", ""},
    };
}

// The sheet that opens on an existing record of each key.
struct ExistingRecordCase {
    const char* key;
    // Runs when its case runs, not when the table is built; the returned key is read as a single
    // value.
    const char* insert; // the record, its key RETURNed
    const char* windowClass;
};
const ExistingRecordCase existingRecordCases[] = {
    {"idoeu", "INSERT INTO oeu (titrelong) VALUES ('Existante') RETURNING idoeu", "vesk::TFFicheOeuvre"},
    {"idad", "INSERT INTO ad (nom) VALUES ('Martin') RETURNING idad", "vesk::TFSaisieAD"},
    {"idcontrat", "INSERT INTO contrats (libelle,idtypecontrat) VALUES ('C',1) RETURNING idcontrat",
     "vesk::TFFicheContrat"},
    {"idgroupe", "INSERT INTO groupes (nom) VALUES ('G') RETURNING idgroupe", "vesk::TFAtelierCatalogue"},
    {"idbmdoc", "INSERT INTO bmdocs (doctype,idsociete,title) VALUES ('F',1,'Facture') RETURNING idbmdoc",
     "vesk::TFFicheBMdoc"},
    {"idright", "INSERT INTO rights (notes) VALUES ('Existante') RETURNING idright", "vesk::TFFicheDroit"},
};

} // namespace

class TestRecordOpeners : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DataModuleFixture> m_f;
    // QPointer turns null when its window is destroyed, so a new window that happens to get the
    // same address is not taken for an old one.
    QList<QPointer<QWidget>> m_before;

    // Joins its arguments into the SQL as they are, so both must come from the constant tables
    // above.
    int count(const QString& table, const QString& where = {})
    {
        return m_f
            ->scalar(QStringLiteral("SELECT count(*) FROM ") + table
                     + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }

    // The windows opened since the case began, the newest last.
    QList<QWidget*> opened() const
    {
        QList<QWidget*> list;
        // The result is the difference with the snapshot init() took. It can hold a list window as
        // well as the sheet opened from it.
        for (QWidget* w : FormHost::current().forms())
            if (!m_before.contains(w))
                list << w;
        return list;
    }

private slots:
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        RegisterAllSubsystems();
        m_f = std::make_unique<test::DataModuleFixture>();
        // The inserts tolerate rows that are already there: the contract type is skipped on a
        // conflict, and the company is added only to an empty table.
        m_f->exec("INSERT INTO typescontrats (idtypecontrat,name,name_en) VALUES (1,'Contrat éditeur','Publishing') "
                  "ON CONFLICT DO NOTHING;"
                  "INSERT INTO societes (idsociete,nom) SELECT 1,'Zel Music' WHERE NOT EXISTS "
                  "(SELECT 1 FROM societes);"
                  "UPDATE societes SET caninvoice=true;"
                  "INSERT INTO clients (name) VALUES ('Client 1')");
        // The lookups are opened after the inserts so that they can read the rows just added.
        m_f->dm->OpenLookups();
        m_f->dm->RefreshLookupAD();
    }

    void init()
    {
        // QtTest calls init() before each data row, so the snapshot is renewed for each case.
        m_before.clear();
        for (QWidget* w : FormHost::current().forms())
            m_before << w;
    }

    void cleanup()
    {
        // The test function's own prompter is gone by now. This one answers No to questions that
        // closing a half-filled sheet may raise, so that no dialog waits for a user.
        test::RecordingPrompter quiet;
        quiet.answers << Answer::No << Answer::No << Answer::No;
        for (QWidget* w : opened())
            w->close();
        // Windows that called deleteLater() while closing would otherwise stay until an event loop
        // runs, and the next loop would still find them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Takes what is still listed, such as a window that refused to close or only hid itself,
        // so nothing leaks into the next case.
        for (QWidget* w : opened())
            delete w;
    }

    void newRecordIsStored_data()
    {
        QTest::addColumn<int>("index");
        // Only the index travels in the row; the test rebuilds the list and picks the same
        // position, so newRecordCases() must give the same order on each call.
        const QList<NewRecordCase> cases = newRecordCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void newRecordIsStored()
    {
        QFETCH(int, index);
        // Copied, not bound to a reference: the list is a temporary that is gone at the end of
        // this statement.
        const NewRecordCase c = newRecordCases().at(index);
        test::RecordingPrompter prompter;
        const QString table = QString::fromLatin1(c.table);
        // Counted before the window opens, because the groups list stores its row while opening
        // the sheet.
        const int before = count(table);
        c.open();
        QWidget* sheet = nullptr;
        // The class name skips a list window opened on the way. There is no break, so the newest
        // match wins.
        for (QWidget* w : opened())
            if (QString::fromLatin1(w->metaObject()->className()) == QString::fromLatin1(c.windowClass))
                sheet = w;
        QVERIFY2(sheet, qPrintable(QStringLiteral("no ") + c.windowClass + QStringLiteral(" opened; messages: ")
                                   + prompter.messages.join(u'\n')));
        c.fillAndSave(sheet);
        // A check that failed inside the helper did not leave this function; without this test the
        // counts below would add misleading failures.
        if (QTest::currentTestFailed()) {
            qWarning() << prompter.messages;
            return;
        }
        // Exactly one more row: a record stored twice would give before + 2 and fail.
        QCOMPARE(count(table), before + 1);
        // The clause is read as UTF-8 because titles such as 'Été indien' hold accents.
        if (*c.savedRow)
            QCOMPARE(count(table, QString::fromUtf8(c.savedRow)), 1);
        // no database error on the way
        for (const QString& m : std::as_const(prompter.messages))
            QVERIFY2(!m.contains(QStringLiteral("violates")) && !m.contains(QStringLiteral("ERROR")), qPrintable(m));
        // Makes room for the next case with the same values: the idoeu opener and the works list
        // both save 'Été indien', and the second would count 2 rows if the first one stayed.
        m_f->exec(QStringLiteral("DELETE FROM ") + table
                  + (*c.savedRow ? QStringLiteral(" WHERE ") + QString::fromUtf8(c.savedRow) : QString()));
    }

    void existingRecordOpensItsSheet_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(existingRecordCases)); ++i)
            QTest::newRow(existingRecordCases[i].key) << i;
    }

    void existingRecordOpensItsSheet()
    {
        QFETCH(int, index);
        // A reference is enough here, since the table is static.
        const ExistingRecordCase& c = existingRecordCases[index];
        test::RecordingPrompter prompter;
        const int id = m_f->scalar(QString::fromLatin1(c.insert)).toInt();
        // toInt() gives 0 when the insert returned nothing, so a failed insert stops here instead
        // of asking the opener for record 0.
        QVERIFY(id > 0);
        OpenRecordByKey(QString::fromLatin1(c.key), id);
        const QList<QWidget*> now = opened();
        // Exactly one new window: an opener that brought a list along with the sheet would fail.
        QCOMPARE(now.size(), 1);
        QCOMPARE(QString::fromLatin1(now.first()->metaObject()->className()), QString::fromLatin1(c.windowClass));
        // Stricter than the test for new records, which rejects only database errors: opening a
        // stored record must raise no message at all.
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join(u'\n')));
    }
};

VESK_GUI_TEST_MAIN(TestRecordOpeners)
#include "tst_recordopeners.moc"
