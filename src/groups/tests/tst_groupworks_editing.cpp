// The rows under each work of a group sheet, edited in place: share-chain
// rows and royalty rates posted to their tables as the user commits a cell,
// the totals and colours of the rows following, a refused value shown as a
// sentence and kept, another user's change of the same row left standing.
// The sheet is opened through the program's registrations, offscreen, on a
// real database.
#include "app/Registration.h"
#include "groups/Atelier2.h"
#include "groups/frameFicheGroupeOeuvresDuGroupe.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FieldEditors.h"
#include "shell/FormHost.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTreeView>

using namespace vesk;

class TestGroupWorksEditing : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    std::unique_ptr<test::RecordingPrompter> m_p;

    QString q(const QString& sql) { return m_f->scalar(sql); }

    static TFAtelierCatalogue* openedSheet()
    {
        for (QWidget* w : FormHost::current().forms())
            if (auto* s = qobject_cast<TFAtelierCatalogue*>(w))
                return s;
        return nullptr;
    }
    // The sheet of group 10 as the program opens it, its works page showing
    // the secondary template of that name.
    TfrmFicheGroupeOeuvresDuGroupe* openWithSecondary(const QString& name)
    {
        OpenRecordByKey("idgroupe", 10);
        TFAtelierCatalogue* s = openedSheet();
        if (!s)
            return nullptr;
        s->resize(1280, 800);
        TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
        w->cbChooseSecondaryListTemplate->setCurrentIndex(w->cbChooseSecondaryListTemplate->findText(name));
        w->cbChooseSecondaryListTemplatePropertiesCloseUp();
        return w;
    }
    // The detail grid under the work of that key, opened.
    static grid::DataGrid* detailOf(TfrmFicheGroupeOeuvresDuGroupe* w, int idoeu)
    {
        grid::DataGrid* g = w->frmSmartList1->grid();
        db::Query& works = w->frmSmartList1->qList();
        for (int r = 0; r < works.rowCount(); ++r)
            if (works.valueAt(r, "idoeu").toInt() == idoeu) {
                g->setDetailExpanded(r, true);
                QCoreApplication::processEvents();
                return g->detailGrid(r);
            }
        return nullptr;
    }
    // The row of the detail holding that key.
    static int rowOf(grid::DataGrid* d, const QString& keyField, const QVariant& key)
    {
        db::DataSet* rows = d->dataSet();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->valueAt(r, keyField) == key)
                return r;
        return -1;
    }
    // Types a text in a cell as a user does: the cell's editor, all its
    // text replaced, then Enter (or Escape).
    static void type(grid::DataGrid* d, const QString& keyField, const QVariant& key, const QString& field,
                     const QString& text, bool escape = false)
    {
        const int row = rowOf(d, keyField, key);
        QVERIFY(row >= 0);
        QTreeView* v = d->view();
        const QModelIndex cell = d->gridModel()->indexOfSourceRow(row, d->columnOfField(field));
        QVERIFY(cell.isValid());
        QVERIFY(cell.flags() & Qt::ItemIsEditable);
        v->setCurrentIndex(cell);
        v->edit(cell);
        auto* editor = qobject_cast<grid::DbEdit*>(v->indexWidget(cell));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        RegisterAllSubsystems();
    }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        DeleteRegistryKey(RegistryPrefix);
        for (const char* sql : {
                 "INSERT INTO ad (idad, nom) VALUES (1, 'Auteur'), (2, 'Editeur')",
                 "INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Alpha'), (2, 'Beta')",
                 "INSERT INTO groupes (idgroupe, nom) VALUES (10, 'Album')",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (10, 1), (10, 2)",
                 "INSERT INTO copyrightad (idcopyright, idoeu, idad, role, mechowned, perfowned, iscontrolled) VALUES "
                 "(1, 1, 1, 'CA', 50, 50, false), (2, 1, 2, 'E', 50, 50, true), (3, 2, 1, 'CA', 100, 100, false)",
                 "INSERT INTO royaltiesad (idroyalty, idoeu, idad, qpdep, qpdrm) VALUES (1, 1, 1, 10, 20), "
                 "(2, 2, 1, 5, 5), (3, 1, 2, 1, 1)",
                 "DELETE FROM listtemplates",
                 "INSERT INTO listtemplates (idlisttemplate, name, maintable, virtualtablename) VALUES "
                 "(1, 'default', 'oegroupes', 'oegroupes'), (3, 'copyright', 'copyrightad', 'actorsinworks'), "
                 "(4, 'taux', 'royaltiesad', 'actorsinworks'), (5, 'messages', 'importdetails', 'actorsinworks')",
                 "INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (1, 'idoeu'), (1, 'titrelong'), "
                 "(3, 'idcopyright'), (3, 'idoeu'), (3, 'actorname'), (3, 'role'), (3, 'mechowned'), "
                 "(3, 'perfowned'), (3, 'iscontrolled'), (4, 'idroyalty'), (4, 'idoeu'), (4, 'actorname'), "
                 "(4, 'qpdep'), (4, 'qpdrm'), (4, 'adorigine'), (5, 'idimportdetail'), (5, 'idoeu'), (5, 'ackcode')",
             })
            m_f->exec(QString::fromUtf8(sql));
    }
    void cleanup()
    {
        if (TFAtelierCatalogue* s = openedSheet()) {
            m_p->answers.clear();
            m_p->answers << Answer::No << Answer::No;
            s->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_p.reset();
        m_f.reset();
    }

    // What each kind of secondary list lets the user edit: the columns of
    // its table, never the key, the link to the work or a computed name.
    void editableColumns_data()
    {
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QStringList>("editable");
        QTest::addColumn<QStringList>("readOnly");
        QTest::newRow("share chain") << "copyright" << QStringList{"role", "mechowned", "perfowned", "iscontrolled"}
                                     << QStringList{"idcopyright", "idoeu", "nomad"};
        QTest::newRow("royalty rates") << "taux" << QStringList{"qpdep", "qpdrm", "adorigine"}
                                       << QStringList{"idroyalty", "idoeu", "actorname"};
        QTest::newRow("registration feedback")
            << "messages" << QStringList{} << QStringList{"idimportdetail", "idoeu", "ackcode"};
    }
    void editableColumns()
    {
        QFETCH(QString, secondary);
        QFETCH(QStringList, editable);
        QFETCH(QStringList, readOnly);
        m_f->exec("INSERT INTO importdetails (idoeu, idimport, ackcode, detaildate) VALUES (1, 10, 'AS', now())");
        TfrmFicheGroupeOeuvresDuGroupe* w = openWithSecondary(secondary);
        QVERIFY(w);
        QCOMPARE(w->frmSmartList1->detailEditable(), !editable.isEmpty());
        grid::DataGrid* d = detailOf(w, 1);
        QVERIFY(d);
        for (const QString& f : editable + readOnly) {
            const int col = d->columnOfField(f);
            QVERIFY2(col >= 0, qPrintable(f));
            QCOMPARE(d->columns()[size_t(col)].readOnly, !editable.contains(f));
        }
    }

    // A share typed under a work reaches copyrightad; the footer total and
    // the rows shown again under the work follow; a blank role is stored
    // null and its cell turns red; a check box is posted as it is clicked;
    // Escape gives the stored value back.
    void editsAShare()
    {
        TfrmFicheGroupeOeuvresDuGroupe* w = openWithSecondary("copyright");
        QVERIFY(w);
        grid::DataGrid* d = detailOf(w, 1);
        QVERIFY(d);
        QCOMPARE(d->footerValue("mechowned").toDouble(), 100.0);
        QVERIFY(d->footerText("mechowned").endsWith(grid::formatValue(100.0, grid::DisplayFormat::percent(2))));

        type(d, "idcopyright", 1, "mechowned", "30.5");
        QCOMPARE(m_p->messages, QStringList());
        QCOMPARE(q("SELECT mechowned FROM copyrightad WHERE idcopyright=1"), QString("30.5"));
        QCOMPARE(q("SELECT perfowned FROM copyrightad WHERE idcopyright=1"), QString("50")); // untouched
        QCOMPARE(d->footerValue("mechowned").toDouble(), 80.5);
        QVERIFY(!d->dataSet()->isEditing());

        type(d, "idcopyright", 2, "role", "   ");
        QCOMPARE(q("SELECT role IS NULL FROM copyrightad WHERE idcopyright=2"), QString("t"));
        QCOMPARE(d->dataSet()->valueAt(rowOf(d, "idcopyright", 2), "list_highlight1").toBool(),
                 true); // read again: the red cell

        // a check box has no editor: its click is posted
        const QModelIndex controlled =
            d->gridModel()->indexOfSourceRow(rowOf(d, "idcopyright", 1), d->columnOfField("iscontrolled"));
        QVERIFY(d->gridModel()->setData(controlled, Qt::Checked, Qt::CheckStateRole));
        QCoreApplication::processEvents();
        QCOMPARE(q("SELECT iscontrolled FROM copyrightad WHERE idcopyright=1"), QString("t"));
        QVERIFY(!d->dataSet()->isEditing());

        type(d, "idcopyright", 1, "mechowned", "99", /*escape*/ true);
        QCOMPARE(q("SELECT mechowned FROM copyrightad WHERE idcopyright=1"), QString("30.5"));
        QCOMPARE(d->dataSet()->valueAt(rowOf(d, "idcopyright", 1), "mechowned").toDouble(), 30.5);

        // closed and opened again, the work shows what was stored
        db::Query& works = w->frmSmartList1->qList();
        QVERIFY(works.locate({"idoeu"}, {1}));
        w->frmSmartList1->grid()->setDetailExpanded(works.recNo(), false);
        d = detailOf(w, 1);
        QVERIFY(d);
        QCOMPARE(d->footerValue("mechowned").toDouble(), 80.5);
        test::Screenshot(openedSheet(), "group-sheet-edited-share-chain");
    }

    // A rate the table refuses: the sentence, nothing stored, the typed value
    // still in the row until it is mended; then both values go in.
    void refusedRateIsKept()
    {
        TfrmFicheGroupeOeuvresDuGroupe* w = openWithSecondary("taux");
        QVERIFY(w);
        grid::DataGrid* d = detailOf(w, 1);
        QVERIFY(d);
        type(d, "idroyalty", 1, "qpdep", "12.5");
        QCOMPARE(q("SELECT qpdep FROM royaltiesad WHERE idroyalty=1"), QString("12.5"));

        type(d, "idroyalty", 1, "adorigine", "12%1");
        QCOMPARE(m_p->messages, QStringList{"Une valeur saisie n'est pas acceptée : elle sort des valeurs permises."});
        QVERIFY(m_p->details.first().contains("23514"));
        QCOMPARE(q("SELECT adorigine IS NULL FROM royaltiesad WHERE idroyalty=1"), QString("t"));
        QVERIFY(d->dataSet()->isEditing());
        QCOMPARE(d->dataSet()->value("adorigine").toString(), QString("12%1"));
        QCOMPARE(d->gridModel()
                     ->data(d->gridModel()->indexOfSourceRow(rowOf(d, "idroyalty", 1), d->columnOfField("adorigine")))
                     .toString(),
                 QString("12%1"));

        // leaving the row tries again, with the same sentence, and stays
        m_p->clear();
        d->view()->setCurrentIndex(
            d->gridModel()->indexOfSourceRow(rowOf(d, "idroyalty", 3), d->columnOfField("qpdep")));
        QCoreApplication::processEvents();
        QCOMPARE(m_p->messages, QStringList{"Une valeur saisie n'est pas acceptée : elle sort des valeurs permises."});
        QCOMPARE(d->currentSourceRow(), rowOf(d, "idroyalty", 1));
        QCOMPARE(d->dataSet()->value("adorigine").toString(), QString("12%1"));

        m_p->clear();
        type(d, "idroyalty", 1, "adorigine", "123456789");
        QCOMPARE(m_p->messages, QStringList());
        QCOMPARE(q("SELECT adorigine || ' ' || qpdep FROM royaltiesad WHERE idroyalty=1"), QString("123456789 12.5"));
        QCOMPARE(q("SELECT qpdep FROM royaltiesad WHERE idroyalty=2"), QString("5"));
    }

    // Two users on the same row: only the column typed is sent, so the other
    // user's change of another column stands, and the row shows it.
    void anotherUsersChangeStands()
    {
        TfrmFicheGroupeOeuvresDuGroupe* w = openWithSecondary("copyright");
        QVERIFY(w);
        grid::DataGrid* d = detailOf(w, 1);
        QVERIFY(d);
        db::Connection other;
        other.setParams(m_f->db.params());
        other.connect();
        other.exec(QStringLiteral("UPDATE copyrightad SET perfowned=70, role='A' WHERE idcopyright=1"));

        type(d, "idcopyright", 1, "mechowned", "40");
        QCOMPARE(q("SELECT mechowned || ' ' || perfowned || ' ' || role FROM copyrightad WHERE idcopyright=1"),
                 QString("40 70 A"));
        QCOMPARE(d->dataSet()->valueAt(rowOf(d, "idcopyright", 1), "perfowned").toDouble(), 70.0);
        QCOMPARE(d->footerValue("perfowned").toDouble(), 120.0);
    }
};

VESK_GUI_TEST_MAIN(TestGroupWorksEditing)
#include "tst_groupworks_editing.moc"
