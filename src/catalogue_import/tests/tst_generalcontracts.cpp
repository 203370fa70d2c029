// The general contracts list and agreement sheet on a real database: the
// active contracts only at first, the marks of the cells, marking,
// duplicating, deleting, the new contract's defaults, the printed list.
#include "catalogue_import/GeneralContracts.h"
#include "catalogue_import/GeneralContractsRules.h"
#include "catalogue_import/ImportCatalogues.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/report/Render.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace vesk;

// Drives the contract list window and the agreement sheet as a user would, then checks both what
// the grid shows and what the extcg table holds. Each test slot runs between init() and cleanup(),
// so it starts with a new fixture, the same three contracts and a new list window in m_w. Answers
// to questions are queued in m_p before the action that asks, and the messages are read from it
// afterwards. The helpers translate between the view's rows, which follow filter and order, and
// the rows of the dataset qExtCG.
class TestGeneralContracts : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    std::unique_ptr<test::RecordingPrompter> m_p;
    // Owned by this class: init() creates the window and cleanup() deletes it.
    TFHrf2ListeCg* m_w = nullptr;

    QString q(const QString& sql) { return m_f->scalar(sql); }
    // Walks the view's rows and maps each back to its source row, so the result has the grid's
    // current filter and order while the values come from the dataset.
    QStringList shown(const char* field)
    {
        QStringList v;
        for (int r = 0; r < m_w->VContrats->rowCount(); ++r)
            v << m_w->qExtCG.valueAt(m_w->VContrats->sourceRowAt(r), m_w->qExtCG.fieldNo(QLatin1String(field)))
                     .toString();
        return v;
    }
    // Finds the row by the text of its code column. A null QString equals an empty one, so
    // cell(QString(), ...) reaches the contract stored without a code. An unknown code gives an
    // invalid index.
    QModelIndex cell(const QString& code, const char* field)
    {
        grid::GridModel* model = m_w->VContrats->gridModel();
        const int col = m_w->VContrats->columnOfField(QLatin1String(field));
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, m_w->VContrats->columnOfField("code")).data().toString() == code)
                return model->index(r, col);
        return {};
    }
    // Selects by source row, after letting pending events run. Codes are looked up in the whole
    // dataset, including rows the grid filters out; a code that matches nothing is ignored.
    void select(const QStringList& codes)
    {
        QCoreApplication::processEvents();
        QList<int> rows;
        for (int r = 0; r < m_w->qExtCG.rowCount(); ++r)
            if (codes.contains(m_w->qExtCG.valueAt(r, m_w->qExtCG.fieldNo(u"code")).toString()))
                rows << r;
        m_w->VContrats->selectSourceRows(rows);
    }

