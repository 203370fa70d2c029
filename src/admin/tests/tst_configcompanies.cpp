// The companies page of the configuration window, opened through the
// program's registration: a new company typed in with its pictures reaches
// the table on OK and the program's list of companies; a picture cleared,
// a deletion refused or confirmed, a file that is no picture, the group of
// a company's works, and the close question.
#include "admin/Configuration.h"
#include "admin/frameConfigCompanies.h"
#include "app/Registration.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vesk;

namespace {
// The prompter records each question whole and the tests compare it by equality, so these texts
// have to match the window's wording to the letter, accents and the space before the question mark
// included.
const QString CloseQuestion = QStringLiteral("Enregistrer les modifications apportées à cette société ?");
// The \r\n between the two sentences is part of the comparison.
const QString DeleteQuestion =
    QStringLiteral("Voulez-vous vraiment supprimer cette société ?\r\nCette opération est irréversible.");
} // namespace

// Each slot gets a database and data module of its own from init, opens the window with open(),
// works the page through its real widgets and navigator, and then reads the result back with SQL,
// so that a value held only in the page's data set cannot pass for a saved one. The shared lists
// of DM are checked apart from the tables. A RecordingPrompter stands in for the message boxes: it
// keeps what was asked and gives the answers queued beforehand.
class TestConfigCompanies : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // One directory serves all the slots, as it belongs to the test object and not to init; the
    // picture files written there therefore have different names.
    QTemporaryDir m_dir;

    // Returns null when no window of that type comes back. The form is asked for by its name,
    // which works only after RegisterAllSubsystems has run in init.
    TFConfiguration* open()
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(QStringLiteral("Sociétés"));
        return w;
    }
    // One line of text for the whole table, rows parted by ';' in key order. concat_ws skips
    // NULLs, which would shift the later columns, so each nullable one is turned into '-'. Of the
    // pictures only the first bytes are shown, in hex: the company made by init reads
    // 7|Lune|Paris|-|-|-|f|f|f|89504e47|-.
    QString companies()
    {
        return m_f->scalar(
            "SELECT string_agg(concat_ws('|', idsociete, nom, COALESCE(ville, '-'), COALESCE(codecae, '-'), "
            "COALESCE(header, '-'), COALESCE(seuillocal::text, '-'), caninvoice, ismusiclibrary, scpp_islicensed, "
            "COALESCE(encode(substr(imgtop, 1, 4), 'hex'), '-'), COALESCE(encode(substr(imgbottom, 1, 2), 'hex'), "
            "'-')), "
            "';' ORDER BY idsociete) FROM societes");
    }
    // Finds an editor by its object name, 'E' followed by the field, as in Enom. The result is
    // null when the name or the widget type does not match.
    template<typename T> T* editor(QWidget* page, const char* field)
    {
        return page->findChild<T*>(QStringLiteral("E") + QLatin1String(field));
    }
    // In Qt, setting a line edit's text from code does not send textEdited, the signal of a user's
    // typing, so it is sent by hand once the text is in place.
    void type(grid::DbEdit* e, const QString& text)
    {
        e->setText(text);
        Q_EMIT e->textEdited(text);
    }
    // Writes a small picture in the given format and returns its path, or an empty string when
    // saving failed, which the caller has to check.
    QString picture(const char* name, const char* format)
    {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const QString path = m_dir.filePath(QLatin1String(name));
        if (!image.save(path, format))
            return {};
        return path;
    }

