// The name routines of the holders page, as pure functions: splitting a
// full name, rebuilding it, the three row buttons (accents, particles and
// blanks included), and the summary of a holder's role kinds.
#include "groups/GroupHolders.h"
#include "testsupport/TestMain.h"

using namespace vesk;

class TestGroupHolderNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitFullName_data()
    {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        // The name is cut at the first white space; whatever follows, here two words, is the first
        // name.
        QTest::newRow("two first names") << "DUPONT JEAN PIERRE"
                                         << "DUPONT"
                                         << "JEAN PIERRE";
        QTest::newRow("comma after the name") << "DUPONT, JEAN"
                                              << "DUPONT"
                                              << "JEAN";
        QTest::newRow("semicolon") << "DUPONT; JEAN"
                                   << "DUPONT"
                                   << "JEAN";
        // The slash is removed without putting a blank in its place, so the two first names run
        // together.
        QTest::newRow("slash in the first name") << "DUPONT JEAN/PIERRE"
                                                 << "DUPONT"
                                                 << "JEANPIERRE";
        // One separator goes from each part: "DUPONT,," keeps its second comma, and "JEAN|PAUL|X"
        // keeps its second bar.
        QTest::newRow("only the first separator goes") << "DUPONT,, JEAN|PAUL|X"
                                                       << "DUPONT,"
                                                       << "JEANPAUL|X";
        // Blanks and tabs in a row make a single cut, so the first name does not begin with white
        // space.
        QTest::newRow("a run of white space") << "DUPONT \t  JEAN"
                                              << "DUPONT"
                                              << "JEAN";
        QTest::newRow("accents") << "LÉVÊQUE Hélène-Çécile"
                                 << "LÉVÊQUE"
                                 << "Hélène-Çécile";
        // Particles get no special treatment: the cut after the first word leaves "DE" as the last
        // name. MoveFirstFirstNameToLastName can then bring "LA" and "FONTAINE" back one word at a
        // time.
        QTest::newRow("particle stays with the first name") << "DE LA FONTAINE JEAN"
                                                            << "DE"
                                                            << "LA FONTAINE JEAN";
        QTest::newRow("apostrophe") << "D'ARC JEANNE"
                                    << "D'ARC"
                                    << "JEANNE";
        QTest::newRow("no white space: no first name") << "PRINCE"
                                                       << "PRINCE"
                                                       << "";
        // The outer blanks have to go before the cut; otherwise the first white space would be the
        // leading one and the last name would be empty.
        QTest::newRow("leading and trailing blanks") << "  DUPONT JEAN  "
                                                     << "DUPONT"
                                                     << "JEAN";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // The bar is taken for the first name and then removed as its separator, which leaves an
        // empty text.
        QTest::newRow("a separator alone after the name") << "DUPONT |"
                                                          << "DUPONT"
                                                          << "";
    }
    void splitFullName()
    {
        QFETCH(QString, full);
        QFETCH(QString, last);
        QFETCH(QString, first);
        const NameParts n = SplitFullName(full);
        QCOMPARE(n.lastName, last);
        QCOMPARE(n.firstName, first);
    }

    void rebuildFullName_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("full"); // "<none>": left unchanged
        QTest::newRow("both") << "DUPONT"
                              << "JEAN"
                              << "DUPONT JEAN";
        // Trimming touches the ends of a part; the blank inside "JEAN PIERRE" stays.
        QTest::newRow("trimmed") << "  DUPONT "
                                 << " JEAN PIERRE  "
                                 << "DUPONT JEAN PIERRE";
        // The joining blank is put in when both parts have text, so a single part comes back as it
        // is.
        QTest::newRow("no first name: no trailing blank") << "PRINCE"
                                                          << ""
                                                          << "PRINCE";
        QTest::newRow("no last name: no leading blank") << ""
                                                        << "Zoé"
                                                        << "Zoé";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "<none>";
        // Parts made of white space count as empty. No value is returned, so a caller can leave
        // the stored name as it is and not blank it.
        QTest::newRow("both blank") << "  "
                                    << "\t"
                                    << "<none>";
        QTest::newRow("null parts") << QString() << QString() << "<none>";
        QTest::newRow("particles and accents") << "DE LA FONTAINE"
                                               << "Jean-Étienne"
                                               << "DE LA FONTAINE Jean-Étienne";
    }
    void rebuildFullName()
    {
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, full);
        // An absent result differs from an empty text, and the marker in the next comparison keeps
        // that difference visible.
        const std::optional<QString> r = RebuildFullName(last, first);
        QCOMPARE(r.value_or("<none>"), full);
    }

    void rowButtons_data()
    {
        QTest::addColumn<int>("button"); // 1 swap, 2 first first name to the end, 3 last name to the front
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("result"); // "last|first", or "<none>" when nothing happens
        QTest::newRow("swap") << 1 << "JEAN"
                              << "DUPONT"
                              << "DUPONT|JEAN";
        // An empty part is swapped like another one: the result is an empty last name, not
        // "nothing happens".
        QTest::newRow("swap an empty part") << 1 << "DUPONT"
                                            << ""
                                            << "|DUPONT";
        // Button 2 takes the first word of the first name and puts it after the last name with one
        // blank between them.
        QTest::newRow("first of two first names") << 2 << "DUPONT"
                                                  << "JEAN PIERRE"
                                                  << "DUPONT JEAN|PIERRE";
        // When the single first name moves, the first name becomes empty, and this still counts as
        // a change.
        QTest::newRow("only first name") << 2 << "DUPONT"
                                         << "JEAN"
                                         << "DUPONT JEAN|";
        // The first name is not trimmed beforehand: the text before its first blank is empty, so
        // there is no word to move.
        QTest::newRow("first name after a blank: no first word") << 2 << "DUPONT"
                                                                 << " JEAN"
                                                                 << "<none>";
        // The three blanks after JEAN go with the move, and PIERRE starts without a blank.
        QTest::newRow("blanks after the first word") << 2 << "DUPONT"
                                                     << "JEAN   PIERRE"
                                                     << "DUPONT JEAN|PIERRE";
        // With an empty last name the moved word stands alone, without a blank before it.
        QTest::newRow("to an empty last name") << 2 << ""
                                               << "Élise Marie"
                                               << "Élise|Marie";
        QTest::newRow("no first name") << 2 << "DUPONT"
                                       << ""
                                       << "<none>";
        // Button 3 takes the last word of the last name and puts it before the first name:
        // "FONTAINE" leaves "DE LA" and joins "JEAN".
        QTest::newRow("particle to the front") << 3 << "DE LA FONTAINE"
                                               << "JEAN"
                                               << "DE LA|FONTAINE JEAN";
        QTest::newRow("accents") << 3 << "GARCÍA MÁRQUEZ"
                                 << "Gabriel"
                                 << "GARCÍA|MÁRQUEZ Gabriel";
        QTest::newRow("to an empty first name") << 3 << "VAN BEETHOVEN"
                                                << ""
                                                << "VAN|BEETHOVEN";
        // A last name of one word has no blank to cut at, so it is not emptied into the first
        // name.
        QTest::newRow("one word") << 3 << "DUPONT"
                                  << "JEAN"
                                  << "<none>";
        // A blank at the end does not count as a cut, so this is still one word.
        QTest::newRow("trailing blank only") << 3 << "DUPONT "
                                             << "JEAN"
                                             << "<none>";
        // A blank at the start does count as a cut, unlike one at the end: DUPONT moves and the
        // last name becomes empty.
        QTest::newRow("leading blank: empty last name") << 3 << " DUPONT"
                                                        << "JEAN"
                                                        << "|DUPONT JEAN";
        // Both blanks go, so the remaining last name is "DE" without one at its end.
        QTest::newRow("two blanks between") << 3 << "DE  GAULLE"
                                            << "Charles"
                                            << "DE|GAULLE Charles";
    }
    void rowButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, result);
        const NameParts n{last, first};
        // One optional takes the result of whichever function the row selects, so a single
        // comparison covers the three buttons. A button number other than 1 or 2 falls through to
        // the third function.
        std::optional<NameParts> r;
        if (button == 1)
            r = SwapNames(n);
        else if (button == 2)
            r = MoveFirstFirstNameToLastName(n);
        else
            r = MoveLastNameToFirstName(n);
        QCOMPARE(r ? r->lastName + u'|' + r->firstName : QString("<none>"), result);
    }

    void roleKinds()
    {
        // With both kinds the letter A comes first; a holder with neither still gets a visible
        // mark, "?", and not an empty text.
        QCOMPARE(RoleKinds(true, true), QString("A+E"));
        QCOMPARE(RoleKinds(true, false), QString("A"));
        QCOMPARE(RoleKinds(false, true), QString("E"));
        QCOMPARE(RoleKinds(false, false), QString("?"));
    }
};

VESK_TEST_MAIN(TestGroupHolderNames)
#include "tst_groupholders_names.moc"
