// The export window as the program opens it: a run over the fixture's
// catalogue from its controls, its report read back from the workbook, a
// group made from a report class, and the group sheet's button that opens
// it on its group.
#include "ExportCatalogueFixture.h"
#include "WorkbookCheck.h"

#include "app/Registration.h"
#include "catalogue_export/ExportCatalogueV3.h"
#include "platform/grid/ColumnFilter.h"
#include "platform/grid/DataGrid.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace vesk;
using namespace exporttest;

namespace {

// Runs the export window from its controls on the fixture's catalogue and checks what the user
// gets: the log, the report grid, the workbook made from it, the groups made from a report class
// and the recorded export. Reports() is the full list of remarks and ShownReports() the part that
// passes the grid's filters; the tests hold the grid and the workbook against them. The window is
// either created by name here or opened by the group sheet's button, in which case it is looked up
// among the application's windows.
TFExportCatalogueV3* openWindow()
{
    QWidget* w = CreateForm(QStringLiteral("TFExportCatalogueV3"));
    auto* x = qobject_cast<TFExportCatalogueV3*>(w);
    if (!x)
        delete w;
    return x;
}

// The button hands back no pointer, so the window is searched for by class. The first match is
// returned, or null when none is open.
TFExportCatalogueV3* findOpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<TFExportCatalogueV3*>(w))
            return x;
    return nullptr;
}

} // namespace

