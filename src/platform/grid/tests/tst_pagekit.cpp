// What every editor of the page kit stores for what is typed in it, read
// back from the table after the row is posted: an empty box, a blank one,
// a value, a text that is not a number and one that is not a date (and for
// a look-up, a name its list lacks). A look-up bound to a row shows a walk
// through the rows where it stops.
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/grid/PageKit.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QLineEdit>
#include <QSignalSpy>

using namespace vesk;

namespace {
const char* const Null = "<null>";
}

class TestPageKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    void editorsStoreWhatIsTyped_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QList<std::tuple<const char*, const char*, const char*, const char*>> kinds = {
            // editor, a value typed, what it stores, what the row held
            {"text", " deux  mots ", " deux  mots ", "avant"},
            {"integer", "42", "42", "7"},
            {"number", "3,75", "3.75", "2.50"},
            {"date", "05/06/2021", "2021-06-05", "2020-01-02"},
            {"memo", "une\n ligne ", "une\n ligne ", "avant"},
            {"combo", "un", "1", "3"},
            {"date box", "05/06/2021", "2021-06-05", "2020-01-02"},
            {"lookup", "Heugel", "8", "3"},
        };
        for (const auto& [editor, value, stored, before] : kinds) {
            const bool text = qstrcmp(editor, "text") == 0 || qstrcmp(editor, "memo") == 0;
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(QString("%1, %2").arg(editor, what)));
            };
            row("empty") << editor << "" << Null;
            row("blank") << editor << "  \t " << Null;
            row("value") << editor << value << stored;
            // a text box takes any text; the others keep what the row held
            row("invalid number") << editor << "12x" << (text ? "12x" : before);
            row("invalid date") << editor << "31/02/2024" << (text ? "31/02/2024" : before);
        }
        QTest::newRow("lookup, not in the list") << "lookup"
                                                 << "Inconnu"
                                                 << "3";
        QTest::newRow("lookup, another case") << "lookup"
                                              << "heugel"
                                              << "8";
    }
    void editorsStoreWhatIsTyped()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        test::ConnectedDatabase d;
        d.c->exec("CREATE TABLE page (id integer PRIMARY KEY, t text, i integer, n numeric(12,2), d date, m text, "
                  "c integer, dd date, l integer)");
        d.c->exec("INSERT INTO page VALUES (1, 'avant', 7, 2.5, '2020-01-02', 'avant', 3, '2020-01-02', 3)");
        d.c->exec("CREATE TABLE soc (id integer PRIMARY KEY, nom text)");
        d.c->exec("INSERT INTO soc VALUES (3, 'Durand'), (8, 'Heugel')");
        db::Query q(*d.c, "SELECT * FROM page");
        q.setUpdateTable("page", {"id"});
        q.open();
        db::Query companies(*d.c, "SELECT id, nom FROM soc ORDER BY nom");
        companies.open();

        QWidget page;
        kit::Form form(&page, &page, "Page", &q);
        const QHash<QString, QString> column = {{"text", "t"}, {"integer", "i"}, {"number", "n"},    {"date", "d"},
                                                {"memo", "m"}, {"combo", "c"},   {"date box", "dd"}, {"lookup", "l"}};
        QStringList refused;
        kit::setEditFailureReporter([&](const QString& m) { refused << m; });
        const auto paste = [&](QLineEdit* e) {
            e->setText(typed);
            Q_EMIT e->textEdited(typed);
        };
        if (editor == u"text")
            paste(form.text("Texte", "t"));
        else if (editor == u"integer")
            paste(form.integer("Entier", "i"));
        else if (editor == u"number")
            paste(form.number("Nombre", "n"));
        else if (editor == u"date")
            paste(form.date("Date", "d"));
        else if (editor == u"memo")
            form.memo("Notes", "m")->setPlainText(typed);
        else if (editor == u"combo") {
            grid::DbComboBox* c = form.combo("Choix", "c");
            c->setEditable(true);
            c->addValue(1, "un");
            c->addValue(3, "trois");
            c->lineEdit()->setText(typed);
            c->lineEdit()->setModified(true);
            Q_EMIT c->editTextChanged(typed);
        } else if (editor == u"date box") {
            // what the box lets through: a blank box is its lowest date, a
            // text that is no date leaves the date it shows
            grid::DbDateEdit* e = form.dateBox("Date", "dd");
            const QDate date = QDate::fromString(typed, "dd/MM/yyyy");
            e->setDate(typed.trimmed().isEmpty() ? e->minimumDate() : date);
        } else if (editor == u"lookup") {
            // the searchable kind: a name typed, then Enter
            grid::LookupCombo* c = form.lookup("Société", "l", &companies, "id", {"nom"});
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            QCOMPARE(c->shownText(), QString("Durand"));
            QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(c, Qt::Key_Delete);
            if (typed.contains('\t'))
                c->lineEdit()->insert(typed); // a tab key would leave the box
            else
                QTest::keyClicks(c, typed);
            QTest::keyClick(c, Qt::Key_Return);
            // what it shows after is what the row holds
            QCOMPARE(c->lineEdit()->text(), stored == u"8" ? QString("Heugel") : stored == u"3" ? "Durand" : "");
        }
        if (q.isEditing())
            q.post();
        kit::setEditFailureReporter({});
        QCOMPARE(refused, QStringList());
        QCOMPARE(d.scalar("SELECT COALESCE(" + column.value(editor) + "::text, '<null>') FROM page"), stored);
    }

    void lookupKeepsAKeyItsListLacks()
    {
        test::ConnectedDatabase d;
        d.c->exec("CREATE TABLE soc (id integer PRIMARY KEY, nom text)");
        d.c->exec("INSERT INTO soc VALUES (3, 'Durand')");
        d.c->exec("CREATE TABLE page (id integer PRIMARY KEY, t text, l integer)");
        d.c->exec("INSERT INTO page VALUES (1, 'avant', 99)");
        db::Query companies(*d.c, "SELECT id, nom FROM soc");
        companies.open();
        db::Query q(*d.c, "SELECT * FROM page");
        q.setUpdateTable("page", {"id"});
        q.open();
        QWidget page;
        kit::Form form(&page, &page, QString(), &q);
        grid::LookupCombo* c = form.lookup("Société", "l", &companies, "id", {"nom"});
        grid::DbEdit* e = form.text("Texte", "t");
        QCOMPARE(c->shownText(), QString());
        QVERIFY(c->keyValue().isNull());
        QVERIFY(!q.isEditing()); // showing blank writes nothing
        e->setText("après");
        Q_EMIT e->textEdited("après");
        q.post();
        QCOMPARE(d.scalar("SELECT l::text || ' ' || t FROM page"), QString("99 après"));
    }

    // A list that gets its fields only after the box was given it (a table
    // filled on first use) still gives its key to what is chosen.
    void lookupOverAListFilledLater()
    {
        test::ConnectedDatabase d;
        d.c->exec("CREATE TABLE page (id integer PRIMARY KEY, f text)");
        d.c->exec("INSERT INTO page VALUES (1, NULL)");
        db::MemTable filters;
        db::Query q(*d.c, "SELECT * FROM page");
        q.setUpdateTable("page", {"id"});
        q.open();
        QWidget page;
        kit::Form form(&page, &page, QString(), &q);
        grid::LookupCombo* c = form.lookup("Filtre", "f", &filters, "file", {"name"});
        filters.addField("name", db::FieldType::String, 50);
        filters.addField("file", db::FieldType::String, 100);
        filters.open();
        filters.appendRow({"Relevé trimestriel", "trimestriel.filter"});
        filters.appendRow({"Relevé annuel", "annuel.filter"});
        c->setCurrentIndex(c->findText("Relevé trimestriel"));
        QCOMPARE(c->keyValue().toString(), QString("trimestriel.filter"));
        q.post();
        QCOMPARE(d.scalar("SELECT f FROM page"), QString("trimestriel.filter"));
    }

    void lookupShowsAWalkWhereItStops()
    {
        test::ConnectedDatabase d;
        d.c->exec("CREATE TABLE soc (id integer PRIMARY KEY, nom text)");
        d.c->exec("INSERT INTO soc VALUES (3, 'Durand'), (8, 'Heugel'), (9, 'Leduc')");
        d.c->exec("CREATE TABLE page (id integer PRIMARY KEY, l integer)");
        d.c->exec("INSERT INTO page VALUES (1, 3), (2, 8), (3, 9)");
        db::Query companies(*d.c, "SELECT id, nom FROM soc ORDER BY nom");
        companies.open();
        db::Query q(*d.c, "SELECT * FROM page ORDER BY id");
        q.setUpdateTable("page", {"id"});
        q.open();
        QWidget page;
        kit::Form form(&page, &page, QString(), &q);
        grid::LookupCombo* c = form.lookup("Société", "l", &companies, "id", {"nom"});
        QCOMPARE(c->currentText(), QString("Durand"));

        // a walk through the rows searches the list once, where it stops
        QSignalSpy shown(c, &QComboBox::currentIndexChanged);
        for (q.first(); !q.eof(); q.next()) {}
        QCOMPARE(shown.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(c->currentText(), QString("Leduc"));
        QVERIFY(!q.isEditing()); // showing is not editing

        // asking the box shows the row at once
        q.first();
        QCOMPARE(c->shownText(), QString("Durand"));
        QCOMPARE(c->keyValue(), QVariant(3));

        // a choice made before a move is shown goes into the row moved to
        q.next();
        c->setCurrentIndex(c->findText("Leduc"));
        QCoreApplication::processEvents();
        QCOMPARE(c->shownText(), QString("Leduc"));
        q.post();
        QCOMPARE(d.scalar("SELECT string_agg(l::text, ' ' ORDER BY id) FROM page"), QString("3 9 9"));
    }

    void checkBoxStoresItsClicks()
    {
        test::ConnectedDatabase d;
        d.c->exec("CREATE TABLE page (id integer PRIMARY KEY, b boolean)");
        d.c->exec("INSERT INTO page VALUES (1, NULL)");
        db::Query q(*d.c, "SELECT * FROM page");
        q.setUpdateTable("page", {"id"});
        q.open();
        QWidget page;
        kit::Form form(&page, &page, QString(), &q);
        grid::DbCheckBox* box = form.check("Actif", "b");
        QVERIFY(!box->isChecked());
        QVERIFY(!q.isEditing());
        QCOMPARE(d.scalar("SELECT COALESCE(b::text, '<null>') FROM page"), QString(Null)); // shown, not written
        box->click();
        q.post();
        QCOMPARE(d.scalar("SELECT b::text FROM page"), QString("true"));
        box->click();
        q.post();
        QCOMPARE(d.scalar("SELECT b::text FROM page"), QString("false"));
    }
};

VESK_GUI_TEST_MAIN(TestPageKit)
#include "tst_pagekit.moc"
