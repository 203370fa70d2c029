/*
 * Opens the shell's small dialogs for real and answers them from timers, since a modal call does
 * not return until someone clicks. Each helper is therefore called before the dialog is opened:
 * its timer fires in the dialog's own event loop, reads what is on screen and presses a button.
 * Tests of the message boxes install the program's prompter and take it away at the end, while
 * askText uses the recording one. The merge test also checks the rows left in a database.
 */
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"
#include "shell/Application.h"
#include "shell/MessageBoxPrompter.h"
#include "shell/Prompter.h"
#include "shell/SmallDialogs.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <algorithm>

using namespace vesk;

class TestDialogs : public QObject {
    Q_OBJECT

    // Answers the merge window once it is up: keeps the given row, or cancels.
    static void answerMerge(int keepRow)
    {
        // A zero timer fires once an event loop runs, which here is the one inside
        // MergeDuplicates.
        QTimer::singleShot(0, [keepRow] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<TFMerge*>(w); m && m->isVisible()) {
                    // A negative number stands for Cancel, since rows count from 0.
                    if (keepRow < 0) {
                        m->bCancel->click();
                        return;
                    }
                    m->VMerge->setCurrentSourceRow(keepRow);
                    m->bMerge->click();
                    return;
                }
            // Tries again on the next turn of the event loop, so it does not matter how long the
            // window takes to appear.
            answerMerge(keepRow); // not shown yet
        });
    }

    // The captions of the buttons of the next question, message or input
    // dialog the program's prompter shows; the dialog is then answered by
    // its last button (No, Cancel, or OK).
    static void readButtons(QStringList& captions)
    {
        // The list is captured by reference and filled later. This holds because the dialog call
        // that follows blocks in the same function, which keeps the list alive.
        QTimer::singleShot(0, [&captions] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                readButtons(captions); // not shown yet
                return;
            }
            QList<QAbstractButton*> buttons;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                buttons = box->buttons();
            else if (auto* bar = modal->findChild<QDialogButtonBox*>())
                buttons = bar->buttons();
            // Sorted by position, so the last button is the rightmost one whatever order Qt
            // returns them in.
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* b : buttons)
                captions << b->text();
            // No is tried first, then Cancel, then the last button. A plain message has neither No
            // nor Cancel and so ends with its OK, which gives the answers the tests expect:
            // Answer::No for the question and no text for the input.
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else if (auto* bar = modal->findChild<QDialogButtonBox*>(); bar && bar->button(QDialogButtonBox::Cancel))
                bar->button(QDialogButtonBox::Cancel)->click();
            else
                buttons.last()->click();
        });
    }

    // Hands the next message box to `look`, which answers it.
    static void onNextBox(const std::function<void(QMessageBox*)>& look)
    {
        // The function is copied into the timer because the caller's temporary is gone by the time
        // it fires. What that function itself captures must still outlive the dialog.
        QTimer::singleShot(0, [look] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                look(box);
            else
                onNextBox(look); // not shown yet
        });
    }

