/*
 * Seeds an empty schema through one connection and hands back the ids the database gave, so a test
 * can reach its rows through the Catalogue struct instead of fixed numbers. makeCatalogue inserts
 * in dependency order: territories and societies, the company, the holders, an agreement, the
 * works, the shares that join works to holders, the group, and last the recipients. Ids needed
 * later pass through insertKey, which reads them from a RETURNING or SELECT column. The lambdas
 * for holders and works fill the two hashes, and the share rows look their ids up there by name.
 */
#pragma once
// A small catalogue in a fresh database for the export run: a sending
// company, two societies, three territories, holders, four works and two
// recipients, one in France taking CWR 2.1 and one in the United Kingdom
// taking CWR 2.2, who sees the sub-publisher that the first work has there.
//
//   Alpha   A Auteur 25/0 ctrl, C Compositeur 25/0 ctrl, E Editeur 50/100 ctrl
//           (agreement ZELCG12345678), SE SousEdGB 0/50 on GB
//   Beta    A Libre 50/50, E AutreEd 50/50, nothing controlled
//   (empty) E Editeur 100/100 ctrl, no creator
//   Gamma   A Auteur 100/0 ctrl, E Editeur 0/100 ctrl, marked "not to export"

#include "platform/db/Connection.h"
#include "testsupport/TestDatabase.h"

#include <QHash>
#include <QString>

namespace exporttest {

using namespace vesk;

// Ids stay 0 until makeCatalogue fills them. The hashes are keyed by the short names used in the
// code, so the untitled work is found under "Empty". A misspelt key gives 0 from QHash::value, not
// an error.
struct Catalogue {
    int company = 0;
    int france = 0, uk = 0;
    int group = 0;
    QHash<QString, int> work, holder;
};

// Runs one statement and takes the first column of the first row as the id, so the SQL must end in
// RETURNING or be a SELECT of a single key.
inline int insertKey(db::Connection& c, const QString& sql, const QVariantList& values = {})
{
    try {
        return db::exec(c, sql, values).value(0, 0).toInt();
    } catch (const Failure& e) {
        // Logs the database's message before passing the failure on, since the test must still
        // stop there. The "%s" keeps a per cent sign in the message from being read as a format.
        qWarning("%s", qPrintable(e.message()));
        throw;
    }
}

inline Catalogue makeCatalogue(db::Connection& c)
{
    Catalogue k;
    // The sprd ids 58 and 52 are fixed here because later rows repeat them: the agreement uses 58,
    // and the recipients name '58' and '52' as text. The world row lists its members by tisn, so
    // those numbers must match the two rows before it.
    c.exec(QString::fromUtf8(
        "INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members) VALUES"
        " (250, 'FRANCE', 'France', 'FR', false, ''), (826, 'ROYAUME-UNI', 'United Kingdom', 'GB', false, ''),"
        " (2136, 'MONDE', 'World', '2W', false, '250 826');"
        "INSERT INTO sprd (idsprd, name, doesperf, doesmech) VALUES (58, 'SACEM', true, true), (52, 'PRS', true, "
        "false);"));
    k.company = insertKey(c, QStringLiteral("INSERT INTO societes (nom, codecae, cwr_3lettercode, cwr_senderid)"
                                            " VALUES ('Zel Éditions', '00123456789', 'ZEL', 'ZELSENDER')"
                                            " RETURNING idsociete"));
    // $5 is bound once and used twice, so a holder has the same society in both columns. The
    // society is stored by name, spelt as in sprd.
    const auto holder = [&](const QString& name, const QString& last, const QString& first, const QString& ipi,
                            const QString& de) {
        k.holder.insert(name, insertKey(c,
                                        QStringLiteral("INSERT INTO ad (nom, lastname, firstname, codeipi, societede,"
                                                       " societedr) VALUES ($1, $2, $3, $4, $5, $5) RETURNING idad"),
                                        {name, last, first, ipi, de}));
    };
    holder(QStringLiteral("Auteur"), QStringLiteral("AUTEUR"), QStringLiteral("Jean"), QStringLiteral("00011111111"),
           QStringLiteral("SACEM"));
    holder(QStringLiteral("Compositeur"), QStringLiteral("COMPOSITEUR"), QStringLiteral("Marie"),
           QStringLiteral("00022222222"), QStringLiteral("SACEM"));
    // Publishers have only the full name; last and first name are passed as null strings.
    holder(QStringLiteral("Editeur"), QString(), QString(), QStringLiteral("00033333333"), QStringLiteral("SACEM"));
    holder(QStringLiteral("SousEdGB"), QString(), QString(), QStringLiteral("00044444444"), QStringLiteral("SACEM"));
    holder(QStringLiteral("Libre"), QStringLiteral("LIBRE"), QStringLiteral("Paul"), QStringLiteral("00055555555"),
           QStringLiteral("PRS"));
    holder(QStringLiteral("AutreEd"), QString(), QString(), QStringLiteral("00066666666"), QStringLiteral("PRS"));

    // Has to exist before the shares are linked, because Alpha's publisher row stores its id.
    const int agreement = insertKey(
        c, QStringLiteral("INSERT INTO extcg (idsprd, code, cwr_agreementtype) VALUES (58, 'ZELCG12345678', 'OG')"
                          " RETURNING idcg"));
    // The key is separate from the title so that a work without a title can still be looked up.
    // Only Alpha gets an ISWC, and the fixed creation time keeps the rows the same from run to
    // run.
    const auto work = [&](const QString& key, const QString& title, bool doNotExport) {
        k.work.insert(key,
                      insertKey(c,
                                QStringLiteral("INSERT INTO oeu (titrelong, iswc, donotexport, created)"
                                               " VALUES ($1, $2, $3, '2025-06-01 10:00') RETURNING idoeu"),
                                {title, key == u"Alpha" ? QStringLiteral("T1234567894") : QString(), doNotExport}));
    };
    work(QStringLiteral("Alpha"), QStringLiteral("Alpha"), false);
    work(QStringLiteral("Beta"), QStringLiteral("Beta"), false);
    work(QStringLiteral("Empty"), QString(), false);
    work(QStringLiteral("Gamma"), QStringLiteral("Gamma"), true);
    // Writes one share row, with po going to both owned columns and pc to both collected ones: 25
    // and 0 give perfowned = mechowned = 25 and perfcoll = mechcoll = 0. Every row gets the letter
    // 'A', so each work has a single chain. The works and holders must be inserted first, or the
    // lookup would give id 0.
    const auto link = [&](const QString& w, const QString& h, const QString& role, bool ctrl, double po, double pc,
                          const QVariant& tisn = {}, const QVariant& idcg = {}) {
        db::exec(c,
                 QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned,"
                                " perfcoll, mechowned, mechcoll, tisn, idcg) VALUES ($1, $2, $3, 'A', $4, $5, $6, $5,"
                                " $6, $7, $8)"),
                 {k.work.value(w), k.holder.value(h), role, ctrl, po, pc, tisn, idcg});
    };
    // Alpha's owned shares add up to 25 + 25 + 50 + 0 = 100. The publisher collects 100 without a
    // territory, and the sub-publisher's 50 stands beside it on tisn 826 only, so a plain sum of
    // the collected column gives 150.
    link(QStringLiteral("Alpha"), QStringLiteral("Auteur"), QStringLiteral("A"), true, 25, 0);
    link(QStringLiteral("Alpha"), QStringLiteral("Compositeur"), QStringLiteral("C"), true, 25, 0);
    link(QStringLiteral("Alpha"), QStringLiteral("Editeur"), QStringLiteral("E"), true, 50, 100, {}, agreement);
    link(QStringLiteral("Alpha"), QStringLiteral("SousEdGB"), QStringLiteral("SE"), true, 0, 50, 826);
    link(QStringLiteral("Beta"), QStringLiteral("Libre"), QStringLiteral("A"), false, 50, 50);
    link(QStringLiteral("Beta"), QStringLiteral("AutreEd"), QStringLiteral("E"), false, 50, 50);
    link(QStringLiteral("Empty"), QStringLiteral("Editeur"), QStringLiteral("E"), true, 100, 100);
    link(QStringLiteral("Gamma"), QStringLiteral("Auteur"), QStringLiteral("A"), true, 100, 0);
    link(QStringLiteral("Gamma"), QStringLiteral("Editeur"), QStringLiteral("E"), true, 0, 100);

