#pragma once
// The statements' fixture catalogue (first quarter of 2024, see
// StatementsFixture.h) with what the profitability tests add:
//
// Editions B is managed by the publisher; work 5 has no line; work 4 is of
// the second company; "Catalogue A" (works 1 and 2) and "Groupe K1" (work 3)
// carry the tag "Top".

#include "statements/tests/StatementsFixture.h"

namespace vesk::test {

inline QString ProfitabilityFixtureSql()
{
    return StatementsFixtureSql()
           + QStringLiteral("UPDATE ad SET gereparvesk = true WHERE idad = 2;"
                            "INSERT INTO societes (idsociete, nom) VALUES (2, 'Zel Films');"
                            "UPDATE oeu SET idsociete = 2 WHERE idoeu = 4;"
                            "INSERT INTO oeu (idoeu, titrelong, cocv, idsociete) VALUES (5, 'Sans ligne', 'W005', 1);"
                            "INSERT INTO groupes (idgroupe, nom, codecomptable1) VALUES (3, 'Catalogue A', 'CPT-A');"
                            "UPDATE groupes SET codecomptable1 = 'CPT-K1' WHERE idgroupe = 1;"
                            "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (3, 1), (3, 2);"
                            "INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Top', 'G');"
                            "INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 3), (1, 1);");
}

} // namespace vesk::test
