// Report texts follow the interface language: every named text of a report,
// wherever it sits (title, page bands, groups, sub-reports), takes its
// translation under the window's prefix; the others keep their own text.
#include "shell/DataModule_Services.h"

#include "platform/db/MemTable.h"
#include "platform/i18n/Translations.h"
#include "platform/report/Report.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::report;

namespace {

// A report with one text in each place a translation must reach. The tables are declared before
// the report, so they are destroyed after it and the pointers its lists hold stay valid.
struct Sample {
    db::MemTable rows, details;
    Report report;

    Sample()
    {
        for (db::MemTable* t : {&rows, &details}) {
            t->addField(QStringLiteral("k"), db::FieldType::Integer);
            t->open();
        }
        // One row in each table, so every band prints once and texts() gives a short, fixed list.
        rows.appendRow({1});
        details.appendRow({1});
        Section& s = report.addSection();
        s.title(5).addText(QStringLiteral("Memo1"), {0, 0, 100, 5}, QStringLiteral("Etat des comptes"), Style());
        s.pageFooter(5).addText(QStringLiteral("Memo2"), {0, 0, 100, 5}, QStringLiteral("Page [Page#]"), Style());
        DataList& l = s.addList(QStringLiteral("l"), &rows);
        Group& g = l.addGroup(QStringLiteral("k"));
        g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 5);
        g.header->addText(QStringLiteral("Memo3"), {0, 0, 100, 5}, QStringLiteral("Groupe"), Style());
        Band& row = l.row(5);
        row.addText(QStringLiteral("Memo4"), {0, 0, 100, 5}, QStringLiteral("Sans traduction"), Style());
        // A text without a name. Its key would be "TFListeAD..Memo.UTF8W", which init() defines on
        // purpose to show that it is not applied.
        row.addText({}, {0, 0, 100, 5}, QStringLiteral("Sans nom"), Style());
        auto sub = std::make_unique<DataList>(QStringLiteral("d"), &details);
        sub->header(5).addText(QStringLiteral("Memo5"), {0, 0, 100, 5}, QStringLiteral("Crédits exceptionnels"),
                               Style());
        // The sub-report hangs under the row band, so reaching Memo5 takes a walk through the
        // children of bands.
        row.children().push_back(std::make_unique<Node>(std::move(sub)));
    }
    // Prepares the report first, so placeholders are already replaced: "Page [Page#]" comes out as
    // "Page 1". The footer comes last in the list.
    QStringList texts() { return report.prepare().pages.at(0).texts(); }
};

} // namespace

class TestTranslateReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        auto& t = i18n::Translations::instance();
        // The translations are one shared instance, so entries of an earlier test are removed
        // first.
        t.clear();
        t.setText("en", "TFListeAD.Memo1.Memo.UTF8W", "Account statement");
        t.setText("en", "tflistead.memo2.memo.utf8w", "Page [Page#] (English)"); // keys ignore case
        t.setText("en", "TFListeAD.Memo3.Memo.UTF8W", "Group");
        t.setText("en", "TFListeAD.Memo5.Memo.UTF8W", "Exceptional credits");
        // Same text name under another window's prefix: Memo4 must keep its own text.
        t.setText("en", "TFAutre.Memo4.Memo.UTF8W", "Other window");
        t.setText("en", "TFListeAD..Memo.UTF8W", "Unnamed");
        // The only French entry. In French, Memo1, Memo2 and Memo5 therefore fall back to the text
        // given in Sample.
        t.setText("fr", "TFListeAD.Memo3.Memo.UTF8W", "Groupe (fr)");
    }
    void cleanup() { i18n::Translations::instance().setLanguage("fr"); }

    void followsTheLanguage()
    {
        i18n::Translations::instance().setLanguage("en");
        Sample english;
        TranslateReport(english.report, QStringLiteral("TFListeAD"));
        // "Page 1 (English)" shows that the translation is put in before the page number is filled
        // in.
        QCOMPARE(english.texts(), QStringList({"Account statement", "Group", "Sans traduction", "Sans nom",
                                               "Exceptional credits", "Page 1 (English)"}));

        i18n::Translations::instance().setLanguage("fr");
        // A new report is needed, because TranslateReport has already replaced the texts of the
        // first one.
        Sample french;
        TranslateReport(french.report, QStringLiteral("TFListeAD"));
        QCOMPARE(french.texts(), QStringList({"Etat des comptes", "Groupe (fr)", "Sans traduction", "Sans nom",
                                              "Crédits exceptionnels", "Page 1"}));
    }

    void otherPrefixLeavesTextsAlone()
    {
        i18n::Translations::instance().setLanguage("en");
        Sample s;
        TranslateReport(s.report, QStringLiteral("TFCalculDeRentabilite"));
        QCOMPARE(s.texts().first(), QStringLiteral("Etat des comptes"));
    }
};

VESK_GUI_TEST_MAIN(TestTranslateReport)
#include "tst_translatereport.moc"