private Q_SLOTS:
    // The rows go in before OpenLookups, so that the shared lists are read with them already
    // there.
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        // The picture is just the eight bytes that begin a PNG file, enough to recognise it by
        // later.
        m_f->exec("INSERT INTO societes (idsociete, nom, ville, imgtop) "
                  "VALUES (7, 'Lune', 'Paris', '\\x89504e470d0a1a0a'::bytea)");
        // An insert with an explicit key does not advance the sequence; set to 7, it gives the
        // next company 8.
        m_f->exec("SELECT setval('societes_id_seq', 7)");
        // Only the first work belongs to the company, so a group of its works must hold work 1 and
        // not work 2.
        m_f->exec("INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'Clair', 7), (2, 'Obscur', NULL)");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // Windows left open by a test go first, while the data module they work on still exists.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void newCompanyPostedByOk()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        TfrmConfigCompanies* page = w->frmConfigCompanies;
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(page->qSocietes.rowCount(), 1);

        page->navSocietes->click(grid::DataNavigator::Insert);
        QVERIFY(page->qSocietes.isEditing());
        QCOMPARE(page->qSocietes.value(u"idsociete").toInt(), 8); // its key at once
        QCOMPARE(editor<grid::DbEdit>(page, "idsociete")->text(), QString("8"));
        // The flags must start as false and not as NULL, which companies() would drop from its
        // line.
        for (const char* flag : {"caninvoice", "ismusiclibrary", "scpp_islicensed"})
            QCOMPARE(page->qSocietes.value(QLatin1String(flag)), QVariant(false));
        // %1 is a placeholder to QString::arg; it has to come through as plain text, here and in
        // the header.
        type(editor<grid::DbEdit>(page, "nom"), "Soleil %1");
        type(editor<grid::DbEdit>(page, "ville"), "   "); // a blank box stores nothing
        type(editor<grid::DbEdit>(page, "codecae"), "00123456789");
        // Typed with a decimal comma, stored as 12.5.
        type(editor<grid::DbEdit>(page, "seuillocal"), "12,5");
        editor<grid::DbMemo>(page, "header")->setPlainText("<b>Soleil</b> %1");
        page->findChild<grid::DbCheckBox*>("ckcaninvoice")->click();
        const QString png = picture("top.png", "PNG");
        const QString bmp = picture("bottom.bmp", "BMP");
        QVERIFY(!png.isEmpty() && !bmp.isEmpty());
        page->imgTop->loadFile(png);
        page->imgBottom->loadFile(bmp);
        QVERIFY(page->imgTop->picture->pixmap().height() > 0); // shown
        test::Screenshot(w, "configuration-societes");
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages, QStringList());
        // The blank town comes back as '-', so it was stored as NULL and not as spaces. The two
        // pictures are told apart by their first bytes, 89504e47 for the PNG and 424d for the BMP.
        QCOMPARE(companies(), QString("7|Lune|Paris|-|-|-|f|f|f|89504e47|-;"
                                      "8|Soleil %1|-|00123456789|<b>Soleil</b> %1|12.5|t|f|f|89504e47|424d"));
        // The window is deleted some time after OK, so the check runs the event loop until the
        // QPointer turns null.
        QTRY_VERIFY(!w);
        // the program's list of companies has it
        QVERIFY(DM->qSocietes.locate({"idsociete"}, {8}));
        QCOMPARE(DM->qSocietes.text(u"nom"), QString("Soleil %1"));
    }

    void backspaceClearsThePicture()
    {
        QPointer<TFConfiguration> w = open();
        TfrmConfigCompanies* page = w->frmConfigCompanies;
        page->imgTop->setFocus();
        QTest::keyClick(page->imgTop, Qt::Key_Backspace);
        QVERIFY(page->qSocietes.isEditing());
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        // IS NULL tells a cleared picture from one stored with no bytes.
        QCOMPARE(m_f->scalar("SELECT imgtop IS NULL FROM societes WHERE idsociete = 7"), QString("t"));
    }

    // A file that does not read as a picture: the error is shown and the
    // former picture stays.
    void unreadablePictureKeepsTheFormerOne()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigCompanies* page = w->frmConfigCompanies;
        const QString fake = m_dir.filePath("fake.png");
        {
            // The inner block closes the file, so its content is on disk before it is loaded.
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        QVERIFY(!ShowFailures([&] { page->imgTop->loadFile(fake); }));
        // This file is never written, so the second failure is that of a missing file.
        QVERIFY(!ShowFailures([&] { page->imgTop->loadFile(m_dir.filePath("notes.txt")); }));
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY2(prompts.messages[0].contains("fake.png"), qPrintable(prompts.messages[0]));
        QCOMPARE(page->qSocietes.value(u"imgtop").toByteArray().left(4), QByteArray("\x89PNG"));
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(companies(), QString("7|Lune|Paris|-|-|-|f|f|f|89504e47|-"));
    }

    void deletionAsksFirst()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigCompanies* page = w->frmConfigCompanies;
        // The answer is queued before the click, because the question is put and answered while
        // the click is being handled.
        prompts.answers << Answer::No;
        page->navSocietes->click(grid::DataNavigator::Delete);
        QCOMPARE(prompts.messages, QStringList{DeleteQuestion});
        QCOMPARE(page->qSocietes.rowCount(), 1);
        QCOMPARE(m_f->scalar("SELECT count(*) FROM societes"), QString("1"));

        prompts.answers << Answer::Yes;
        page->navSocietes->click(grid::DataNavigator::Delete);
        QCOMPARE(page->qSocietes.rowCount(), 0);
        QCOMPARE(m_f->scalar("SELECT count(*) FROM societes"), QString("0"));
        QVERIFY(!DM->qSocietes.locate({"idsociete"}, {7})); // the shared list followed
    }

    // Each request makes a group of its own, even of a name already taken.
    void groupOfTheCompanysWorks()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigCompanies* page = w->frmConfigCompanies;
        page->navSocietes->click(page->groupButton);
        page->navSocietes->click(page->groupButton);
        // The list stands in parentheses because the macro would otherwise take its comma as the
        // start of another argument.
        QCOMPARE(prompts.messages, (QStringList{"Groupe Société Lune créé", "Groupe Société Lune créé"}));
        QCOMPARE(m_f->scalar("SELECT string_agg(concat_ws('|', nom, idtypegroupe, dynamiccondition, "
                             "(SELECT string_agg(idoeu::text, ',') FROM oegroupes o WHERE o.idgroupe = g.idgroupe)), "
                             "';' ORDER BY idgroupe) FROM groupes g"),
                 QString("Société Lune|4|IDSOC=7|1;Société Lune|4|IDSOC=7|1"));
        QVERIFY(DM->qListeGroupesOeuvres.locate({"nom"}, {"Société Lune"}));
    }

    void closeAsksAboutAPendingEdit()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigCompanies* page = w->frmConfigCompanies;
        type(editor<grid::DbEdit>(page, "ville"), "Lyon");
        prompts.answers << Answer::Cancel; // the window stays, the edit too
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages, QStringList{CloseQuestion});
        QVERIFY(page->qSocietes.isEditing());
        prompts.answers << Answer::No;
        // Closing again puts the question again; No drops the edit, and the town is still Paris in
        // the table.
        QVERIFY(w->close());
        QCOMPARE(companies(), QString("7|Lune|Paris|-|-|-|f|f|f|89504e47|-"));
    }
};

// The class is defined in a .cpp, so the moc output has to be included here, after it.
VESK_GUI_TEST_MAIN(TestConfigCompanies)
#include "tst_configcompanies.moc"
