// The database scripts beside the program: they run again without change,
// bring an older database to the same schema as a new one, and the server
// code they load keeps its contracts.
#include "platform/db/Error.h"
#include "platform/db/ScriptRunner.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QSet>

#include <tuple>

using namespace vesk;
using namespace vesk::db;

namespace {

// The folder handed to runStartupScripts() and runUpgradeScripts(). An empty VESK_PROGRAM_FOLDER
// counts the same as an unset one, and then the tests must be started from the program's folder.
QString programFolder()
{
    const QByteArray f = qgetenv("VESK_PROGRAM_FOLDER");
    return f.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(f);
}

// Everything the scripts define, one sorted line per object: tables and
// their columns (type, nullability, default), constraints, indexes,
// sequences with their owning column, functions with a checksum of their
// body, triggers, materialized views and extensions.
const char* kCatalogue = R"SQL(
SELECT line FROM (
  SELECT 'column ' || n.nspname || '.' || c.relname || '.' || a.attname || ' ' ||
         format_type(a.atttypid, a.atttypmod) || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END ||
         COALESCE(' default ' || pg_get_expr(d.adbin, d.adrelid), '') ||
         CASE WHEN a.attgenerated <> '' THEN ' generated' ELSE '' END AS line
  FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
  LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
  WHERE n.nspname IN ('public', 'audit') AND c.relkind IN ('r', 'm') AND a.attnum > 0 AND NOT a.attisdropped
  UNION ALL
  SELECT 'constraint ' || conrelid::regclass::text || ' ' || conname || ' ' || pg_get_constraintdef(oid)
  FROM pg_constraint WHERE connamespace IN ('public'::regnamespace, 'audit'::regnamespace)
  UNION ALL
  SELECT 'index ' || indexdef FROM pg_indexes WHERE schemaname IN ('public', 'audit')
  UNION ALL
  SELECT 'sequence ' || s.oid::regclass::text || ' owned by ' ||
         COALESCE((SELECT dep.refobjid::regclass::text || '.' || a.attname FROM pg_depend dep
                   JOIN pg_attribute a ON a.attrelid = dep.refobjid AND a.attnum = dep.refobjsubid
                   WHERE dep.objid = s.oid AND dep.classid = 'pg_class'::regclass AND dep.deptype IN ('a', 'i')
                   LIMIT 1), 'nothing')
  FROM pg_class s WHERE s.relkind = 'S' AND s.relnamespace IN ('public'::regnamespace, 'audit'::regnamespace)
  UNION ALL
  SELECT 'function ' || p.oid::regprocedure::text || ' ' || md5(p.prosrc)
  FROM pg_proc p LEFT JOIN pg_depend e ON e.objid = p.oid AND e.deptype = 'e'
  WHERE p.pronamespace IN ('public'::regnamespace, 'audit'::regnamespace) AND e.objid IS NULL
  UNION ALL
  SELECT 'trigger ' || tgrelid::regclass::text || ' ' || tgname FROM pg_trigger
  WHERE NOT tgisinternal
  UNION ALL
  SELECT 'matview ' || matviewname || ' ' || md5(definition) FROM pg_matviews
  UNION ALL
  SELECT 'extension ' || extname FROM pg_extension
) all_objects ORDER BY line
)SQL";

// One string per row, in the order the server sorted them. The callers compare two of these lists
// with ==, so the ORDER BY in the query is part of the contract. A function whose body changed
// keeps its signature but gets another md5, and so shows up as one line missing and one line
// added.
QStringList catalogue(Connection& c)
{
    // Latin-1 is enough because the query text is plain ASCII.
    Result r = c.exec(QString::fromLatin1(kCatalogue));
    QStringList lines;
    for (int i = 0; i < r.rowCount(); ++i)
        lines << r.text(i, 0);
    return lines;
}

// The lines of one list missing from the other, for a readable failure.
QString difference(const QStringList& expected, const QStringList& actual)
{
    // The sets serve only for lookup; the loops run over the lists so that the output keeps the
    // catalogue's sorted order. As this compares membership, two lists that differ only in order
    // or in repeated lines give an empty text.
    const QSet<QString> e(expected.begin(), expected.end());
    const QSet<QString> a(actual.begin(), actual.end());
    QStringList out;
    for (const QString& l : expected)
        if (!a.contains(l))
            out << "- " + l;
    for (const QString& l : actual)
        if (!e.contains(l))
            out << "+ " + l;
    // Lines are capped at 40, and the missing ones come first: with 40 or more missing, none of
    // the added ones is shown.
    return out.mid(0, 40).join('\n');
}

// The first column of the first row as text. No row, a null and an empty text all come back as an
// empty string, so a test that expects "" accepts any of the three. An aggregate such as
// string_agg over no rows gives null and lands here too.
QString one(Connection& c, const QString& sql)
{
    Result r = c.exec(sql);
    return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// The check digits of an IPI name number, written straight from the rule:
// the digits only, no leading zeros, the last two dropped, weights 2, 3, 4...
// from the right, 101 - (sum mod 101); 100 and 101 give "++".
QString referenceIpiKey(const QString& number)
{
    QString digits;
    for (QChar ch : number)
        if (ch.isDigit())
            digits += ch;
    // Weights are counted from the right, so leading zeros add nothing to the sum. They matter for
    // the length test below: 00000000099 is really 99, which has no body.
    while (digits.startsWith('0'))
        digits.remove(0, 1);
    // With two digits or fewer nothing is left once the check digits are dropped. The empty result
    // means "no key at all", which callers keep apart from "++".
    if (digits.size() <= 2)
        return {};
    const QString body = digits.left(digits.size() - 2);
    int sum = 0;
    // Index 0 is the rightmost digit, with weight 2. For 14107338 the body is 141073: 3*2 + 7*3 +
    // 0*4 + 1*5 + 4*6 + 1*7 = 63, and 101 - 63 = 38, the number's own last two digits.
    for (int i = 0; i < body.size(); ++i)
        sum += body.at(body.size() - 1 - i).digitValue() * (i + 2);
    // The remainder lies in 0..100, so the key lies in 1..101. Remainder 1 gives 100 and remainder
    // 0 gives 101, neither of which fits in two digits; keys below 10 are padded, 5 becoming "05".
    const int key = 101 - sum % 101;
    return key >= 100 ? QStringLiteral("++") : QString::number(key).rightJustified(2, '0');
}

} // namespace