private Q_SLOTS:
    // Contract 1 is complete, contract 2 has neither a code nor a linked assignor, and contract 3
    // is inactive and belongs to a society that wants no agreement. The sequence is set to 10 so
    // that the next contract created gets idcg 11.
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        for (const char* sql : {
                 "INSERT INTO sprd (idsprd, name, wantsagreement) VALUES (58, 'SACEM', true), (35, 'GEMA', false)",
                 "INSERT INTO ad (idad, nom, codeipi) VALUES (1, 'MARTIN Lou', '00123456790'), (2, 'ÉDITIONS DU "
                 "LARGE', '273547547')",
                 "INSERT INTO extcg (idcg, code, idsprd, idadcedant, idadcessionnaire, nomced, codeced, nomcess, "
                 "codecess, "
                 "datedeb, isactive, shareperf) VALUES "
                 "(1, 'C1', 58, 1, 2, 'MARTIN', '123456790', 'LARGE', '273547547', '20190314', true, 50), "
                 "(2, NULL, 58, NULL, 2, 'INCONNU Paul', '999', 'LARGE', '273547547', NULL, true, NULL), "
                 "(3, 'C3', 35, 1, 2, 'ANCIEN', '1', 'LARGE', '2', NULL, false, NULL)",
                 "SELECT setval('extcg_idcg_seq', 10)",
             })
            m_f->exec(QString::fromUtf8(sql));
        // The two lookups are reopened because the holders and societies were inserted after the
        // fixture was built; the list needs them to show linked names.
        DM->qluAdRoy.close();
        DM->qluAdRoy.open();
        DM->qSPRD.close();
        DM->qSPRD.open();
        m_w = new TFHrf2ListeCg;
        // Closing must not free the window, since cleanup() deletes it.
        m_w->setAttribute(Qt::WA_DeleteOnClose, false);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
    }
    // The window goes first, while the data module and database it works on still exist; the
    // fixture goes last.
    void cleanup()
    {
        delete m_w;
        m_w = nullptr;
        m_p.reset();
        m_f.reset();
    }

    void listShowsActiveAndMarks()
    {
        // Active contracts only, by received assignor name.
        QCOMPARE(shown("idcg"), (QStringList{"2", "1"}));
        m_w->VContrats->clearFilters();
        // The received names sort as ANCIEN (3), INCONNU Paul (2), MARTIN (1).
        QCOMPARE(shown("idcg"), (QStringList{"3", "2", "1"}));
        // An unlinked assignor shows the received name, greyed; a missing
        // code the society wants is red.
        QCOMPARE(shown("lucednom"), (QStringList{"MARTIN Lou", "INCONNU Paul", "MARTIN Lou"}));
        // Contract 2 is the one without a code, so the empty text finds it.
        const QModelIndex unknown = cell(QString(), "lucednom");
        QVERIFY(unknown.isValid());
        QCOMPARE(unknown.data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(cell(QString(), "code").data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0x80, 0x80));
        // A cell without a background yields an invalid colour, which passes; another valid colour
        // passes too, as long as it is not the red of a missing code.
        QVERIFY(!cell("C1", "code").data(Qt::BackgroundRole).value<QColor>().isValid()
                || cell("C1", "code").data(Qt::BackgroundRole).value<QColor>() != QColor(0xFF, 0x80, 0x80));
        // The grid shows a label here, whereas the sheet's dataset holds a short code such as PG.
        QCOMPARE(cell("C1", "cwr_agreementtype").data().toString(), QString("Subpublishing General"));
        test::Screenshot(m_w, "generalcontracts_list");
    }

    void markingAndDuplicating()
    {
        // C3 is inactive and hidden by the initial filter, so it must be brought into the grid
        // before it can be selected.
        m_w->VContrats->clearFilters();
        // No selection: nothing, no toast.
        m_w->VContrats->selectSourceRows({});
        m_w->MarkSelected(false);
        QVERIFY(m_p->messages.isEmpty());
        select({"C1", "C3"});
        m_w->MarkSelected(false);
        // Contract 2 was not selected and stays active. Joining a boolean with || spells it out as
        // true or false, while a plain select returns t or f, as in the query for C3 below.
        QCOMPARE(q("SELECT string_agg(idcg || ':' || isactive, ',' ORDER BY idcg) FROM extcg"),
                 QString("1:false,2:true,3:false"));
        QCOMPARE(m_p->messages.value(0), QString(" / Opération terminée"));
        select({"C3"});
        m_w->MarkSelected(true);
        QCOMPARE(q("SELECT isactive FROM extcg WHERE idcg=3"), QString("t"));
        // The copy keeps all but the code and the received parties.
        select({"C1"});
        // Duplicating works on the current row, not on the selection, so the selected row is made
        // current first.
        m_w->VContrats->setCurrentSourceRow(m_w->VContrats->selectedSourceRows().value(0));
        m_w->DuplicateFocused();
        // concat_ws skips nulls, so the five cleared columns leave no gap: twelve columns give
        // seven values. An empty string in one of them would show as a doubled bar. The copy is
        // inactive because C1 was marked so above.
        QCOMPARE(q("SELECT concat_ws('|',idcg,code,codeced,nomced,codecess,nomcess,idsprd,idadcedant,idadcessionnaire,"
                   "isactive,shareperf,datedeb) FROM extcg WHERE idcg=11"),
                 QString("11|58|1|2|f|50|20190314"));
        // Three contracts from init() plus the copy, which the list already holds without the test
        // reopening it.
        QCOMPARE(m_w->qExtCG.rowCount(), 4);
        // Deleting asks; only Yes deletes.
        m_p->answers.enqueue(Answer::Cancel);
        m_w->DeleteFocused();
        QCOMPARE(q("SELECT count(*) FROM extcg"), QString("4"));
        m_p->answers.enqueue(Answer::Yes);
        m_w->DeleteFocused();
        QVERIFY(m_p->messages.last().contains("Voulez-vous vraiment supprimer ce contrat ?"));
        QCOMPARE(q("SELECT count(*) FROM extcg"), QString("3"));
    }

    void newContractSheet()
    {
        // The id -1 stands for no stored contract; Insert() then starts the new record whose
        // defaults are checked below.
        auto* sheet = new TFProAgreement(m_w, -1);
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->Insert();
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->qExtCG.value(u"cwr_agreementtype").toString(), QString("PG"));
        QCOMPARE(sheet->qExtCG.value(u"isactive").toBool(), true);
        QCOMPARE(sheet->qExtCG.value(u"cancollectcamechshare").toBool(), true);
        // Only the total of the three ratios is checked here; the saved row further down shows
        // ratiosync at 100.
        QCOMPARE(sheet->qExtCG.value(u"ratioperf").toDouble() + sheet->qExtCG.value(u"ratiomech").toDouble()
                     + sheet->qExtCG.value(u"ratiosync").toDouble(),
                 300.0);
        test::Screenshot(sheet, "generalcontracts_sheet");
        // Without a society it cannot be saved: the error is shown and the
        // sheet stays.
        sheet->BValiderClick();
        // The prompter is new for each test, so the single message is the refusal.
        QCOMPARE(m_p->messages.size(), 1);
        QVERIFY(sheet->isVisible());
        sheet->qExtCG.setValue(u"idsprd", 35);
        sheet->qExtCG.setValue(u"code", QStringLiteral("N1"));
        sheet->BValiderClick();
        // A successful save closes the sheet, which can still be examined because it is not
        // deleted on close.
        QVERIFY(!sheet->isVisible());
        QCOMPARE(q("SELECT concat_ws('|',code,idsprd,cwr_agreementtype,ratiosync) FROM extcg WHERE code='N1'"),
                 QString("N1|35|PG|100"));
        delete sheet;

        // Closing an edited sheet asks; Cancel keeps it open, No drops the change.
        auto* edited = new TFProAgreement(m_w, 1);
        edited->setAttribute(Qt::WA_DeleteOnClose, false);
        edited->show();
        // The dataset is put into edit mode before the change, so that closing finds an unsaved
        // edit.
        edited->qExtCG.edit();
        edited->qExtCG.setValue(u"code", QStringLiteral("CHANGED"));
        // The answer has to be queued before close(), which asks its question during the call.
        m_p->answers.enqueue(Answer::Cancel);
        edited->close();
        QVERIFY(edited->isVisible());
        m_p->answers.enqueue(Answer::No);
        edited->close();
        QVERIFY(!edited->isVisible());
        // Read from the table rather than the sheet, to prove that CHANGED was never stored.
        QCOMPARE(q("SELECT code FROM extcg WHERE idcg=1"), QString("C1"));
        delete edited;
    }

    void printedList()
    {
        // Every contract, whatever the grid's filter, ordered by received
        // assignor name.
        db::Query all(DM->PgConnection1, GeneralContractsListSql());
        // The report is built on this query, so it is opened before prepare() and must outlive it.
        all.open();
        QTemporaryDir dir;
        const QString file = dir.filePath("cg.pdf");
        report::writePdf(GeneralContractsReport(&all)->prepare(), file);
        const QStringList pages = test::PdfPages(file);
        // Checked before pages[0] is used below. The lines are read with value(), which gives an
        // empty string past the end, so a short page fails a comparison instead of going out of
        // range.
        QCOMPARE(pages.size(), 1);
        const QStringList lines = pages[0].split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0).simplified(), QString("LISTE DES CONTRATS GENERAUX"));
        QCOMPARE(lines.value(1).simplified(),
                 QString("Code Code cédant Cédant Code cessionnaire Cessionnaire Date début Date fin"));
        // The inactive contract is printed too, and first: the expected line is C3 1 ANCIEN 2
        // LARGE.
        QCOMPARE(lines.value(2).simplified(), QString("1 ANCIEN 2 LARGE").prepend("C3 "));
        // With no code and no dates the line starts at the assignor's code; simplified() removes
        // the blanks left by empty columns.
        QCOMPARE(lines.value(3).simplified(), QString("999 INCONNU Paul 273547547 LARGE"));
        QCOMPARE(lines.value(4).simplified(), QString("C1 123456790 MARTIN 273547547 LARGE 20190314"));
        QVERIFY(pages[0].contains("Page 1 sur 1"));
        QVERIFY(pages[0].contains("Imprimé le " + QDate::currentDate().toString("dd/MM/yyyy")));
    }

    void registered()
    {
        // Registration comes first, because the form is then created from its class name alone.
        RegisterCatalogueImport();
        QWidget* w = ShowOrCreateForm(QStringLiteral("TFHrf2ListeCg"));
        QVERIFY(qobject_cast<TFHrf2ListeCg*>(w));
        w->close();
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here to be compiled.
VESK_GUI_TEST_MAIN(TestGeneralContracts)
#include "tst_generalcontracts.moc"
