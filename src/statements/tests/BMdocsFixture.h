/*
 * Fills the test database in its constructor, on top of the connection and data module set up by
 * the base fixture. The reference rows come first, then the list templates, and last the
 * configuration query is opened on the row just inserted. No quote or invoice exists until a test
 * calls document(), which relies on company 1 and client 6 from the constructor.
 */
#pragma once
// A database for quotes and invoices: a company that numbers its quotes,
// clients with and without their own VAT rate, works with an ISRC code,
// the configuration row, a default list template of each kind; the data
// module reads the configuration.

#include "testsupport/DataModuleFixture.h"

namespace vesk::test {

// The ids are written out so that tests can name the rows. Client 6 has a VAT rate of 20, client 8
// has none beside the configured 5.5, and client 9 is not invoiceable.
struct BMdocsFixture : DataModuleFixture {
    BMdocsFixture()
    {
        // Rows that others refer to are inserted before them, such as work 1 before its code. The
        // refresh comes last because a materialized view shows only what its last refresh read.
        exec(QStringLiteral(
            "INSERT INTO config (monnaie, vedoz_tauxtva) VALUES ('EUR', 5.5);"
            "INSERT INTO societes (idsociete, nom, caninvoice, format_numerodevis, format_numerofacture) VALUES "
            "  (1, 'Zel Éditions', true, 'DV%year%-%seq%', 'FA%year%-%seq%'), (2, 'Autre', false, NULL, NULL);"
            "INSERT INTO ad (idad, nom, bm_isinvoiceable, bm_vatrate) VALUES (6, 'Agence Lumière', true, 20),"
            "  (8, 'Studio Sans Taux', true, NULL), (9, 'Pas client', false, NULL);"
            "INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'La Nuit'), (2, 'Le Jour'), (3, 'L''Aube');"
            "INSERT INTO codesoeuvres (idcodeoeuvre, idoeu, codetype, code, titre, albumref) VALUES "
            "  (50, 1, 'ISRC', 'FRZ032400001', 'La Nuit (radio edit)', 'ALB-1');"
            "INSERT INTO bmactivities (idbmactivity, description, doctitle) VALUES (3, 'Synchronisation', 'Synchro "
            "film');"
            "INSERT INTO bmactproperties (idbmactivity, description, sortorder) VALUES (3, 'Film', 0), (3, 'Durée', 1);"
            "INSERT INTO lists (listname) VALUES ('supports'), ('autre');"
            "INSERT INTO listitems (listname, key, value) VALUES ('supports', 'F', 'Film'), ('supports', 'P', "
            "'Publicité'),"
            "  ('autre', 'X', 'Autre');"
            "REFRESH MATERIALIZED VIEW authorsnames;"));
        // Gives two templates on the same main table, told apart by virtualtablename, with eight
        // fields each.
        for (const char* v : {"devis", "factures"}) {
            exec(QStringLiteral(
                     "INSERT INTO listtemplates (name, maintable, virtualtablename) VALUES ('default', 'bmdocs', '%1')")
                     .arg(QLatin1String(v)));
            // The highest idlisttemplate is taken as the template just inserted, so its fields
            // must be added before the next template is.
            for (const char* f :
                 {"idbmdoc", "bmdocnumber", "datedoc", "clientname", "title", "amountgross", "amountit", "amountdue"})
                exec(QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) SELECT max(idlisttemplate), '%1' "
                                    "FROM listtemplates")
                         .arg(QLatin1String(f)));
        }
        // Opened after the insert above, since the query has to find the configuration row.
        dm->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
        dm->fCfg.open();
    }

    // A document made by SQL (numbered by the database).
    int document(const QString& kind, double gross = 300, bool generateRights = true)
    {
        // The gross amount fills both amountgross and amountit, as rate and VAT are set to 0: the
        // default gives 300 and 300, without the client's 20 %. The key comes back through
        // RETURNING.
        return scalar(
                   QStringLiteral("INSERT INTO bmdocs (doctype, idsociete, idad, datedoc, datedue, title, ordernumber, "
                                  "amountgross, vatrate, amountvat, amountit, generaterights) VALUES ('%1', 1, 6, "
                                  "'2024-03-05', '2024-04-05', 'Synchro', 'BC-7', %2, 0, 0, %2, %3) RETURNING idbmdoc")
                       .arg(kind)
                       .arg(gross)
                       .arg(generateRights ? "true" : "false"))
            .toInt();
    }
};

} // namespace vesk::test