class TestExportCatalogueV3 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterAllSubsystems(); }

    // Choices made in the window, the run started from "Démarrer": the log,
    // the report tab with one row per remark, the company and publishers of
    // each work; the report in a workbook read back cell by cell; a group of
    // the works of one class, and none from a class without rows.
    void runsFromTheWindow()
    {
        test::DataModuleFixture f;
        const Catalogue k = makeCatalogue(f.dm->PgConnection1);
        // Every work gets the company, so that the report rows have a company name to show.
        f.exec(QStringLiteral("UPDATE oeu SET idsociete = ") + QString::number(k.company));
        test::RecordingPrompter prompter;
        QTemporaryDir dest;

        std::unique_ptr<TFExportCatalogueV3> w(openWindow());
        QVERIFY(w);
        w->SelectGroup(k.group);
        w->cbSociete->setCurrentIndex(w->cbSociete->findData(k.company));
        w->EDest->setText(dest.path());
        w->SetRecipientChecked(k.france, true);
        w->show();
        test::Screenshot(w.get(), QStringLiteral("exportcataloguev3_choices"));

        // Reads the controls back as the run will receive them, so a wrong control shows up here
        // and not as a puzzling export.
        const ExportRunChoices c = w->Choices();
        QCOMPARE(c.idgroupe, k.group);
        QCOMPARE(c.selectionLabel, QStringLiteral("Catalogue 2025"));
        QCOMPARE(c.recipients.size(), 1);
        QCOMPARE(c.format, QStringLiteral("TIERS"));

        // The run is over when this call returns; the checks below need no waiting.
        w->BDemarrerClick();
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(w->tabs->currentIndex(), 1);
        QVERIFY(w->mDebug->toPlainText().endsWith(QStringLiteral("Exports terminés")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM exports")), QStringLiteral("1"));
        // One grid row for each remark, as no filter is set yet.
        QCOMPARE(w->vReports->rowCount(), int(w->Reports().size()));
        test::Screenshot(w.get(), QStringLiteral("exportcataloguev3_report"));

        // the run's three remarks, with the work's company and publishers
        QList<ExportReportRow> own;
        // Classes 1 to 3 are the run's own remarks. Those with other numbers, which the writers
        // add, are left out of the count.
        for (const ExportReportRow& r : w->Reports())
            if (r.ReportClass >= 1 && r.ReportClass <= 3)
                own.append(r);
        QCOMPARE(own.size(), 3);
        // The remarks keep the order in which they were made, and Beta's comes last. WorkString is
        // the title followed by the key in square brackets.
        QCOMPARE(own[2].WorkString,
                 QStringLiteral("Beta [") + QString::number(k.work.value(QStringLiteral("Beta"))) + u']');
        QCOMPARE(own[2].societe, QStringLiteral("Zel Éditions"));
        QCOMPARE(own[2].editeurs, QStringLiteral("AutreEd"));

        // the workbook, cell by cell
        const QString book = dest.filePath(QStringLiteral("rapport.xlsx"));
        w->ExportReportToWorkbook(book);
        const wbcheck::Grid grid = wbcheck::readBack(*spreadsheet::WorkbookReader::open(book));
        // One row more than the remarks, for the headings; that is why remark i is compared with
        // grid[i + 1] below.
        QCOMPARE(grid.size(), w->Reports().size() + 1);
        QCOMPARE(grid[0], QStringList({"Type", "Tiers", "Module", "IdOeu", "Titre", "ObjectType", "ObjectId",
                                       "ObjectName", "Message", "Class"}));
        for (int i = 0; i < w->Reports().size(); ++i) {
            const ExportReportRow& r = w->Reports()[i];
            // trimmed() takes a whole grid, so the expected row is wrapped in a grid of one row
            // and value(0) takes it out again.
            QCOMPARE(grid[i + 1], wbcheck::trimmed({{QString::number(r.ReportType), r.ThirdPartyName, r.Module,
                                                     QString::number(r.WorkId), r.WorkTitle, r.ObjectType,
                                                     QString::number(r.ObjectId), r.ObjectName, r.Message,
                                                     QString::number(r.ReportClass)}})
                                      .value(0));
        }

        // the grid's column filters: the rows shown, and the workbook of the
        // rows shown, are those that pass them
        using grid::FilterOp;
        // passes restates the filter as a plain test on the report row, so the expected rows are
        // worked out without the grid's own filtering.
        struct FilterCase {
            const char* field;
            FilterOp op;
            QString operand;
            std::function<bool(const ExportReportRow&)> passes;
        };
        // Each case covers a different kind of match. ReportType is filtered by its text "Error"
        // though the row holds 3; "CONTRÔLÉ" must find the lower-case word, accents included; and
        // "Less than 4" must compare numbers, since as text "204" would come before "4".
        const QList<FilterCase> filters = {
            {"ReportType", FilterOp::Equals, QStringLiteral("Error"),
             [](const ExportReportRow& r) { return r.ReportType == 3; }},
            {"Message", FilterOp::Contains, QStringLiteral("CONTRÔLÉ"),
             [](const ExportReportRow& r) {
                 return r.Message.contains(QStringLiteral("contrôlé"), Qt::CaseInsensitive);
             }},
            {"WorkTitle", FilterOp::Equals, QStringLiteral("Beta"),
             [](const ExportReportRow& r) { return r.WorkTitle == u"Beta"; }},
            {"ReportClass", FilterOp::Less, QStringLiteral("4"),
             [](const ExportReportRow& r) { return r.ReportClass < 4; }},
            {"ObjectName", FilterOp::Empty, QString(), [](const ExportReportRow& r) { return r.ObjectName.isEmpty(); }},
        };
        for (const FilterCase& c : filters) {
            const QString field = QString::fromLatin1(c.field);
            QList<ExportReportRow> expected;
            for (const ExportReportRow& r : w->Reports())
                if (c.passes(r))
                    expected.append(r);
            // A filter that hid nothing, or everything, would prove nothing, so each case must
            // keep some rows and drop others.
            QVERIFY2(!expected.isEmpty() && expected.size() < w->Reports().size(), c.field);
            w->vReports->setColumnFilter(field, grid::ColumnFilter{c.op, c.operand, {}});
            QCOMPARE(w->vReports->rowCount(), int(expected.size()));
            // Reduces each row to class, work key and message. Comparing the lists checks the
            // order of the rows as well as their presence.
            const auto keys = [](const QList<ExportReportRow>& rows) {
                QStringList k;
                for (const ExportReportRow& r : rows)
                    k << QString::number(r.ReportClass) + u'|' + QString::number(r.WorkId) + u'|' + r.Message;
                return k;
            };
            QCOMPARE(keys(w->ShownReports()), keys(expected));
            // The field names of the cases all differ, so each case writes a workbook of its own.
            const QString filtered = dest.filePath(field + QStringLiteral(".xlsx"));
            w->ExportReportToWorkbook(filtered);
            const wbcheck::Grid cells = wbcheck::readBack(*spreadsheet::WorkbookReader::open(filtered));
            QCOMPARE(cells.size(), expected.size() + 1);
            // Column 8, counted from 0, is Message in the headings checked above.
            for (int i = 0; i < expected.size(); ++i)
                QCOMPARE(cells[i + 1].value(8), expected[i].Message);
            // Without this the next case would be combined with this filter and show fewer rows
            // than expected.
            w->vReports->clearFilters();
        }
        QCOMPARE(w->vReports->rowCount(), int(w->Reports().size()));
        // a group is made from every row of its class, whatever the filters hide
        w->vReports->setColumnFilter(QStringLiteral("ReportClass"),
                                     grid::ColumnFilter{FilterOp::Greater, QStringLiteral("1"), {}});
        // The queued text is the answer to the prompt for the new group's name.
        prompter.texts.enqueue(QStringLiteral("Filtrées"));
        // The filter keeps only classes above 1, so every row of class 1 is hidden at this point;
        // the group must still hold Beta.
        const int hidden = w->CreateReportGroup(kRepNotControlled);
        QVERIFY(hidden > 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT string_agg(o.titrelong, ',') FROM oegroupes og JOIN oeu o"
                                         " ON o.idoeu = og.idoeu WHERE og.idgroupe = ")
                          + QString::number(hidden)),
                 QStringLiteral("Beta"));
        w->vReports->clearFilters();

        // a group of the works of class 1 (not controlled): Beta alone
        prompter.texts.enqueue(QStringLiteral("Export - non contrôlées"));
        const int group = w->CreateReportGroup(kRepNotControlled);
        QVERIFY(group > 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT string_agg(o.titrelong, ',') FROM oegroupes og JOIN oeu o"
                                         " ON o.idoeu = og.idoeu WHERE og.idgroupe = ")
                          + QString::number(group)),
                 QStringLiteral("Beta"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT nom FROM groupes WHERE idgroupe = ") + QString::number(group)),
                 QStringLiteral("Export - non contrôlées"));
        // a class that no row of this report has: no group
        prompter.clear();
        prompter.texts.enqueue(QStringLiteral("Vide"));
        // No remark has class 999: the call returns 0 in place of a group key, and the queued name
        // must not turn up in groupes.
        QCOMPARE(w->CreateReportGroup(999), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM groupes WHERE nom = 'Vide'")), QStringLiteral("0"));
        QCOMPARE(prompter.messages.last(), QStringLiteral("Aucune œuvre du compte-rendu ne présente ce type d'erreur"));

        // the work sheet's action: one work chosen
        w->selectOneWork(k.work.value(QStringLiteral("Alpha")));
        // The earlier choice of a group must give way: selection, key and label all change to the
        // work.
        QCOMPARE(w->Choices().selection, ExportSelection::Work);
        QCOMPARE(w->Choices().idoeu, k.work.value(QStringLiteral("Alpha")));
        QCOMPARE(w->Choices().selectionLabel, QStringLiteral("Alpha"));
        // Closes the windows that making the groups may have left open. The window under test is
        // skipped because its unique_ptr destroys it.
        for (QWidget* open : QApplication::topLevelWidgets())
            if (open != w.get() && open->isVisible())
                open->close();
    }

    // A choice missing: its message, nothing run.
    void refusesIncompleteChoices()
    {
        test::DataModuleFixture f;
        test::RecordingPrompter prompter;
        std::unique_ptr<TFExportCatalogueV3> w(openWindow());
        QVERIFY(w);
        w->BDemarrerClick();
        // Nothing has been chosen at all, yet a single message is expected: checking stops at the
        // first missing choice, the group. The window stays on its first tab.
        QCOMPARE(prompter.messages, QStringList({QStringLiteral("Vous devez choisir un groupe à exporter")}));
        QCOMPARE(w->tabs->currentIndex(), 0);
    }

    // The group sheet's "Exporter le catalogue" opens the window on its group.
    void groupSheetOpensItOnItsGroup()
    {
        test::DataModuleFixture f;
        const Catalogue k = makeCatalogue(f.dm->PgConnection1);
        test::RecordingPrompter prompter;
        OpenRecordByKey(QStringLiteral("idgroupe"), k.group);
        QPushButton* button = nullptr;
        // The sheet was opened by the program, so its button is looked for by object name in every
        // top-level window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = w->findChild<QPushButton*>(QStringLiteral("BExportCatalogue")))
                button = b;
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
        TFExportCatalogueV3* x = findOpenWindow();
        QVERIFY(x);
        // Both the kind of selection and the key are checked, since a group key has no effect
        // while another selection is active.
        QCOMPARE(x->Choices().selection, ExportSelection::Group);
        QCOMPARE(x->Choices().idgroupe, k.group);
        test::Screenshot(x, QStringLiteral("exportcataloguev3_fromgroup"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        // Handles the events posted by the closings while the data module fixture still exists.
        QApplication::processEvents();
    }
};

VESK_GUI_TEST_MAIN(TestExportCatalogueV3)
#include "tst_exportcataloguev3.moc"
