/*
 * Supplies one SQL script that fills an empty schema with rows under fixed ids, so that a test can
 * name a work, holder or line by its number. The script runs from top to bottom: companies, works
 * and holders come before the rows that refer to them, and the refresh of the names view comes
 * last. The tests compare against totals worked out from these rows, so changing an amount, a code
 * or a distribution number here changes what they must expect; a new case is less intrusive as new
 * rows on ids of their own.
 */
#pragma once
// One small catalogue with its SACEM lines, read by the tests of the
// analyses: five works (a proportional attribution among them, one paid by
// other payers only, one never paid), two companies and two groups (names
// holding a quote), three holders, the society's distribution files and
// the royalty lines of four distributions. The expected rows of each
// report are worked out by hand in its test.

#include <QString>

namespace vesk::test {

// Several rows are edge cases to keep. Holders 11 and 12 share the code 000000222, so that code
// alone does not identify a holder. Work 4 has no company, and its one royalty line names no
// distribution. Work 5 has no holder and no royalty line, yet has a distribution line for a payer
// code that belongs to no holder here. Work 3 has a code made of zeros. Headings 0999, 0891 and
// 0330 are used by distribution lines but absent from rubriques, and the phonographic lines write
// 544 where the general ones write 0544.
inline QString ReportsFixtureSql()
{
    // Totals to recheck after a change: the royalty lines of work 1 sum to 137 (90 in distribution
    // 600, 35 in 601, 12 without distribution), work 2 to 61, work 3 to 18 and work 4 to 100, 316
    // in all. In the general lines, work 2 in distribution 602 has deposits of 10 and -10 that
    // cancel, leaving 3 + 4 = 7. A quote inside a name is doubled, as SQL requires. The view
    // nomsad keeps the result of its last refresh, so rows it reads must be inserted before the
    // final statement.
    return QStringLiteral(
        "INSERT INTO societes(idsociete, nom) VALUES (1, 'Alpha Editions'), (2, 'L''Oiseau Lyre');"
        "INSERT INTO oeu(idoeu, titrelong, cocv, idsociete, cotage, nomauteurs) VALUES"
        " (1, 'Alpha', '1111111111', 1, 'C1', 'Dupont'), (2, 'Bravo', '2222222222', 2, NULL, 'Martin'),"
        " (3, 'Charlie', '0000000000', 1, 'C3', NULL), (4, 'Delta', '4444444444', NULL, 'C4', 'Dupont'),"
        " (5, 'Echo', '5555555555', 2, 'C5', NULL);"
        "INSERT INTO codesoeuvres(idoeu, code, codetype) VALUES (1, '1111111111', 'CoCv'), (2, '2222222222', 'CoCv'),"
        " (3, '0000000000', 'CoCv'), (4, '4444444444', 'CoCv'), (5, '5555555555', 'CoCv');"
        "INSERT INTO ad(idad, nom, codecle) VALUES (10, 'Dupont Jean', 'DUP'), (11, 'Martin Paul', 'MAR'),"
        " (12, 'Zed', 'ZED');"
        "INSERT INTO codesad(idad, code, codetype) VALUES (10, '000000111', 'CoAd'), (11, '000000222', 'CoAd'),"
        " (12, '000000222', 'CoAd');"
        "INSERT INTO copyrightad(idcopyright, idoeu, idad, role, qpdepsacem, qpdrmsacem, qpphonosacem) VALUES"
        " (1, 1, 10, 'E', 50, 50, 50), (2, 1, 11, 'CA', 50, 50, 50), (3, 2, 11, 'E', 100, 100, 100),"
        " (4, 3, 10, 'E', 100, 100, 100), (5, 4, 10, 'E', 100, 100, 100);"
        "INSERT INTO groupes(idgroupe, nom) VALUES (1, 'Groupe A'), (2, 'Groupe d''or');"
        "INSERT INTO oegroupes(idgroupe, idoeu) VALUES (1, 1), (1, 2), (1, 5), (2, 1);"
        "INSERT INTO tags(idtag, name, objecttype) VALUES (1, 'Suivi', 'G'), (2, 'Oeuvre', 'W');"
        "INSERT INTO taglinks(idtag, idgroupe) VALUES (1, 2);"
        "INSERT INTO rubriques(code, scode, nom) VALUES (101, '0101', 'Radio'), (544, '0544', 'Musique en ligne'),"
        " (701, '0701', 'Echanges internationaux');"
        // general distribution lines
        "INSERT INTO repartdg(cocv, titreoeuvre, codead, numrepart, repartorigine, typerepart, rubrique,"
        " indicatifordre, montantdep, montantdrm) VALUES"
        " ('1111111111', 'ALPHA', '000000111', 600, 600, 1, '0101', '10', 0, 3),"
        " ('1111111111', 'ALPHA', '000000111', 600, 600, 1, '0101', '10', 0, 2),"
        " ('2222222222', 'BRAVO', '000000222', 601, 601, 1, '0101', '10', 0.01, 50),"
        " ('2222222222', 'BRAVO', '000000222', 601, 601, 1, '0701', '10', 0, 100),"
        " ('2222222222', 'BRAVO', '000000222', 602, 602, 1, '0999', '10', 10, 3),"
        " ('2222222222', 'BRAVO', '000000222', 602, 602, 1, '0999', '10', -10, 4),"
        " ('1111111111', 'ALPHA', '000000111', 603, 603, 1, '0101', '10', 0, 4.99),"
        " ('1111111111', 'ALPHA', '000000111', 610, 609, 1, '0544', '10', 8, 2),"
        " ('1111111111', 'ALPHA', '000000111', 610, 610, 2, '0891', '10', 1, 1),"
        " ('2222222222', 'BRAVO', '000000222', 611, 611, 1, '0330', '10', 4, 0),"
        " ('5555555555', 'ECHO', '000000555', 610, 610, 1, '0101', '10', 20, 5);"
        // phonographic distribution lines (headings without leading zeros)
        "INSERT INTO repartphono(cocv, adapayer, numrepart, repartorigine, typerepart, rubrique, montant) VALUES"
        " ('1111111111', '000000111', 610, 610, 1, '544', 6), ('2222222222', '000000222', 611, 610, 1, '891', 3),"
        " ('1111111111', '000000111', 612, 612, 3, '101', 9);"
        // royalty lines
        "INSERT INTO rights(idright, idoeu, idtypeofright, typeofrights_text, amountpaid, qty, sharecollected,"
        " sacem_cocv, sacem_numrepart, sacem_repartorigine, sacem_rubrique4car, sacem_adapayer, sacem_adorigine,"
        " sacem_nomadorigine, accountcode, accountpaidcode) VALUES"
        " (1, 1, 1, 'DEP', 30, NULL, 50, '1111111111', 600, 600, '0101', '000000111', '000000000', NULL, '000000222', "
        "'000000111'),"
        " (2, 1, 2, 'DRM', 10, NULL, 40, '1111111111', 600, 600, '0101', '000000111', '000000000', NULL, '000000222', "
        "'000000111'),"
        " (3, 1, 1, 'DEP', 25, NULL, 50, '1111111111', 601, 601, '0101', '000000111', '000000000', NULL, '000000222', "
        "'000000111'),"
        " (4, 1, 2, 'DRM', 10, NULL, 50, '1111111111', 601, 601, '0101', '000000111', '000000000', NULL, '000000222', "
        "'000000111'),"
        " (5, 2, 1, 'DEP', 20, NULL, 100, '2222222222', 600, 600, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222'),"
        " (6, 2, 2, 'DRM', 10, NULL, 100, '2222222222', 600, 600, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222'),"
        " (7, 2, 1, 'DEP', 5, NULL, 100, '2222222222', 601, 601, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222'),"
        " (8, 2, 2, 'DRM', 10, NULL, 100, '2222222222', 601, 601, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222'),"
        " (9, 2, 1, 'DEP', 10, NULL, 100, '2222222222', 602, 602, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222'),"
        " (10, 2, 2, 'DRM', 0, NULL, 100, '2222222222', 602, 602, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222'),"
        " (11, 1, 3, 'PHONO', 3, 100, 50, '1111111111', 600, 599, NULL, '000000111', '000000999', 'Editions Loin', "
        "'000000222', '000000111'),"
        " (12, 1, 1, 'DEP', 7, NULL, 50, '1111111111', 600, 600, '0102', '000000111', '000000999', 'Editions Loin', "
        "'000000222', '000000111'),"
        " (13, 1, 5, 'DIVERS', 40, NULL, 50, NULL, 600, NULL, NULL, NULL, NULL, NULL, '000000222', '000000111'),"
        " (14, 4, 4, NULL, 100, NULL, 100, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (15, 1, 6, NULL, 12, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (16, 3, 1, 'DEP', 11, NULL, 100, '0000000000', 600, 600, '0101', '000000111', NULL, NULL, '000000444', "
        "'000000111'),"
        " (17, 3, 2, 'DRM', 4, NULL, 100, '0000000000', 601, 601, '0101', '000000111', '000000888', 'Autre Origine', "
        "'000000444', '000000111'),"
        " (18, 3, 3, 'PHONO', 2, 5, 100, '0000000000', 600, 600, NULL, '000000333', NULL, NULL, '000000444', "
        "'000000333'),"
        " (19, 3, 1, 'DEP', 1, NULL, 100, '0000000000', 700, 700, '0101', '000000111', NULL, NULL, '000000444', "
        "'000000111'),"
        " (20, 2, 2, 'DRM', 6, NULL, 100, '2222222222', 605, 605, '0101', '000000222', '000000000', NULL, '000000111', "
        "'000000222');"
        // the holders' names per work, as the program's start refreshes them
        "REFRESH MATERIALIZED VIEW nomsad;");
}

} // namespace vesk::test
