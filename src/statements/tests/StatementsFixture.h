#pragma once
// A small catalogue whose statements of the first quarter of 2024 are worked
// out by hand in tst_statements_computation: one company, a dollar rate, a
// few holders of every kind, works with rates of their own, with rates of
// contracts reached through groups and with a special split, and the
// royalty lines of the quarter (and two that do not belong to it).
//
//   holders  1 Auteur A (person)     2 Editions B (company)
//            3 Foreign C (foreign, withholding 10 %, 15 % on DEP)
//            4 Contrat D, 5 Contrat E (persons, rates of contracts)
//            6 Partage AC (special split among controlled authors/composers)
//            7 Compositeur F, 8 Editeur G, 9 Auteur H (chain of work 4)
//   works    1 (A 50/40/60 % DEP/DRM/DIV; B 25/30 % DEP/DRM on a base of 80 %)
//            2 (C 30 % DEP, 50 % PHO; C 70 % DEP on lines paid by Sony)
//            3 (no rate: contracts K1 level 1 (D 50 % DEP), K2 level 2 (E 40 %))
//            4 (Partage AC 60 % DEP; chain A 2, F 1 controlled, G publisher,
//               H not controlled)
//   lines    1 W1 DEP 100 EUR       2 W1 DRM 33.33 EUR    3 W1 DIV 10 USD
//            4 W2 DEP 200 (SACEM)   5 W2 DEP 50 (Sony)    6 W2 PHO 7.77
//            7 W1 DEP 999 on 31/12/2023 (before the quarter)
//            8 DEP 55 matched to no work
//            9 W1 DEP 20 of the private-copy section 0891
//           10 W3 DEP 100           11 W4 DEP 30
//   money    A: closing of 31/12/2023 with a gross balance of 10, a credit
//            of 5, an advance of -15, a payment of 4 in January.

#include <QString>

namespace vesk::test {

inline QString StatementsFixtureSql()
{
    return QStringLiteral(R"SQL(
INSERT INTO config (idconfig, monnaie, multidevise, decagessa, deccsgi, decasscsgi, deccsgni, decasscsgni, decrds,
                    decassrds, decformpro, tauxtva, tauxtvareversee)
VALUES (1, 'EUR', false, 1.1, 6.8, 98.25, 2.4, 98.25, 0.5, 98.25, 0.35, 10, 9.2);
INSERT INTO societes (idsociete, nom, seuillocal, seuiletranger) VALUES (1, 'Zel Music', 50, 100);
INSERT INTO parites (code, codedest, taux) VALUES ('USD', 'EUR', 0.9);
INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'SACEM'), (2, 'Sony');
INSERT INTO ad (idad, nom, issociete, etranger, retenuesource, retenuesourcedep, specialsplit) VALUES
 (1, 'Auteur A', false, false, NULL, NULL, 0), (2, 'Editions B', true, false, NULL, NULL, 0),
 (3, 'Foreign C', false, true, 10, 15, 0), (4, 'Contrat D', false, false, NULL, NULL, 0),
 (5, 'Contrat E', false, false, NULL, NULL, 0), (6, 'Partage AC', false, false, NULL, NULL, 1),
 (7, 'Compositeur F', false, false, NULL, NULL, 0), (8, 'Editeur G', false, false, NULL, NULL, 0),
 (9, 'Auteur H', false, false, NULL, NULL, 0);
INSERT INTO oeu (idoeu, titrelong, cocv, idsociete) VALUES
 (1, 'Premier titre', 'W001', 1), (2, 'Deuxième titre', 'W002', 1), (3, 'Titre sous contrat', 'W003', 1),
 (4, 'Titre partagé', 'W004', 1);
INSERT INTO royaltiesad (idroyalty, idoeu, idad, qpdep, qpdrm, qpdivers, qpphono, baseredevance, idthirdparty) VALUES
 (1, 1, 1, 50, 40, 60, NULL, 100, NULL), (2, 1, 2, 25, 30, NULL, NULL, 80, NULL),
 (3, 2, 3, 30, NULL, NULL, 50, 100, NULL), (4, 2, 3, 70, NULL, NULL, NULL, 100, 2);
INSERT INTO contrats (idcontrat, libelle, etage, idsociete) VALUES (1, 'K1', 1, 1), (2, 'K2', 2, 1);
INSERT INTO groupes (idgroupe, nom, idcontrat) VALUES (1, 'Groupe K1', 1), (2, 'Groupe K2', 2);
INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 3), (2, 3);
INSERT INTO royaltiesad (idroyalty, idcontrat, idad, qpdep) VALUES (5, 1, 4, 50), (6, 2, 5, 40);
INSERT INTO royaltiesad (idroyalty, idoeu, idad, qpdep) VALUES (7, 4, 6, 60);
INSERT INTO copyrightad (idoeu, idad, role, iscontrolled, qpspecialsplitrate) VALUES
 (4, 1, 'A', true, 2), (4, 7, 'C', true, 1), (4, 8, 'E', true, 5), (4, 9, 'A', false, 5);
INSERT INTO rights (idright, idoeu, idtypeofright, amountpaid, currency, date_paid, idthirdparty,
                    sacem_coderubrique) VALUES
 (1, 1, 1, 100, 'EUR', '2024-02-01', 1, NULL), (2, 1, 2, 33.33, 'EUR', '2024-02-01', 1, NULL),
 (3, 1, 4, 10, 'USD', '2024-03-31', 1, NULL), (4, 2, 1, 200, 'EUR', '2024-01-01', 1, NULL),
 (5, 2, 1, 50, 'EUR', '2024-02-01', 2, NULL), (6, 2, 3, 7.77, 'EUR', '2024-02-01', 1, NULL),
 (7, 1, 1, 999, 'EUR', '2023-12-31', 1, NULL), (8, NULL, 1, 55, 'EUR', '2024-02-01', 1, NULL),
 (9, 1, 1, 20, 'EUR', '2024-02-01', 1, '0891'), (10, 3, 1, 100, 'EUR', '2024-02-01', 1, NULL),
 (11, 4, 1, 30, 'EUR', '2024-02-01', 1, NULL);
INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet)
VALUES (1, 1, '2023-12-31', 10, 0);
INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet, libelle) VALUES
 (1, 1, '2024-03-01', 5, false, 'Crédit'), (1, 1, '2024-03-02', -15, true, 'Avance');
INSERT INTO payments (idad, idsociete, dateinperiod, paymentdate, amount) VALUES (1, 1, '2024-01-15', '2024-01-20', 4);
INSERT INTO periodes (idperiode, datemin, datemax) VALUES (1, '2023-10-01', '2023-12-31'), (2, '2024-01-01', '2024-03-31');
SELECT fixsequence(t) FROM unnest(ARRAY['ad', 'oeu', 'royaltiesad', 'contrats', 'groupes', 'rights', 'periodes',
                                        'societes', 'thirdparty']) t;
)SQL");
}

} // namespace vesk::test
