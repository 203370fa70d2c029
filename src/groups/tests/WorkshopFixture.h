#pragma once
// The small catalogue the workshop's tests work on, in a fresh database:
// holders 1 to 6, works 1 to 4 in group 1 ("Fixture"), work 5 in group 2
// ("Other"), group 3 without works, and the role kinds the workshop reads
// (creators A, publishers E, sub-publishers S). New share-chain rows and
// groups are numbered from 100. Tables are written and read as lines of
// values separated by blanks, "-" for NULL and "_" for an empty text.
#include "groups/Workshop.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace vesk::test {

inline const QString Shares4 =
    QStringLiteral("idcopyright idoeu idad role lettrage iscontrolled perfowned perfcoll mechowned mechcoll");

class WorkshopFixture {
public:
    std::unique_ptr<FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_c;
    QStringList m_log;
    ActionLog log = [this](const QString& line) { m_log << line; };

    void setUp()
    {
        m_db = std::make_unique<FreshDatabase>();
        m_c = m_db->connect();
        m_log.clear();
        for (const char* sql : {
                 "INSERT INTO ad (idad, nom) VALUES (1, 'AUTEUR A'), (2, 'COMPO B'), (3, 'EDITEUR E1'), "
                 "(4, 'EDITEUR E2'), (5, 'SOUSED S1'), (6, 'NOUVEL AD')",
                 "INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma'), (4, 'Delta'), "
                 "(5, 'Outside')",
                 "INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Fixture'), (2, 'Other'), (3, 'Empty')",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (1, 2), (1, 3), (1, 4), (2, 5)",
                 "DELETE FROM roles",
                 "INSERT INTO roles (role, libelle, libelle_en, type) VALUES ('A', 'Auteur', 'Author', 'A'), "
                 "('C', 'Compositeur', 'Composer', 'A'), ('CA', 'Compositeur et auteur', 'Composer and author', 'A'), "
                 "('E', 'Éditeur', 'Publisher', 'E'), ('CE', 'Co-éditeur', 'Co-publisher', 'E'), "
                 "('SE', 'Sous-éditeur', 'Sub-publisher', 'S'), ('ES', 'Éditeur substitué', 'Substitute publisher', "
                 "'S'), "
                 "('ADM', 'Administrateur', 'Administrator', 'S')",
                 "ALTER SEQUENCE copyrightad_id_seq RESTART WITH 100",
                 "ALTER SEQUENCE groupes_id_seq RESTART WITH 100",
             })
            exec(QString::fromUtf8(sql));
    }
    void tearDown()
    {
        m_c.reset();
        m_db.reset();
    }

    void exec(const QString& sql) { m_c->exec(sql); }
    QString q(const QString& sql) { return m_c->exec(sql).text(0, 0); }

    // Rows of a table: each line holds the columns' values separated by
    // blanks, "-" for NULL, "_" for an empty text.
    void insert(const QString& table, const QString& columns, const QStringList& lines)
    {
        const QStringList cols = columns.split(u' ');
        for (const QString& line : lines) {
            QStringList values;
            for (const QString& v : line.split(u' ', Qt::SkipEmptyParts))
                values << (v == u"_" ? QStringLiteral("''") : literal(v));
            QVERIFY2(values.size() == cols.size(), qPrintable(line));
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), values.join(u',')));
        }
    }
    QStringList rows(const QString& table, const QString& columns, const QString& order)
    {
        const QStringList cols = columns.split(u' ');
        QStringList exprs;
        for (const QString& col : cols)
            exprs << QStringLiteral("COALESCE(NULLIF(%1::text, ''), CASE WHEN %1 IS NULL THEN '-' ELSE '_' END)")
                         .arg(col);
        const db::Result r =
            m_c->exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(exprs.join(u','), table, order));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList v;
            for (int j = 0; j < r.columnCount(); ++j) {
                QString t = r.text(i, j);
                v << (t == u"true" ? QStringLiteral("t") : t == u"false" ? QStringLiteral("f") : t);
            }
            out << v.join(u' ');
        }
        return out;
    }
    void chain(const QString& columns, const QStringList& lines)
    {
        insert(QStringLiteral("copyrightad"), columns, lines);
    }
    QStringList chainRows(const QString& columns)
    {
        return rows(QStringLiteral("copyrightad"), columns, QStringLiteral("idcopyright"));
    }
    // Compares two lists line by line, naming the first difference.
    static bool same(const QStringList& got, const QStringList& want)
    {
        if (got == want)
            return true;
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
            if (got.value(i) != want.value(i)) {
                qWarning("line %d: got \"%s\", want \"%s\"", int(i), qPrintable(got.value(i, "<none>")),
                         qPrintable(want.value(i, "<none>")));
                break;
            }
        qWarning("got:\n%s", qPrintable(got.join(u'\n')));
        return false;
    }
    // A trigger that makes any write of a share-chain row of role ERR fail.
    void failOnRoleErr()
    {
        exec("CREATE FUNCTION pg_temp.failerr() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
             "IF (TG_OP <> 'INSERT' AND OLD.role = 'ERR') OR (TG_OP <> 'DELETE' AND NEW.role = 'ERR') THEN "
             "RAISE EXCEPTION 'forced failure'; END IF; RETURN COALESCE(NEW, OLD); END $$");
        exec("CREATE TRIGGER failerr BEFORE INSERT OR UPDATE OR DELETE ON copyrightad FOR EACH ROW "
             "EXECUTE FUNCTION pg_temp.failerr()");
    }

    // A quoted literal for a value of the test's tables ("-": NULL).
    static QString literal(const QString& v)
    {
        if (v == u"-")
            return QStringLiteral("NULL");
        QString q = v;
        return u'\'' + q.replace(u'\'', QStringLiteral("''")) + u'\'';
    }
};

} // namespace vesk::test