    k.group = insertKey(c, QStringLiteral("INSERT INTO groupes (nom, idtypegroupe) VALUES ('Catalogue 2025', 8)"
                                          " RETURNING idgroupe"));
    // Gamma joins the group like the others, so only its donotexport flag sets it apart. QHash has
    // no fixed order, so no test may count on the order of these rows.
    for (const int w : k.work)
        db::exec(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"), {k.group, w});

    // The first insert returned no ids, so the generated keys are looked up by the known tisn.
    const int fr = insertKey(c, QStringLiteral("SELECT idterritoire FROM territoires WHERE tisn = 250"));
    const int gb = insertKey(c, QStringLiteral("SELECT idterritoire FROM territoires WHERE tisn = 826"));
    k.france = insertKey(c,
                         QStringLiteral("INSERT INTO thirdparty (nom, idterritoire, catexpcwr, catexpcwr_receiver,"
                                        " catexpcwr_version, canreceivecatalogues) VALUES ('SACEM France', $1, true,"
                                        " '58', '2.1', true) RETURNING idthirdparty"),
                         {fr});
    // Unlike the French row, this one sets viewsubpublishers; the other leaves it to the column's
    // default.
    k.uk = insertKey(c,
                     QStringLiteral("INSERT INTO thirdparty (nom, idterritoire, viewsubpublishers, catexpcwr,"
                                    " catexpcwr_receiver, catexpcwr_version, canreceivecatalogues) VALUES"
                                    " ('PRS/UK', $1, true, true, '52', '2.2', true) RETURNING idthirdparty"),
                     {gb});
    return k;
}

} // namespace exporttest