// Tests of the schema as a live PostgreSQL server sees it. Qt Test calls init() and cleanup()
// around each test function and each of its data rows, and the tests count on it: they insert
// fixed ids such as work 1 or group 60, count whole tables and drop schemas without putting
// anything back.
class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so it is also destroyed first if the object goes away without
    // cleanup(); the connection must not outlive the database it came from.
    std::unique_ptr<Connection> m_c;

    // Also used for INSERT ... RETURNING, where the statement's effect matters as much as the
    // value it gives back.
    QString q(const QString& sql) { return one(*m_c, sql); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
    }
    void cleanup()
    {
        // The connection goes before the database: PostgreSQL does not normally drop a database
        // while a session is still connected to it.
        m_c.reset();
        m_db.reset();
    }

    // The database from init() already holds the full schema, so running the startup scripts here
    // is a repeat run. Definitions are compared through catalogue(), and the contents of roles
    // separately, because the catalogue does not look at rows.
    void scriptsRunAgainAndChangeNothing()
    {
        const QStringList before = catalogue(*m_c);
        // Two empty catalogues would compare equal. This floor makes the test fail if the query
        // stops finding the schema.
        QVERIFY(before.size() > 500);
        // Code and label are joined for each role, so a changed label, a role added or a role lost
        // all alter this one text.
        const QString roles = q("SELECT string_agg(role || libelle, ',' ORDER BY role) FROM roles");
        test::runStartupScripts(*m_c, programFolder());
        const QStringList after = catalogue(*m_c);
        QVERIFY2(before == after, qPrintable(difference(before, after)));
        QCOMPARE(q("SELECT string_agg(role || libelle, ',' ORDER BY role) FROM roles"), roles);
    }

    void olderDatabaseIsBroughtUpToDate()
    {
        // Taken before the schemas are dropped below: this is the target the upgraded database has
        // to match line for line.
        const QStringList fresh = catalogue(*m_c);
        // An earlier version's database: a few tables, fewer columns, keys
        // with or without sequences, a sequence of another name, some rows.
        for (const char* sql : {
                 "DROP SCHEMA audit CASCADE",
                 "DROP SCHEMA public CASCADE",
                 "CREATE SCHEMA public",
                 "CREATE TABLE settings (token text PRIMARY KEY, value text)",
                 "INSERT INTO settings VALUES ('AUDIT_ACTIVE', 'non'), ('ReadyForV10', 'TRUE')",
                 "CREATE TABLE translations (idtranslation serial PRIMARY KEY, language varchar(2) NOT NULL,"
                 " context varchar(100) NOT NULL, token varchar(200) NOT NULL, translation text,"
                 " UNIQUE (language, context, token))",
                 "INSERT INTO translations (language, context, token, translation) VALUES ('en', 'c', 't', 'x')",
                 "CREATE TABLE config (lastversiondbupdate varchar(15), monnaie varchar(3) DEFAULT 'EUR')",
                 "INSERT INTO config VALUES ('10.5', 'EUR')",
                 "CREATE TABLE oeu (idoeu serial PRIMARY KEY, titrelong varchar(100), cocv varchar(40))",
                 "INSERT INTO oeu (titrelong) VALUES ('Première'), ('Seconde')",
                 "CREATE TABLE ad (idad integer PRIMARY KEY, nom varchar(100))",
                 "INSERT INTO ad VALUES (1, 'Un'), (7, 'Sept')",
                 "CREATE TABLE copyrightad (idcopyright serial PRIMARY KEY, idoeu integer NOT NULL,"
                 " idad integer, role varchar(3), perfowned double precision)",
                 "INSERT INTO copyrightad (idoeu, idad, role, perfowned) VALUES (1, 7, 'A', 50), (2, 1, 'E', 25)",
                 "CREATE TABLE groupes (idgroupe serial PRIMARY KEY, nom varchar(250))",
             })
            m_c->exec(QString::fromUtf8(sql));

        // The statements above left a much smaller database, with no audit schema at all. The
        // upgrade has to add what is missing and also rename or re-own what exists under another
        // name, since names and sequence owners are part of the catalogue.
        test::runUpgradeScripts(*m_c, programFolder());

        const QStringList upgraded = catalogue(*m_c);
        QVERIFY2(fresh == upgraded, qPrintable(difference(fresh, upgraded)));
        // rows kept, keys go on after the highest one
        QCOMPARE(q("SELECT string_agg(titrelong, ',' ORDER BY idoeu) FROM oeu"), QString("Première,Seconde"));
        // The row was stored under the key column idtranslation. Finding it by idtrad = 1 shows
        // that both the value and its key came through the change of column name.
        QCOMPARE(q("SELECT translation FROM translations WHERE idtrad = 1"), QString("x"));
        // This key had no sequence, and its rows were numbered 1 and 7 by hand. The upgrade must
        // attach a sequence and set it past the highest key, not past the row count, hence 8.
        QCOMPARE(q("INSERT INTO ad (nom) VALUES ('Huit') RETURNING idad"), QString("8"));
        // Two rows took keys 1 and 2 from the old serial sequence, so the count must go on at 3
        // under the sequence's present name.
        QCOMPARE(q("INSERT INTO copyrightad (idoeu) VALUES (1) RETURNING idcopyright"), QString("3"));
        // The scripts leave the recorded version alone.
        QCOMPARE(q("SELECT lastversiondbupdate FROM config"), QString("10.5"));
        // The two settings stored before are still there, and the upgrade adds none of its own.
        QCOMPARE(q("SELECT count(*) FROM settings"), QString("2"));
    }

    // A column can't be made NOT NULL while a stored row holds a null in it. The upgrade must then
    // neither fail nor delete the row: it leaves the column optional, and a later run tightens it
    // once the data allows.
    void upgradeKeepsRowsThatLackARequiredValue()
    {
        // an earlier version's table without a column that is now required
        m_c->exec("INSERT INTO ad (idad, nom) VALUES (1, 'a1')");
        m_c->exec("ALTER TABLE payments DROP COLUMN idsociete");
        m_c->exec("ALTER TABLE copyrightad ALTER COLUMN idoeu DROP NOT NULL");
        m_c->exec("INSERT INTO payments (idad, amount, dateinperiod) VALUES (1, 10, '2024-01-01')");
        m_c->exec("INSERT INTO copyrightad (idoeu, idad) VALUES (NULL, 1)");
        test::runUpgradeScripts(*m_c, programFolder());
        // The query would raise an error if the column had not been added back, so this checks
        // both the column and the kept row.
        QCOMPARE(q("SELECT count(*) FROM payments WHERE idsociete IS NULL"), QString("1"));
        QCOMPARE(q("SELECT count(*) FROM copyrightad WHERE idoeu IS NULL"), QString("1"));
        // once the rows are complete, the next upgrade makes the columns required
        m_c->exec("UPDATE payments SET idsociete = 1");
        // An empty table satisfies NOT NULL as well as a completed one does, so each of the two
        // columns gets there by a different route.
        m_c->exec("DELETE FROM copyrightad");
        test::runUpgradeScripts(*m_c, programFolder());
        // Looks at both tables at once. The expected text names each column once; a missing name
        // means that the constraint was not put back.
        QCOMPARE(q("SELECT string_agg(attname, ',' ORDER BY attname) FROM pg_attribute WHERE attnotnull AND attname IN "
                   "('idsociete', 'idoeu') "
                   "AND attrelid IN ('payments'::regclass, 'copyrightad'::regclass)"),
                 QString("idoeu,idsociete"));
    }

    // Work codes were once unique per work, type and code whatever the payer:
    // the rows stored under that rule stay, and the payers' own codes and
    // titles can now be learnt beside them.
    void upgradeKeepsWorkCodesUnderTheirPayersKey()
    {
        m_c->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'w1')");
        // Takes the current unique index away and puts the older constraint in its place, so that
        // the rows below are stored under the old rule.
        m_c->exec("DROP INDEX codesoeuvres_correspondence_key");
        m_c->exec("ALTER TABLE codesoeuvres ADD CONSTRAINT codesoeuvres_idoeu_codetype_code_key "
                  "UNIQUE (idoeu, codetype, code)");
        // The last row has an empty code. The old key (work, type, code) allowed just one such T+A
        // row per work, so a second title without a code had no room.
        m_c->exec("INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty, titre, auteur) VALUES "
                  "(1, 'ISRC', 'FR1', 1, NULL, NULL), (1, 'internal', 'K-1', 1, NULL, NULL), "
                  "(1, 'T+A', 'w1', 1, 'w1', 'A'), (1, 'T+A', '', 1, 'w1 live', 'A')");
        test::runUpgradeScripts(*m_c, programFolder());
        // Ordered by key, so the text also shows that the rows kept their sequence. The trailing
        // "T+A:" is the row with the empty code.
        QCOMPARE(q("SELECT string_agg(codetype || ':' || code, ',' ORDER BY idcodeoeuvre) FROM codesoeuvres"),
                 QString("ISRC:FR1,internal:K-1,T+A:w1,T+A:"));
        // The old constraint has to go, not just be joined by the new index: K-1 of payer 2,
        // inserted next, repeats the old key (1, internal, K-1). The refused rows after it show
        // the new rule: an ISRC code counts whatever the payer, an internal code counts per payer
        // whatever its title, and a T+A row with an empty code is told apart by payer, title and
        // author.
        QCOMPARE(q("SELECT count(*) FROM pg_constraint WHERE conname = 'codesoeuvres_idoeu_codetype_code_key'"),
                 QString("0"));
        // a second payer's internal code and title, and another title of the first
        m_c->exec("INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty, titre, auteur) VALUES "
                  "(1, 'internal', 'K-1', 2, NULL, NULL), (1, 'T+A', '', 2, 'w1 live', 'A'), "
                  "(1, 'T+A', '', 1, 'w1 live', 'B')");
        // but a work holds a code once, a payer's own code and title once
        for (const char* again : {"(1, 'ISRC', 'FR1', 2, NULL, NULL)", "(1, 'internal', 'K-1', 2, 'x', 'y')",
                                  "(1, 'T+A', '', 2, 'w1 live', 'A')"})
            QVERIFY_THROWS_EXCEPTION(Error, m_c->exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, "
                                                                     "idthirdparty, titre, auteur) VALUES ")
                                                      + QLatin1String(again)));
    }

    // pg_get_serial_sequence() answers null for a sequence that the column does not own, even if
    // the column's default draws from it and inserts work. The row copies would then write a null
    // key, so ownership is checked for each public column with a nextval default. quote_ident() is
    // needed because the function parses its first argument as an identifier.
    void everyKeyOwnsItsSequence()
    {
        // rows are copied with nextval(pg_get_serial_sequence(table, key))
        Result r = m_c->exec("SELECT c.table_name || '.' || c.column_name FROM information_schema.columns c "
                             "WHERE c.table_schema = 'public' AND c.column_default LIKE 'nextval(%' "
                             "AND pg_get_serial_sequence(quote_ident(c.table_name), c.column_name) IS NULL");
        // Collected before the check, so that a failure names all the columns concerned at once.
        QStringList orphans;
        for (int i = 0; i < r.rowCount(); ++i)
            orphans << r.text(i, 0);
        QVERIFY2(orphans.isEmpty(), qPrintable(orphans.join(", ")));
        // the names the program and the other modules use
        for (const auto& [table, key, seq] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"oeu", "idoeu", "oeu_idoeu_seq"},
                 {"copyrightad", "idcopyright", "copyrightad_id_seq"},
                 {"royaltiesad", "idroyalty", "royaltiesad_id_seq"},
                 {"ad", "idad", "ad_id_seq"},
                 {"thirdparty", "idthirdparty", "providers_id_seq"},
                 {"soldes", "idsolde", "comptes_id_seq"},
                 {"translations", "idtrad", "translations_idtrad_seq"},
                 {"groupes", "idgroupe", "groupes_id_seq"},
                 {"periodes", "idperiode", "periodes_id_periode_seq"},
                 {"bmdocs", "idbmdoc", "bmdocs_idbmdoc_seq"}})
            QCOMPARE(q(QStringLiteral("SELECT pg_get_serial_sequence('%1', '%2')").arg(table, key)),
                     QStringLiteral("public.%1").arg(seq));
    }

    // Each row needs an entry for its table in firstRow, in the test function below. The changed
    // column must be able to hold text, because the copy writes 'copie' into it.
    void rowsAreDuplicatedInsideTheServer_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("changed"); // a column the copy replaces, and its new value
        QTest::newRow("works") << "oeu"
                               << "idoeu"
                               << "titrelong";
        QTest::newRow("share chain") << "copyrightad"
                                     << "idcopyright"
                                     << "tmpmatchparent";
        QTest::newRow("rates") << "royaltiesad"
                               << "idroyalty"
                               << "condition_pays_dd";
        QTest::newRow("contracts") << "contrats"
                                   << "idcontrat"
                                   << "libelle";
        QTest::newRow("holders") << "ad"
                                 << "idad"
                                 << "nom";
        QTest::newRow("royalty lines") << "rights"
                                       << "idright"
                                       << "title";
        QTest::newRow("advertising uses") << "exploitations_pubs"
                                          << "id_exploit_pub"
                                          << "titrespot";
        QTest::newRow("general agreements") << "extcg"
                                            << "idcg"
                                            << "code";
        QTest::newRow("invoice lines") << "bmdocitem"
                                       << "idbmdocitem"
                                       << "oldsongref";
    }
    // Copies one row with a single INSERT ... SELECT, without listing the table's columns. That
    // way a column added to a table later is copied with no change to the statement.
    void rowsAreDuplicatedInsideTheServer()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, changed);
        // Parent rows for the foreign keys of the rows copied below, all with ids chosen by hand.
        m_c->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (10, 'Source')");
        m_c->exec("INSERT INTO ad (idad, nom) VALUES (20, 'Holder')");
        m_c->exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM')");
        m_c->exec("INSERT INTO societes (idsociete, nom) VALUES (1, 'Soc')");
        m_c->exec("INSERT INTO bmdocs (idbmdoc, idsociete) VALUES (1, 1)");
        // Ids given by hand don't move a sequence. Without this call the first document would be
        // handed key 1, already taken, and a new work would get a key below 10, so the check
        // against max() at the end would fail. With it, the source work gets 11.
        m_c->exec("SELECT fixsequence(t) FROM unnest(ARRAY['oeu','ad','societes','bmdocs']) t");
        const QHash<QString, QString> firstRow{
            {"oeu", "INSERT INTO oeu (titrelong, cocv) VALUES ('Titre', 'X1') RETURNING idoeu"},
            {"copyrightad",
             "INSERT INTO copyrightad (idoeu, idad, role, perfowned) VALUES (10, 20, 'A', 50) RETURNING idcopyright"},
            {"royaltiesad", "INSERT INTO royaltiesad (idoeu, idad, qpdep, condition_pays_dd) VALUES (10, 20, 12.5, "
                            "'x') RETURNING idroyalty"},
            {"contrats", "INSERT INTO contrats (libelle, idtypecontrat) VALUES ('Contrat', 3) RETURNING idcontrat"},
            {"ad", "INSERT INTO ad (nom, codecae) VALUES ('Nom', '123') RETURNING idad"},
            {"rights", "INSERT INTO rights (idoeu, title, amountpaid) VALUES (10, 'Ligne', 3.5) RETURNING idright"},
            {"exploitations_pubs", "INSERT INTO exploitations_pubs (idoeu, titrespot, montant) VALUES (10, 'Spot', "
                                   "100) RETURNING id_exploit_pub"},
            {"extcg", "INSERT INTO extcg (code, idsprd) VALUES ('CG1', 58) RETURNING idcg"},
            {"bmdocitem",
             "INSERT INTO bmdocitem (idbmdoc, idoeu, oldsongref) VALUES (1, 10, 'ref') RETURNING idbmdocitem"},
        };
        const QString source = q(firstRow.value(table));
        // Empty also when the table has no entry in firstRow, which would otherwise surface as a
        // confusing failure of the copy.
        QVERIFY(!source.isEmpty());
        // the copy of a bmdocitem row must name another work (one work per document)
        const QString extra = table == "bmdocitem" ? QStringLiteral(" #= hstore('idoeu', NULL)") : QString();
        // Each #= lays an hstore over the record and replaces just the named columns; .* then
        // spreads the record back into columns in table order. The key comes from the table's own
        // sequence as text, since hstore values are text. All five placeholders are filled in one
        // arg() call, so nothing inside an inserted value is taken for a placeholder.
        const QString copy = q(
            QStringLiteral("INSERT INTO %1 SELECT (r #= hstore('%2', nextval(pg_get_serial_sequence('%1', '%2'))::text)"
                           " #= hstore('%3', 'copie')%5).* FROM %1 r WHERE %2 = %4 RETURNING %2")
                .arg(table, key, changed, source, extra));
        QVERIFY(!copy.isEmpty());
        QVERIFY(copy != source);
        QCOMPARE(q(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(changed, table, key, copy)), QString("copie"));
        // every other column is the source's
        const QString skipped = table == "bmdocitem" ? QStringLiteral("'%1','%2','idoeu'").arg(key, changed)
                                                     : QStringLiteral("'%1','%2'").arg(key, changed);
        // hstore(a) - ARRAY[...] removes the named columns before the two rows are compared as a
        // whole, nulls included. Both keys are fixed in the WHERE clause, so the join gives one
        // row and a single true or false. For bmdocitem, idoeu is left out too, because the copy
        // set it to null.
        QCOMPARE(q(QStringLiteral("SELECT (hstore(a) - ARRAY[%1]) = (hstore(b) - ARRAY[%1]) "
                                  "FROM %2 a, %2 b WHERE a.%3 = %4 AND b.%3 = %5")
                       .arg(skipped, table, key, source, copy)),
                 QString("t"));
        // and the next row of the program gets the next key
        QCOMPARE(q(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)), copy);
    }

    // Auditing is switched on for one table, then followed through recorded changes, a skipped
    // stretch and recorded changes again. The expected event lists build on one another, so the
    // order of the steps matters.
    void auditRecordsChangesUnlessSkipped()
    {
        m_c->exec("SELECT audit.audit_table('oeu')");
        QCOMPARE(q("SELECT count(*) FROM audit.tableslist WHERE auditedtable = 'oeu'"), QString("1"));
        const QString id = q("INSERT INTO oeu (titrelong) VALUES ('Avant') RETURNING idoeu");
        m_c->exec("UPDATE oeu SET titrelong = 'Après' WHERE idoeu = " + id);
        QCOMPARE(
            q("SELECT string_agg(action, '' ORDER BY event_id) FROM audit.logged_actions WHERE table_name = 'oeu'"),
            QString("IU"));
        // An update records the new value of the changed columns alone; the untouched ones are
        // absent from the JSON.
        QCOMPARE(q("SELECT changed_fields::text FROM audit.logged_actions WHERE action = 'U'"),
                 QString(R"({"titrelong": "Après"})"));
        // row_data holds the row as it was before the update, "Avant", so old and new values can
        // both be read from one event.
        QCOMPARE(q("SELECT row_key || ' ' || (row_data ->> 'titrelong') FROM audit.logged_actions WHERE action = 'U'"),
                 id + " Avant");

        // The third argument, false, makes the setting last for the session. With true it would
        // end with the current transaction and not reach the statements that follow.
        m_c->exec("SELECT set_config('myvars.skipaudit', 'TRUE', false)");
        m_c->exec("UPDATE oeu SET titrelong = 'En masse' WHERE idoeu = " + id);
        m_c->exec("INSERT INTO oeu (titrelong) VALUES ('Autre')");
        m_c->exec("DELETE FROM oeu WHERE titrelong = 'Autre'");
        // Still the insert and the first update: the update, insert and delete made under
        // skipaudit left no event.
        QCOMPARE(q("SELECT count(*) FROM audit.logged_actions"), QString("2"));

        m_c->exec("SELECT set_config('myvars.skipaudit', 'FALSE', false)");
        m_c->exec("UPDATE oeu SET titrelong = titrelong WHERE idoeu = " + id); // no change: nothing to record
        m_c->exec("DELETE FROM oeu WHERE idoeu = " + id);
        // Read over the whole log this time. The skipped stretch and the update without a change
        // leave no gap to explain, just insert, update and delete.
        QCOMPARE(q("SELECT string_agg(action, '' ORDER BY event_id) FROM audit.logged_actions"), QString("IUD"));

        // a table dropped and made again gets its trigger back
        m_c->exec("SELECT audit.audit_table('styles')");
        // Dropping a table drops its triggers with it, so the new table starts without auditing
        // until addaudittrailsupport() runs.
        m_c->exec("DROP TABLE styles");
        m_c->exec("CREATE TABLE styles (idstyle serial PRIMARY KEY)");
        m_c->exec("SELECT addaudittrailsupport()");
        m_c->exec("INSERT INTO styles DEFAULT VALUES");
        QCOMPARE(q("SELECT count(*) FROM audit.logged_actions WHERE table_name = 'styles'"), QString("1"));
        // The argument is taken as the name of one table. No table has this name, so the call must
        // raise an error and not run the second half.
        QVERIFY_THROWS_EXCEPTION(Error, m_c->exec("SELECT audit.audit_table('oeu; DROP TABLE ad')"));
    }

    // The expected titles follow from the rows that the test function inserts: holder 1 is in the
    // share chain of w1 and w2 and has a rate on w4, while holder 2 is in the chain of w3.
    void dynamicGroupsFollowTheirCondition_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("works"); // titles of the member works
        QTest::newRow("holders") << "IDAD=1"
                                 << "w1,w2,w4";
        // Holder 2 adds w3. The rate of holder 2 that names no work must not bring in a null
        // member.
        QTest::newRow("holders, several") << "IDAD=1, 2"
                                          << "w1,w2,w3,w4";
        // The rate on w4 does not count here: this key looks at the share chain and not at
        // royaltiesad.
        QTest::newRow("share chain only") << "IDADCOPYRIGHT=1,2"
                                          << "w1,w2,w3";
        QTest::newRow("as publisher") << "IDADCOPYRIGHT=1,2&ROLE=E"
                                      << "w2";
        QTest::newRow("as sub-publisher") << "IDADCOPYRIGHT=1,2&ROLE=SE"
                                          << "w3";
        // No chain row has this role, so the rebuild must empty the group, including the w4 it
        // held before.
        QTest::newRow("as administrator") << "IDADCOPYRIGHT=1,2&ROLE=ADM"
                                          << "";
        // The tag sits on group 50, not on works; the result is the works of the groups so tagged,
        // w2 and w3.
        QTest::newRow("group tag") << "IDTAGGRP=2"
                                   << "w2,w3";
        QTest::newRow("work tag") << "TAG=1"
                                  << "w1,w5";
        QTest::newRow("export") << "IDEXPORT=1"
                                << "w4,w5";
        QTest::newRow("company") << "IDSOC=1"
                                 << "w1,w2";
        QTest::newRow("disc") << "DISQUE=1"
                              << "w3";
        QTest::newRow("film") << "FILM=1"
                              << "w4";
        // Import 1 has three lines: w5, w1 and one without a work, which is ignored. The line for
        // w3 belongs to import 2.
        QTest::newRow("royalty import") << "IDIMPORT=1"
                                        << "w1,w5";
        QTest::newRow("all works") << "ALL"
                                   << "w1,w2,w3,w4,w5";
        QTest::newRow("kept from exports") << "DONOTEXPORT"
                                           << "w5";
        // Company 1 gives w1 and w2, tag 1 gives w1 and w5; the pairs narrow each other, which
        // leaves w1.
        QTest::newRow("pairs are all met") << "IDSOC=1&TAG=1"
                                           << "w1";
        QTest::newRow("key case and blanks") << " idsoc = 1 "
                                             << "w1,w2";
    }
    // Rebuilds one group from its condition and checks the members, then does it again through the
    // function that rebuilds all groups. Group 50 has no condition and serves as a witness that
    // ordinary groups are left alone.
    void dynamicGroupsFollowTheirCondition()
    {
        QFETCH(QString, condition);
        QFETCH(QString, works);
        for (const char* sql : {
                 "INSERT INTO oeu (idoeu, titrelong, idsociete, donotexport) VALUES"
                 " (1, 'w1', 1, false), (2, 'w2', 1, false), (3, 'w3', 2, false), (4, 'w4', NULL, false), (5, 'w5', "
                 "NULL, true)",
                 "INSERT INTO ad (idad, nom) VALUES (1, 'a1'), (2, 'a2')",
                 "INSERT INTO copyrightad (idoeu, idad, role) VALUES (1, 1, 'A'), (2, 1, 'E'), (3, 2, 'SE')",
                 "INSERT INTO royaltiesad (idoeu, idad) VALUES (4, 1)",
                 "INSERT INTO royaltiesad (idoeu, idad) VALUES (NULL, 2)", // a holder's default rate: no work
                 "INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'T', 'W'), (2, 'G', 'G')",
                 "INSERT INTO taglinks (idtag, idoeu) VALUES (1, 1), (1, 5)",
                 "INSERT INTO groupes (idgroupe, nom) VALUES (50, 'tagged')",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (50, 2), (50, 3)",
                 "INSERT INTO taglinks (idtag, idgroupe) VALUES (2, 50)",
                 "INSERT INTO exports (idexport, nomfichier) VALUES (1, 'C:\\exports\\cwr.v21')",
                 "INSERT INTO exports_oeuvres (idexport, idoeu) VALUES (1, 4), (1, 5)",
                 "INSERT INTO disques (id_disque, nom) VALUES (1, 'Disque')",
                 "INSERT INTO doeu (id_disque, idoeu) VALUES (1, 3)",
                 "INSERT INTO films (idfilm, codefilm) VALUES (1, 'F1')",
                 "INSERT INTO foeu (codefilm, idoeu) VALUES ('F1', 4)",
                 "INSERT INTO imports (idimport, itype) VALUES (1, 'RIGHTS'), (2, 'RIGHTS')",
                 "INSERT INTO rights (idimport, idoeu) VALUES (1, 5), (1, 1), (1, NULL), (2, 3)",
                 // the group held a work the condition does not select
                 "INSERT INTO groupes (idgroupe, nom, idtypegroupe) VALUES (60, 'dynamic', 4)",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (60, 4)",
             })
            m_c->exec(QString::fromUtf8(sql));
        // Sent as a parameter, so the condition reaches the column exactly as written in the data
        // row, blanks and punctuation included.
        m_c->exec("UPDATE groupes SET dynamiccondition = $1 WHERE idgroupe = 60", {toWire(condition)});
        // The function gives back the number of members, which is compared below with the members
        // actually stored.
        const QString count = q("SELECT * FROM rebuilddynamicgroup(60, true);");
        QCOMPARE(q("SELECT string_agg(o.titrelong, ',' ORDER BY o.titrelong) FROM oegroupes g "
                   "JOIN oeu o USING (idoeu) WHERE g.idgroupe = 60"),
                 works);
        // Titles are separated by commas, so "w1,w2,w4" with two commas stands for three works.
        // The empty text needs its own case, since it would otherwise count as one.
        QCOMPARE(count, QString::number(works.isEmpty() ? 0 : works.count(',') + 1));
        // a second run, through the rebuild of all groups, finds the same works
        m_c->exec("DELETE FROM oegroupes WHERE idgroupe = 60");
        // One group rebuilt: 60 has a condition and 50 has none. Its members were deleted just
        // before, so the next count can come only from this run.
        QCOMPARE(q("SELECT rebuildalldynamicgroups()"), QString("1"));
        QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe = 60"), count);
        QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe = 50"), QString("2"));
    }

    // Conditions that the rebuild must refuse with an error. Selecting nothing would not do here,
    // because a rebuild with no result empties the group.
    void dynamicGroupConditionIsNeverSql_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::newRow("statement") << "IDAD=1);DELETE FROM oeu;--";
        QTest::newRow("expression") << "IDAD=1 OR true";
        QTest::newRow("unknown key") << "IDGROUPE=1";
        // A key without a value is refused as well, and is not read as "any company".
        QTest::newRow("no id") << "IDSOC=";
        QTest::newRow("unknown role") << "IDADCOPYRIGHT=1&ROLE=X";
    }
    // The condition is stored without complaint; the refusal comes when the group is rebuilt.
    void dynamicGroupConditionIsNeverSql()
    {
        QFETCH(QString, condition);
        m_c->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'w1')");
        m_c->exec("INSERT INTO groupes (idgroupe, nom, dynamiccondition) VALUES (1, 'g', $1)", {toWire(condition)});
        QVERIFY_THROWS_EXCEPTION(Error, m_c->exec("SELECT * FROM rebuilddynamicgroup(1, true);"));
        // Statements run one by one outside a transaction, so the connection is usable again right
        // after the error.
        QCOMPARE(q("SELECT count(*) FROM oeu"), QString("1"));
        // a plain group (no condition) keeps its works
        m_c->exec("INSERT INTO groupes (idgroupe, nom) VALUES (2, 'plain')");
        m_c->exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (2, 1)");
        // Without a condition the rebuild keeps the stored members and answers how many there are.
        QCOMPARE(q("SELECT * FROM rebuilddynamicgroup(2, true);"), QString("1"));
    }

    // The test function stores four lines: a (import 50, payer 1, amount 1), b (150, 2, 2), c
    // (200, 3, 3.5) and d (300, no payer, 9). In the first case the import clause keeps b, c, d
    // and the three payer clauses together keep a, b, c, which leaves b and c.
    void storedConditionsSelectRoyaltyLines_data()
    {
        QTest::addColumn<QString>("clauses"); // fieldname|condop|value1|value2|nullvalue # ...
        QTest::addColumn<QString>("lines");   // the titles of the selected lines
        // same field: OR; fields: AND (the example the editor shows)
        QTest::newRow("or within, and across")
            << "idimport|>|100||#idthirdparty|=|1||#idthirdparty|=|2||#idthirdparty|=|3||"
            << "b,c";
        QTest::newRow("equal text") << "title|=|a||"
                                    << "a";
        // No line has an empty title, so all but a qualify. On a column with nulls the answer
        // differs, as "not among" shows.
        QTest::newRow("different") << "title|<>|a||"
                                   << "b,c,d";
        QTest::newRow("empty") << "idthirdparty|IS NULL|||"
                               << "d";
        QTest::newRow("not empty") << "idthirdparty|IS NOT NULL|||"
                                   << "a,b,c";
        // Both ends belong to the range: b is exactly 2 and c exactly 3.5.
        QTest::newRow("between") << "amountpaid|BETWEEN|2|3.5|"
                                 << "b,c";
        QTest::newRow("not between") << "amountpaid|NOT BETWEEN|2|3.5|"
                                     << "a,d";
        QTest::newRow("among") << "idthirdparty|IN|1;3||"
                               << "a,c";
        // Here the comma separates two ids, as the semicolon does in the case above. Line d is not
        // selected: its payer is null, and in SQL a null is neither in a list nor outside it.
        QTest::newRow("not among") << "idthirdparty|NOT IN|1,3||"
                                   << "b";
        // The fifth field stands in for a null before the comparison, so d, without a payer,
        // counts as payer 9.
        QTest::newRow("null replaced") << "idthirdparty|=|9||9"
                                       << "d";
        QTest::newRow("dates") << "date_paid|>=|2024-01-01||"
                               << "c,d";
        // A condition without clauses places no limit and selects all the lines.
        QTest::newRow("no clause") << ""
                                   << "a,b,c,d";
        // The whole value is compared as text with the titles, and no title reads like that.
        QTest::newRow("quote in a value") << "title|=|a' OR 'x'='x||"
                                          << "";
        QTest::newRow("greater") << "amountpaid|>|2||"
                                 << "c,d";
        QTest::newRow("less") << "amountpaid|<|2||"
                              << "a";
        QTest::newRow("less or equal") << "amountpaid|<=|2||"
                                       << "a,b";
        QTest::newRow("lower-case operator") << "idthirdparty|in|2||"
                                             << "b";
        // numbers typed with a decimal comma
        QTest::newRow("decimal comma") << "amountpaid|>=|3,5||"
                                       << "c,d";
        QTest::newRow("range, decimal commas") << "amountpaid|BETWEEN|1,5|3,5|"
                                               << "b,c";
        // With a semicolon between the items the comma is a decimal sign: the list is 1 and 3.5,
        // which are the amounts of a and c.
        QTest::newRow("list, decimal commas") << "amountpaid|IN|1;3,5||"
                                              << "a,c";
        QTest::newRow("null replaced, decimal comma") << "sharepaid|=|0,5||0,5"
                                                      << "a,b,c,d";
        // what no clause may smuggle in: each selects nothing
        QTest::newRow("statement as a field") << "idright;DELETE FROM rights|IS NOT NULL|||"
                                              << "";
        QTest::newRow("quoted field") << "title\" OR true --|=|a||"
                                      << "";
        QTest::newRow("expression as operator") << "title|= 'a' OR true --|a||"
                                                << "";
        QTest::newRow("statement as operator") << "title|;DELETE FROM rights;--|a||"
                                               << "";
        QTest::newRow("statement as a number") << "idthirdparty|=|1; DELETE FROM rights||"
                                               << "";
        QTest::newRow("expression in a range") << "amountpaid|BETWEEN|1) OR (true|9|"
                                               << "";
        QTest::newRow("statement in a list") << "idthirdparty|IN|1;2);DELETE FROM rights;--||"
                                             << "";
        QTest::newRow("comment in a value") << "title|=|a'--||"
                                            << "";
        QTest::newRow("statement as null value") << "idthirdparty|=|1||0);DELETE FROM rights;--"
                                                 << "";
        // The first clause alone would give b, c and d. One unusable clause makes the whole
        // condition select nothing; it is not simply left out, which would widen the selection.
        QTest::newRow("one hostile clause among sound ones") << "title|<>|a||#idimport|>|0;DROP TABLE rights||"
                                                             << "";
    }
    // Runs each condition twice, against rights and then against a temporary copy, and expects the
    // same lines both times.
    void storedConditionsSelectRoyaltyLines()
    {
        QFETCH(QString, clauses);
        QFETCH(QString, lines);
        m_c->exec("INSERT INTO rights (idright, title, idimport, idthirdparty, amountpaid, date_paid) VALUES "
                  "(1, 'a', 50, 1, 1, '2023-05-01'), (2, 'b', 150, 2, 2, '2023-12-31'),"
                  "(3, 'c', 200, 3, 3.5, '2024-01-01'), (4, 'd', 300, NULL, 9, '2024-06-30')");
        const QString id = q("INSERT INTO dynconditions (name) VALUES ('c') RETURNING iddyncondition");
        // SkipEmptyParts makes the empty text give no clause at all, where a plain split would
        // give one empty clause.
        for (const QString& clause : clauses.split('#', Qt::SkipEmptyParts)) {
            // Empty parts are kept here, so "title|=|a||" gives the five fields read below. A
            // clause written with fewer bars would index past the end of the list.
            const QStringList f = clause.split('|');
            m_c->exec("INSERT INTO dyncondfields (iddyncondition, fieldname, condop, value1, value2, nullvalue) "
                      "VALUES ($1, $2, $3, NULLIF($4, ''), NULLIF($5, ''), NULLIF($6, ''))",
                      {toWire(id), toWire(f[0]), toWire(f[1]), toWire(f[2]), toWire(f[3]), toWire(f[4])});
        }
        // The function returns ids, which are joined back to the lines. A line returned twice
        // would show its title twice and fail the comparison.
        QCOMPARE(q("SELECT string_agg(r.title, ',' ORDER BY r.title) FROM rights r "
                   "JOIN dynamiccondition_byid("
                   + id + ",NULL,NULL,NULL) dc ON dc.id = r.idright"),
                 lines);
        QCOMPARE(q("SELECT count(*) FROM rights"), QString("4")); // nothing changed
        // a table name is a name, never a statement
        QVERIFY_THROWS_EXCEPTION(
            Error, m_c->exec("SELECT * FROM dynamiccondition_byid(" + id + ",NULL,NULL,'rights; DELETE FROM rights')"));
        QCOMPARE(q("SELECT count(*) FROM rights"), QString("4"));
        // against a temporary table of new lines, as the royalty import does
        m_c->exec("CREATE TEMP TABLE tmpdd (LIKE rights INCLUDING ALL)");
        m_c->exec("INSERT INTO tmpdd SELECT * FROM rights");
        // With rights empty, lines found below can come only from tmpdd, so this shows that the
        // fourth argument really changes the table being read.
        m_c->exec("DELETE FROM rights");
        QCOMPARE(q("SELECT string_agg(t.title, ',' ORDER BY t.title) FROM tmpdd t "
                   "JOIN dynamiccondition_byid("
                   + id + ",NULL,NULL,'tmpdd') dc ON dc.id = t.idright"),
                 lines);
    }

    // Rows with keys chosen by hand leave the sequence behind, and numbers drawn for nothing leave
    // it ahead. fixsequence() must correct both directions.
    void fixsequenceRealignsKeys()
    {
        m_c->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (500, 'imported')");
        m_c->exec("INSERT INTO copyrightad (idcopyright, idoeu) VALUES (42, 500)");
        m_c->exec("SELECT nextval('styles_idstyle_seq')"); // a sequence ahead of an empty table
        m_c->exec("SELECT fixsequence($1)", {toWire(QString("oeu"))});
        m_c->exec("SELECT fixsequence($1)", {toWire(QString("copyrightad"))});
        m_c->exec("SELECT fixsequence($1)", {toWire(QString("styles"))});
        // This call just has to pass. In the older schema above the key of settings is the text
        // column token, so no sequence is involved.
        m_c->exec("SELECT fixsequence($1)", {toWire(QString("settings"))});
        QCOMPARE(q("INSERT INTO oeu (titrelong) VALUES ('new') RETURNING idoeu"), QString("501"));
        QCOMPARE(q("INSERT INTO copyrightad (idoeu) VALUES (500) RETURNING idcopyright"), QString("43"));
        // The sequence had already given out a number, yet the table is empty, so numbering starts
        // again at 1.
        QCOMPARE(q("INSERT INTO styles DEFAULT VALUES RETURNING idstyle"), QString("1"));
        QVERIFY_THROWS_EXCEPTION(Error, m_c->exec("SELECT fixsequence($1)", {toWire(QString("ad; DROP TABLE oeu"))}));
        // The imported work and the new one: the table is still there after the refused call.
        QCOMPARE(q("SELECT count(*) FROM oeu"), QString("2"));
    }

    // The expected keys are written by hand, so the server's function and referenceIpiKey() are
    // each held to known values and not just to each other.
    void ipiKeyGivesTheCheckDigits_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("key"); // empty: matches no number
        QTest::newRow("valid") << "00014107338"
                               << "38";
        // The key is worked out from the body alone. The wrong last digits don't change it, and it
        // is the caller who compares the two.
        QTest::newRow("same, wrong digits") << "00014107339"
                                            << "38";
        // The body is 1, its weight 2, so the key is 101 - 2 = 99.
        QTest::newRow("one digit body") << "100"
                                        << "99";
        QTest::newRow("too short") << "99"
                                   << "";
        // The server gives null for a key of 100 or 101, where the reference writes "++", so no
        // number can match.
        QTest::newRow("key 100") << referenceBody(100) << "";
        QTest::newRow("key 101") << referenceBody(101) << "";
    }
    void ipiKeyGivesTheCheckDigits()
    {
        QFETCH(QString, number);
        QFETCH(QString, key);
        // The function returns a number, so it is padded to two places to compare with the text.
        // The cast to bigint drops the leading zeros, as the reference does by hand.
        Result r = m_c->exec("SELECT lpad(ipi_key($1::bigint)::text, 2, '0')", {toWire(number)});
        const QString server = r.isNull(0, 0) ? QString() : r.text(0, 0);
        QCOMPARE(server, key);
        const QString reference = referenceIpiKey(number);
        // Folds the reference's two special results, "++" and empty, into the single null that the
        // server uses for both.
        QCOMPARE(server, reference == "++" ? QString() : reference);
    }

    // Compares the server with the reference on 392 numbers from 0 up to 2992839511, which is past
    // the range of a signed 32-bit integer.
    void ipiKeyAgreesWithTheProgramsRule()
    {
        // the holder list's validity test, on a spread of numbers
        Result r = m_c->exec("SELECT n::text, COALESCE(lpad(ipi_key(n)::text, 2, '0'), ''), "
                             "COALESCE(ipi_key(n) = n % 100, false) FROM generate_series(0, 3000000000, 7654321) n");
        // Guards against a loop that runs over too few rows to mean anything.
        QVERIFY(r.rowCount() > 300);
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString ref = referenceIpiKey(r.text(i, 0));
            QCOMPARE(r.text(i, 1), ref == "++" ? QString() : ref);
            // The server compares the key with n % 100, the reference with the end of the text;
            // both must agree on validity. The isEmpty() test is needed because endsWith() is true
            // for an empty text, and 0 has no key. A "++" is never found at the end of a number.
            QCOMPARE(r.text(i, 2) == "t", !ref.isEmpty() && r.text(i, 0).endsWith(ref));
        }
    }

    // Codes are brought to eleven digits, so that the same number typed with or without zeros,
    // dots and blanks compares equal.
    void ipiNumbersAreComparedPadded_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("clean");
        QTest::newRow("short") << "14107338"
                               << "00014107338";
        QTest::newRow("separators") << " 141.073.38 "
                                    << "00014107338";
        QTest::newRow("full") << "00014107338"
                              << "00014107338";
        // No digit at all gives no number, not eleven zeros; otherwise all such codes would be
        // equal to one another.
        QTest::newRow("no digit") << "n/a"
                                  << "";
    }
    void ipiNumbersAreComparedPadded()
    {
        QFETCH(QString, code);
        QFETCH(QString, clean);
        Result r = m_c->exec("SELECT clean_ipi($1)", {toWire(code)});
        QCOMPARE(r.isNull(0, 0) ? QString() : r.text(0, 0), clean);
    }

    // unaccent() turns É into E and Œ into OE, then the filter drops blanks and punctuation. The
    // percent sign must survive, because a search pattern goes through the same functions before
    // it is used with LIKE.
    void searchTextsAndRounding()
    {
        QCOMPARE(q("SELECT onlyasciiandpercent(unaccent('Été 100% « Noël » !'))"), QString("Ete100%Noel"));
        QCOMPARE(q("SELECT lower(onlyasciiandpercent(unaccent('L''Œuvre'))) LIKE "
                   "lower(onlyasciiandpercent(unaccent('%oeu%')))"),
                 QString("t"));
        // the works list's form of a title: the same, under any session's
        // search path, and served by an index
        QCOMPARE(q("SELECT titlesearchkey('Été 100% « Noël » !')"), QString("ete100%noel"));
        QCOMPARE(q("SELECT titlesearchkey('L''Œuvre') LIKE titlesearchkey('%oeu%')"), QString("t"));
        // Leaves the public schema out of the path, so the function has to find whatever it calls
        // without the session's help.
        m_c->exec("SET search_path TO pg_catalog");
        QCOMPARE(q("SELECT public.titlesearchkey('Œuvre')"), QString("oeuvre"));
        // The calls below name their functions without a schema and need the usual path again.
        m_c->exec("RESET search_path");
        QCOMPARE(q("SELECT count(*) FROM pg_indexes WHERE indexname IN ('oeu_titlesearchkey_trgm_idx', "
                   "'subtitles_titlesearchkey_trgm_idx')"),
                 QString("2"));
        // Halves move away from zero on both sides. As a float8, 2.675 is stored slightly below
        // that value, so rounding its binary form would give 2.67; the expected 2.68 requires its
        // decimal form. The sum 99.999 comes out as 100.00, with its two decimals kept.
        Result r = m_c->exec("SELECT arrondis(0.125), arrondis(-0.125), arrondis(2.675::float8), arrondis4(1.00005),"
                             " arrondis(sum(x)) FROM (VALUES (33.333::float8), (33.333), (33.333)) v(x)");
        QCOMPARE(r.text(0, 0), QString("0.13"));
        QCOMPARE(r.text(0, 1), QString("-0.13"));
        QCOMPARE(r.text(0, 2), QString("2.68"));
        QCOMPARE(r.text(0, 3), QString("1.0001"));
        QCOMPARE(r.text(0, 4), QString("100.00"));
    }

    // The rows are inserted without a number and the one given by the database is read back, so
    // the order of the inserts decides the results.
    void documentsAreNumberedByTheDatabase()
    {
        // Company 1 has its own invoice format and company 2 has none, which brings in the default
        // form.
        m_c->exec("INSERT INTO societes (idsociete, nom, format_numerofacture) VALUES (1, 'A', 'FA%annee%-%seq%'), (2, "
                  "'B', NULL)");
        const QString a =
            q("INSERT INTO bmdocs (idsociete, doctype, datedoc) VALUES (1, 'F', '2025-11-30') RETURNING number");
        const QString b =
            q("INSERT INTO bmdocs (idsociete, doctype, datedoc) VALUES (1, 'F', '2026-01-02') RETURNING number");
        const QString quote =
            q("INSERT INTO bmdocs (idsociete, doctype, datedoc) VALUES (1, 'D', '2026-01-02') RETURNING number");
        const QString other =
            q("INSERT INTO bmdocs (idsociete, doctype, datedoc) VALUES (2, 'F', '2026-01-02') RETURNING number");
        // The count goes on across the year: FA2026-0002 follows FA2025-0001. Another document
        // type and another company each start at 1. The format of company 1 applies to its type F,
        // while its type D document takes the default form, D2026-0001.
        QCOMPARE(QStringList({a, b, quote, other}),
                 QStringList({"FA2025-0001", "FA2026-0002", "D2026-0001", "F2026-0001"}));
        // a copy is stored without number: it gets the next one
        const QString copy =
            q("INSERT INTO bmdocs SELECT (t #= hstore('idbmdoc', "
              "nextval(pg_get_serial_sequence('bmdocs','idbmdoc'))::text)"
              " #= hstore('number', NULL) #= hstore('uniqueseq', NULL)).* FROM bmdocs t WHERE number = 'FA2026-0002'"
              " RETURNING number || ' ' || uniqueseq");
        // Both number and uniqueseq were set to null in the copy. An explicit null keeps a column
        // default from applying, so the values are filled in as the row is stored: third in the
        // series of company 1, type F.
        QCOMPARE(copy, QString("FA2026-0003 3"));
    }

    // The short name is what follows the last separator, for Windows paths and for slashes alike.
    void exportsKeepTheShortFileName()
    {
        QCOMPARE(q("INSERT INTO exports (nomfichier) VALUES ('C:\\Exports\\CW250101.V21') RETURNING canonicalname"),
                 QString("CW250101.V21"));
        QCOMPARE(q("INSERT INTO exports (nomfichier) VALUES ('/srv/exports/a.xml') RETURNING canonicalname"),
                 QString("a.xml"));
    }

    // Holder 2 is in work 1 under two roles and holder 3 is in both works, to check that names are
    // not repeated and that each work gets its own list.
    void viewsGatherNames()
    {
        m_c->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'w1'), (2, 'w2')");
        m_c->exec("INSERT INTO ad (idad, nom) VALUES (1, 'Zoé'), (2, 'Albert'), (3, 'Éditions')");
        m_c->exec("INSERT INTO copyrightad (idoeu, idad, role) VALUES (1, 1, 'C'), (1, 2, 'A'), (1, 3, 'E'), (2, 3, "
                  "'E'), (1, 2, 'AR')");
        // A materialized view keeps what it held at its last refresh, so without these two calls
        // the rows just inserted would not be seen.
        m_c->exec("REFRESH MATERIALIZED VIEW nomsad");
        m_c->exec("REFRESH MATERIALIZED VIEW authorsnames");
        // Albert has two roles but is listed once. Éditions comes after Zoé because the names are
        // ordered by character code and not by the rules of a language.
        QCOMPARE(q("SELECT string_agg(idoeu || ':' || aggname, ' | ' ORDER BY idoeu) FROM nomsad"),
                 QString("1:Albert, Zoé, Éditions | 2:Éditions"));
        // Roles C and A count here and E does not: Éditions is absent from work 1, and work 2,
        // which has nobody else, gets no row at all.
        QCOMPARE(q("SELECT string_agg(idoeu || ':' || names, ' | ' ORDER BY idoeu) FROM authorsnames"),
                 QString("1:Albert, Zoé"));
    }

    // Three different reactions of the foreign keys are checked: refusal, deletion along with the
    // parent, and a reference set to null. The holder is tried first, while the chain row still
    // exists; once the work is gone nothing would hold it back.
    void deletesFollowTheKeys()
    {
        m_c->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'w1'), (2, 'w2')");
        m_c->exec("INSERT INTO ad (idad, nom) VALUES (1, 'a1')");
        m_c->exec("INSERT INTO copyrightad (idoeu, idad) VALUES (1, 1)");
        m_c->exec("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (1, 'ISRC', 'FR1'), (2, 'ISRC', 'FR2')");
        m_c->exec("INSERT INTO rights (idright, idoeu) VALUES (1, 1)");
        // a holder still in a share chain stays
        QVERIFY_THROWS_EXCEPTION(Error, m_c->exec("DELETE FROM ad WHERE idad = 1"));
        // a work takes its chain and codes with it; its royalty lines stay, unmatched
        m_c->exec("DELETE FROM oeu WHERE idoeu IN (1)");
        QCOMPARE(q("SELECT count(*) FROM copyrightad"), QString("0"));
        // The code of the other work is untouched, so the deletion reached only the rows of work
        // 1.
        QCOMPARE(q("SELECT string_agg(code, ',') FROM codesoeuvres"), QString("FR2"));
        QCOMPARE(q("SELECT count(*) FROM rights WHERE idoeu IS NULL"), QString("1"));
        // the same code once per work
        QVERIFY_THROWS_EXCEPTION(
            Error, m_c->exec("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (2, 'ISRC', 'FR2')"));
    }

private:
    // A number whose check digits would be the given key (100 or 101): the
    // body is searched with the reference rule.
    static QString referenceBody(int wanted)
    {
        // Counts up and takes the first body that fits: 5899 for key 100 (weighted sum 102) and
        // 4999 for key 101 (weighted sum 101). With fewer digits the sum is at most 81 and can't
        // reach either.
        for (qint64 body = 1; body < 1000000; ++body) {
            int sum = 0;
            int weight = 2;
            // Takes the digits from the right by division, so the weights rise in the same order
            // as in referenceIpiKey() without turning the number into text.
            for (qint64 b = body; b > 0; b /= 10, ++weight)
                sum += int(b % 10) * weight;
            // The two zeros stand where the check digits would be. The key ignores them, so any
            // two digits would do.
            if (101 - sum % 101 == wanted)
                return QString::number(body) + "00";
        }
        return {};
    }
};

// The include that follows brings in the code generated for Q_OBJECT. It is needed because the
// class is declared in a .cpp file, and it must stay below the class, whose full definition it
// uses.
VESK_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
