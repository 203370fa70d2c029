#include "shell/SmallDialogs.h"
#include "platform/grid/DataGrid.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace vesk;

class TestDialogs : public QObject {
    Q_OBJECT

    // Answers the merge window once it is up: keeps the given row, or cancels.
    static void answerMerge(int keepRow)
    {
        QTimer::singleShot(0, [keepRow] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<TFMerge*>(w); m && m->isVisible()) {
                    if (keepRow < 0) {
                        m->bCancel->click();
                        return;
                    }
                    m->VMerge->setCurrentSourceRow(keepRow);
                    m->bMerge->click();
                    return;
                }
            answerMerge(keepRow);  // not shown yet
        });
    }

private Q_SLOTS:
    void askText()
    {
        test::RecordingPrompter prompts;
        prompts.texts << QString("Nouveau nom") << std::optional<QString>();
        QCOMPARE(AskText("Renommer", "Nom", "Ancien"), QString("Nouveau nom"));
        QCOMPARE(AskText("Renommer", "Nom", "Ancien"), QString());  // cancelled
    }

    void mergeThroughTheWindow()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("CREATE TABLE h (idh int PRIMARY KEY, nom text, ville text);"
                "INSERT INTO h VALUES (1, 'Dupont', NULL), (2, 'Dupont', 'Paris'), (3, 'Dupond', 'Lyon')");
        const MergeStatements sql{"SELECT idh AS id, nom, ville FROM h WHERE idh IN (&list) ORDER BY idh",
                                  "SELECT * FROM h WHERE idh = :keep", "h", "idh",
                                  "SELECT * FROM h WHERE idh IN (&list) AND idh <> :keep ORDER BY idh",
                                  "DELETE FROM h WHERE idh IN (&list) AND idh <> :keep"};
        answerMerge(-1);
        QVERIFY(!MergeDuplicates(*c, "Fusionner", "Choisissez", "1,2,3", sql, {}));
        QCOMPARE(c->exec("SELECT count(*) FROM h").text(0, 0), QString("3"));  // cancelled: nothing changed
        answerMerge(0);
        QVERIFY(MergeDuplicates(*c, "Fusionner", "Choisissez", "1,2,3", sql, {}));
        QCOMPARE(c->exec("SELECT idh || ville FROM h").text(0, 0), QString("1Paris"));
    }

    void promptWindows()
    {
        TFAskCounterValue amount;
        QCOMPARE(amount.windowTitle(), QString("Amount input"));
        amount.EMontant->setValue(12.5);
        QCOMPARE(amount.EMontant->value(), 12.5);
        TFAskDate date;
        QCOMPARE(date.windowTitle(), QString("Date input"));
        QCOMPARE(date.EDate->date(), QDate::currentDate());
        TFChooseFile choose;
        QVERIFY(choose.EFileName->text().isEmpty());  // OK with an empty edit hands an empty name
    }
};

VESK_GUI_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
