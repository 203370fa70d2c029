// What every editor of the page kit stores for what is typed in it, read
// back from the table after the row is posted: an empty box, a blank one,
// a value, a text that is not a number and one that is not a date.
#include "platform/db/Query.h"
#include "platform/grid/PageKit.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QLineEdit>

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
    }
    void editorsStoreWhatIsTyped()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        test::ConnectedDatabase d;
        d.c->exec("CREATE TABLE page (id integer PRIMARY KEY, t text, i integer, n numeric(12,2), d date, m text, "
                  "c integer, dd date)");
        d.c->exec("INSERT INTO page VALUES (1, 'avant', 7, 2.5, '2020-01-02', 'avant', 3, '2020-01-02')");
        db::Query q(*d.c, "SELECT * FROM page");
        q.setUpdateTable("page", {"id"});
        q.open();

        QWidget page;
        kit::Form form(&page, &page, "Page", &q);
        const QHash<QString, QString> column = {{"text", "t"}, {"integer", "i"}, {"number", "n"},   {"date", "d"},
                                                {"memo", "m"}, {"combo", "c"},   {"date box", "dd"}};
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
        }
        if (q.isEditing())
            q.post();
        kit::setEditFailureReporter({});
        QCOMPARE(refused, QStringList());
        QCOMPARE(d.scalar("SELECT COALESCE(" + column.value(editor) + "::text, '<null>') FROM page"), stored);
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