private Q_SLOTS:
    // Every question, message and input dialog of the program's prompter has
    // its buttons in the interface language.
    void buttonsFollowTheLanguage()
    {
        InstallMessageBoxPrompter();
        i18n::Translations& t = i18n::Translations::instance();
        // The English captions come from this file, so stop here if it yields no texts; otherwise
        // the second pass would fail for a less clear reason.
        QVERIFY(t.loadFile("en", QDir(qEnvironmentVariable("VESK_PROGRAM_FOLDER")).filePath("texts-en.txt")) > 0);
        for (const char* language : {"fr", "en"}) {
            t.setLanguage(language);
            const bool english = t.language() == u"en";
            QStringList question, message, input;
            // Armed before Ask, which returns only after the button has been pressed.
            readButtons(question);
            QCOMPARE(Ask("Votre base de données semble vide, voulez-vous créer une base vierge ?"), Answer::No);
            readButtons(message);
            ShowMessage("Message");
            readButtons(input);
            // Cancel gives no value at all, which is different from an empty text confirmed with
            // OK.
            QCOMPARE(Prompter::current().askText("Titre", "Nom", "", false), std::optional<QString>());
            const QSet<QString> yesNo = english ? QSet<QString>{"&Yes", "&No"} : QSet<QString>{"&Oui", "&Non"};
            const QSet<QString> okCancel = english ? QSet<QString>{"OK", "Cancel"} : QSet<QString>{"OK", "Annuler"};
            // Compared as sets, because the order of the buttons depends on the platform's style.
            QCOMPARE(QSet<QString>(question.begin(), question.end()), yesNo);
            QCOMPARE(message, QStringList{"OK"});
            QCOMPARE(QSet<QString>(input.begin(), input.end()), okCancel);
        }
        // Translations is a single shared object, so French is put back for the tests that follow.
        t.setLanguage("fr");
        Prompter::setDefault(nullptr);
    }

    // A message box shows the title it is given and keeps the database's
    // detail behind a details button, in French as the rest of Qt's texts.
    void titleAndDetailsInTheBox()
    {
        InstallMessageBoxPrompter();
        // The caption of the details button is one of Qt's own texts, so it follows the language
        // only after this call.
        FollowInterfaceLanguageInQtTexts();
        QString title, text, details, detailsButton;
        onNextBox([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            details = box->detailedText();
            // Qt adds the details button with the action role, which OK does not have, so the role
            // singles it out without relying on its caption.
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::ActionRole)
                    detailsButton = b->text();
            // Closes the box, which lets ShowMessage return; the variables filled above are read
            // only after that.
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessage(Message{"Une autre fiche porte déjà cette valeur, qui doit être unique.", MessageKind::Error,
                            "Suppression d'œuvre(s)", "SQLSTATE : 23505\nRequête :\nINSERT INTO oeu DEFAULT VALUES"});
        QCOMPARE(title, QString("Suppression d'œuvre(s)"));
        QCOMPARE(text, QString("Une autre fiche porte déjà cette valeur, qui doit être unique."));
        QCOMPARE(details, QString("SQLSTATE : 23505\nRequête :\nINSERT INTO oeu DEFAULT VALUES"));
        QVERIFY2(detailsButton.contains("détails", Qt::CaseInsensitive), qPrintable(detailsButton));
        // without a title, the program's name
        onNextBox([&](QMessageBox* box) {
            title = box->windowTitle();
            details = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessage("Message");
        QCOMPARE(title, QCoreApplication::applicationName());
        QVERIFY(details.isEmpty());
        Prompter::setDefault(nullptr);
    }

    void askText()
    {
        test::RecordingPrompter prompts;
        // The answers are used up in order: a text for the first call, no value for the second,
        // which stands for Cancel.
        prompts.texts << QString("Nouveau nom") << std::optional<QString>();
        QCOMPARE(AskText("Renommer", "Nom", "Ancien"), QString("Nouveau nom"));
        QCOMPARE(AskText("Renommer", "Nom", "Ancien"), QString()); // cancelled
    }

    void mergeThroughTheWindow()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        // Row 1 has no town while rows 2 and 3 have different ones, so the result shows both that
        // a gap is filled and from which row.
        c->exec("CREATE TABLE h (idh int PRIMARY KEY, nom text, ville text);"
                "INSERT INTO h VALUES (1, 'Dupont', NULL), (2, 'Dupont', 'Paris'), (3, 'Dupond', 'Lyon')");
        // &list takes the identifiers as the text 1,2,3, and :keep is the one that stays. The
        // ORDER BY clauses matter: they fix which row is number 0 in the window and which
        // duplicate is read first.
        const MergeStatements sql{"SELECT idh AS id, nom, ville FROM h WHERE idh IN (&list) ORDER BY idh",
                                  "SELECT * FROM h WHERE idh = :keep",
                                  "h",
                                  "idh",
                                  "SELECT * FROM h WHERE idh IN (&list) AND idh <> :keep ORDER BY idh",
                                  "DELETE FROM h WHERE idh IN (&list) AND idh <> :keep"};
        answerMerge(-1);
        QVERIFY(!MergeDuplicates(*c, "Fusionner", "Choisissez", "1,2,3", sql, {}));
        QCOMPARE(c->exec("SELECT count(*) FROM h").text(0, 0), QString("3")); // cancelled: nothing changed
        // Row 0 is idh 1 because the list is sorted by idh.
        answerMerge(0);
        QVERIFY(MergeDuplicates(*c, "Fusionner", "Choisissez", "1,2,3", sql, {}));
        // The kept row takes Paris from row 2, which comes before Lyon in row 3. Had the town
        // stayed NULL, the joined text would be NULL too and would not match.
        QCOMPARE(c->exec("SELECT idh || ville FROM h").text(0, 0), QString("1Paris"));
    }

    void promptWindows()
    {
        // These windows are built but not shown, so no timer has to answer them.
        TFAskCounterValue amount;
        QCOMPARE(amount.windowTitle(), QString("Amount input"));
        amount.EMontant->setValue(12.5);
        QCOMPARE(amount.EMontant->value(), 12.5);
        TFAskDate date;
        QCOMPARE(date.windowTitle(), QString("Date input"));
        QCOMPARE(date.EDate->date(), QDate::currentDate());
        TFChooseFile choose;
        QVERIFY(choose.EFileName->text().isEmpty()); // OK with an empty edit hands an empty name
    }
};

VESK_GUI_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
