// The editors of record sheets and the button bar of editable grids, on an
// in-memory table: what they show, what typing and clicking write, what a
// value set in code shows, and which buttons a state allows.
#include "platform/db/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/DataSetModel.h"
#include "platform/grid/FieldEditors.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>

using namespace vesk;
using namespace vesk::grid;
using db::FieldType;

namespace {
// Row 0 fills every field except actif, row 1 only actif, so one next() shows an editor of any
// other field a null. The cursor ends on row 0, where editors bound afterwards start. The caller
// owns the table; the tests declare it before the editors bound to it, so it is destroyed after
// them.
std::unique_ptr<db::MemTable> people()
{
    auto t = std::make_unique<db::MemTable>();
    t->addField("nom", FieldType::String, 10);
    t->addField("annee", FieldType::Integer);
    t->addField("taux", FieldType::Float);
    t->addField("ne", FieldType::Date);
    t->addField("actif", FieldType::Boolean);
    t->addField("periode", FieldType::Integer);
    t->open();
    t->appendRow({"Dupont", 1950, 12.5, QDate(1950, 3, 4), QVariant(), 30});
    t->appendRow({QVariant(), QVariant(), QVariant(), QVariant(), true, QVariant()});
    t->first();
    return t;
}
} // namespace

class TestFieldEditors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // For each kind: the text expected on row 0, the keys typed over it, and the value the field
    // must then hold. The kind travels as an int and is cast back in the test.
    void editShowsAndWritesEachKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        using K = DbEdit::Kind;
        QTest::newRow("text") << "nom" << int(K::Text) << "Dupont"
                              << "Durand" << QVariant("Durand");
        // An invalid QVariant in the last column marks a null, which the test checks with isNull()
        // instead of comparing values.
        QTest::newRow("text emptied is null") << "nom" << int(K::Text) << "Dupont"
                                              << "" << QVariant();
        QTest::newRow("integer") << "annee" << int(K::Integer) << "1950"
                                 << "1962" << QVariant(1962);
        // Two decimals are shown whatever the value needs, so 12.5 reads "12,50". Typing accepts
        // the comma, and in the next row the point.
        QTest::newRow("number with a decimal comma") << "taux" << int(K::Number) << "12,50"
                                                     << "7,25" << QVariant(7.25);
        QTest::newRow("number with a point") << "taux" << int(K::Number) << "12,50"
                                             << "7.5" << QVariant(7.5);
        // The day comes first: "01/02/2003" must be stored as 1 February, not 2 January.
        QTest::newRow("date") << "ne" << int(K::Date) << "04/03/1950"
                              << "01/02/2003" << QVariant(QDate(2003, 2, 1));
    }
    void editShowsAndWritesEachKind()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        auto t = people();
        DbEdit e;
        e.bindField(t.get(), field, DbEdit::Kind(kind));
        QCOMPARE(e.text(), shown);
        // Binding fills the editor without putting the row in edit, or merely showing a record
        // would modify it.
        QVERIFY(!t->isEditing());
        e.selectAll();
        // Deletes the selected text. The emptied case depends on this key, since keyClicks with an
        // empty string sends nothing.
        QTest::keyClick(&e, Qt::Key_Backspace);
        QTest::keyClicks(&e, typed);
        QCOMPARE(t->state(), db::DataSet::State::Edit); // typing edits the row
        if (stored.isValid())
            QCOMPARE(t->value(field), stored);
        else
            QVERIFY(t->value(field).isNull());
        // Cancelling drops the typed value and ends the edit, so the step to the next row below
        // carries nothing over.
        t->cancel();
        QCOMPARE(e.text(), shown); // the stored value again
        t->next();
        QVERIFY(e.text().isEmpty()); // a null value
    }

    void unreadableTextIsNotWritten()
    {
        auto t = people();
        DbEdit e;
        e.bindField(t.get(), "annee", DbEdit::Kind::Integer);
        e.selectAll();
        // The first key replaces the selected 1950, then each key is read in turn: "1", "19",
        // "19x". The last does not parse, so the field keeps 19 while the editor keeps the raw
        // text.
        QTest::keyClicks(&e, "19x");
        QCOMPARE(t->value("annee"), QVariant(19)); // "19" was read, "19x" is not
        QCOMPARE(e.text(), QString("19x"));
        // The event is sent directly, so no shown window with real focus is needed. Losing focus
        // replaces the unreadable text with the field's value.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&e, &out);
        QCOMPARE(e.text(), QString("19"));
    }

    void valueSetInCodeShows()
    {
        auto t = people();
        DbEdit e;
        e.bindField(t.get(), "nom");
        DbCheckBox box("Actif");
        box.bindField(t.get(), "actif");
        DataSetModel model(t.get());
        QSignalSpy changed(&model, &DataSetModel::dataChanged);
        t->edit();
        t->setValue("nom", "Martin");
        t->setValue("actif", true);
        QCOMPARE(e.text(), QString("Martin"));
        QVERIFY(box.isChecked());
        // One change for each setValue at least; the lower bound leaves room for further signals.
        QVERIFY(changed.count() >= 2); // the grid's row too
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("Martin"));
    }

    void checkBoxNullUncheckedClickWrites()
    {
        auto t = people();
        DbCheckBox box("Actif");
        box.bindField(t.get(), "actif");
        QVERIFY(!box.isChecked());
        QVERIFY(t->value("actif").isNull()); // showing a null writes nothing
        // The box starts unchecked on the null, so the click toggles it to checked and stores
        // true.
        box.click();
        QCOMPARE(t->value("actif"), QVariant(true));
        t->post();
        t->next();
        QVERIFY(box.isChecked());
        // The second row holds true, so this click unchecks and must store false, not null.
        box.click();
        QCOMPARE(t->value("actif"), QVariant(false));
    }

    void comboOfFixedValues()
    {
        auto t = people();
        DbComboBox c;
        for (int v : {30, 60, 90, 120})
            c.addValue(v, QString::number(v));
        c.bindField(t.get(), "periode");
        QCOMPARE(c.currentText(), QString("30"));
        t->next();
        // The second row's periode is null, which selects no entry rather than the first one.
        QCOMPARE(c.currentIndex(), -1);
        c.setCurrentIndex(2);
        // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the
        // pick is imitated here. Index 2 is the third value, 90.
        Q_EMIT c.activated(2);
        QCOMPARE(t->value("periode"), QVariant(90));
        // Leaves the edit state, so that the isEditing() check below judges setEditText alone.
        t->cancel();
        c.setEditable(true);
        c.setEditText("45"); // set in code: nothing written
        QVERIFY(!t->isEditing());
        // Without this the typed keys would follow the "45" already there and give "4545".
        c.lineEdit()->clear();
        QTest::keyClicks(c.lineEdit(), "45"); // a value the list lacks, typed
        QCOMPARE(t->value("periode"), QVariant(45));
    }

    void radioGroupWritesItsValue()
    {
        auto t = people();
        DbRadioGroup g("Partage");
        // Values and labels differ on purpose, 0, 10, 20, 30 against "0" to "3": button 2 must
        // write 20, not its index or its label.
        for (int v = 0; v < 4; ++v)
            g.addValue(v * 10, QString::number(v));
        g.bindField(t.get(), "annee");
        QVERIFY(!g.button(0)->isChecked() && !g.button(3)->isChecked()); // 1950 is none of them
        g.button(2)->click();
        QCOMPARE(t->value("annee"), QVariant(20));
        // The row is posted, left and revisited: the null annee of the second row clears the
        // choice, and coming back must select button 2 again from the stored 20.
        t->post();
        t->next();
        QVERIFY(!g.button(2)->isChecked());
        t->prior();
        QVERIFY(g.button(2)->isChecked());
    }

    void memo()
    {
        auto t = people();
        DbMemo m;
        m.bindField(t.get(), "nom");
        QCOMPARE(m.toPlainText(), QString("Dupont"));
        QVERIFY(!t->isEditing());
        // Unlike setEditText on the combo above, text set in code on a memo does reach the field.
        m.setPlainText("Ligne");
        QCOMPARE(t->value("nom"), QVariant("Ligne"));
    }

    void pickListOffersItsTextsAndTakesOthers()
    {
        auto t = people();
        DataGrid g;
        GridColumn nom;
        nom.field = "nom";
        nom.pickList = QStringList{"CoAd", "IPI", "MLC"};
        g.setColumns({nom});
        g.setDataSet(t.get());
        // The delegate is driven by hand in the order a view uses: create the editor, load it from
        // the cell, write it back to the model.
        const QModelIndex cell = g.view()->model()->index(0, 0);
        QAbstractItemDelegate* d = g.view()->itemDelegateForIndex(cell);
        QWidget* editor = d->createEditor(g.view()->viewport(), QStyleOptionViewItem(), cell);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo && combo->isEditable());
        QCOMPARE(combo->count(), 3);
        d->setEditorData(combo, cell);
        // The stored name is not in the pick list, yet it must show as free text, or opening the
        // editor would lose it.
        QCOMPARE(combo->currentText(), QString("Dupont"));
        combo->setCurrentText("Libre");
        d->setModelData(combo, g.view()->model(), cell);
        QCOMPARE(t->value("nom"), QVariant("Libre"));
        combo->setCurrentIndex(1);
        d->setModelData(combo, g.view()->model(), cell);
        QCOMPARE(t->value("nom"), QVariant("IPI"));
        // The test created this editor, so it deletes it; a destroyed widget leaves its parent, so
        // the viewport will not delete it again.
        delete editor;
    }

    void navigatorStepsAndStates()
    {
        auto t = people();
        DataNavigator nav;
        nav.setDataSet(t.get());
        // Reads the button afresh at each call, so the same lambda serves before and after a
        // change of state.
        auto enabled = [&](int b) { return nav.button(b)->isEnabled(); };
        QVERIFY(enabled(DataNavigator::Insert) && enabled(DataNavigator::Delete) && !enabled(DataNavigator::Post));
        nav.click(DataNavigator::Insert);
        QCOMPARE(t->state(), db::DataSet::State::Insert);
        QVERIFY(enabled(DataNavigator::Post) && enabled(DataNavigator::Cancel) && !enabled(DataNavigator::Refresh));
        t->setValue("nom", "Nouveau");
        nav.click(DataNavigator::Post);
        QCOMPARE(t->rowCount(), 3);

        bool ask = false;
        // The lambda captures ask by reference, so changing the variable later changes the answer
        // without setting the callback again.
        nav.setConfirmDelete([&] { return ask; });
        nav.click(DataNavigator::Delete);
        QCOMPARE(t->rowCount(), 3); // refused
        ask = true;
        nav.click(DataNavigator::Delete);
        QCOMPARE(t->rowCount(), 2);

        QList<int> seen;
        // The handler is told of a click before the navigator acts, and setting handled cancels
        // the built-in action. Here only Insert is taken over, so no new row is started.
        nav.setHandler([&](int b, bool& handled) {
            seen << b;
            handled = b == DataNavigator::Insert;
        });
        // The returned number is an offset from Custom. The first added button gets 0, which is
        // why the handler is expected to see plain Custom.
        const int mine = nav.addButton("Dupliquer");
        nav.click(DataNavigator::Insert);
        nav.button(DataNavigator::Custom + mine)->click();
        QCOMPARE(seen, (QList<int>{DataNavigator::Insert, DataNavigator::Custom}));
        QVERIFY(!t->isEditing()); // the owner took the insertion
    }
};

// The Q_OBJECT class lives in this source file, so its moc output is included here, after the
// class.
VESK_GUI_TEST_MAIN(TestFieldEditors)
#include "tst_fieldeditors.moc"
