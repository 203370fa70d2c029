#pragma once
// The in-memory tables of a catalogue import: what the reading of a file
// fills (works, holders, holders in works, their shares per territory,
// their chain memberships, recordings, registration messages and the
// complement rows of the work being read), what the matching adds and the
// share-chain rows made for loading. A table is a list of rows of typed
// columns; values are converted to the column's type when they are set
// (texts cut to the column's width, as the database columns they go to).
// Each table's columns are declared once below, with the constants that
// name them (Oeu::title, AdInOeu::idoeu ...).

#include "platform/db/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

namespace vesk::db {
class MemTable;
}

namespace vesk {

struct CatColumn {
    const char* name;
    db::FieldType type;
    int width; // texts: characters kept; 0 for no limit
};

class CatTable {
public:
    explicit CatTable(std::vector<CatColumn> columns);

    int columnCount() const { return int(m_columns.size()); }
    const CatColumn& column(int col) const { return m_columns.at(size_t(col)); }
    QString columnName(int col) const { return QString::fromLatin1(column(col).name); }
    // By name, ignoring case; -1 when the table has no such column.
    int columnIndex(const QString& name) const;

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void clear();
    // A new row of nulls at the end; returns its number.
    int append();
    // Drops the last row (a row whose filling failed).
    void removeLast();

    const QVariant& at(int row, int col) const { return m_rows.at(size_t(row)).at(size_t(col)); }
    bool isNull(int row, int col) const { return at(row, col).isNull(); }
    // Null and empty texts alike.
    bool isBlank(int row, int col) const;
    QString text(int row, int col) const { return at(row, col).toString(); }
    int integer(int row, int col, int nullValue = 0) const;
    double real(int row, int col) const { return isNull(row, col) ? 0.0 : at(row, col).toDouble(); }
    bool boolean(int row, int col) const { return at(row, col).toBool(); }
    // Converts the value to the column's type; raises a Failure naming the
    // column for a value that is not one (a text that is no number ...).
    void set(int row, int col, const QVariant& value);

    // Rows whose integer column holds the key, in row order. The column
    // must have been indexed (indexOn) before rows were added.
    void indexOn(int col);
    QList<int> rowsWhere(int col, int key) const;

    // A copy for the grids and bulk loads: one field per column, same names.
    void copyTo(db::MemTable& target) const;
    void copyRowsTo(db::MemTable& target, const QList<int>& rows) const;
    void declareFields(db::MemTable& target) const;

private:
    QVariant coerce(int col, const QVariant& value) const;
    void reindex(int row, int col, const QVariant& before, const QVariant& after);

    std::vector<CatColumn> m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    QHash<int, QHash<int, QList<int>>> m_indexes; // column -> key -> rows
};

// Columns of each table, in the order the tables declare them.
// The column lists stay as they are written: the formatter does not settle on them.
// clang-format off
#define VESK_CAT_ENUM(name, type, width) name,

// vOeu, the imported works (id: the work level's serial number).
#define VESK_CAT_OEU(X)                                                                                                \
    X(id, Integer, 0)                                                                                                  \
    X(realidoeu, Integer, 0) X(title, String, 100) X(workcode1, String, 200) X(Onglet, String, 64)                     \
        X(workcode2, String, 200) X(isnew, Boolean, 0) X(workcode3, String, 200) X(subtitle, String, 50)               \
            X(regdate, Date, 0) X(film, String, 60) X(notes, String, 200) X(importthis, Boolean, 0)                    \
                X(hascopyrightalready, Boolean, 0) X(interprete, String, 50) X(wdebugstr1, String, 40)                 \
                    X(ackresult, String, 20) X(genre, String, 15) X(duration, String, 20) X(territoire, String, 255)   \
                        X(contratarrangeurdetail, String, 40) X(cotage, String, 30) X(lyrics, String, 0)               \
                            X(album, String, 100) X(workcode4, String, 200) X(workcode5, String, 200)                  \
                                X(workcode6, String, 200) X(workcode7, String, 200) X(workcode8, String, 200)          \
                                    X(workcode9, String, 200) X(duree, Time, 0) X(datecontrat, Date, 0)                \
                                        X(score, Integer, 0) X(KeepByScore, Boolean, 0)
namespace Oeu {
enum : int { VESK_CAT_OEU(VESK_CAT_ENUM) Count };
}

// vAd, the imported rights holders (idad: the holder level's serial;
// idoeu: the serial of the work being read when the holder was posted).
#define VESK_CAT_AD(X)                                                                                                 \
    X(idad, Integer, 0)                                                                                                \
    X(name, String, 60) X(lastname, String, 60) X(firstname, String, 60) X(aka, String, 60) X(shcode1, String, 40)     \
        X(shcode2, String, 40) X(realidad, Integer, 0) X(isnew, Boolean, 0) X(str1, String, 100) X(idoeu, Integer, 0)  \
            X(societede, String, 20) X(societedr, String, 20) X(isunknown, Boolean, 0)
namespace Ad {
enum : int { VESK_CAT_AD(VESK_CAT_ENUM) Count };
}

// vAdInOeu, a holder's place in a work.
#define VESK_CAT_ADINOEU(X)                                                                                            \
    X(id, Integer, 0)                                                                                                  \
    X(role, String, 3) X(idad, Integer, 0) X(idoeu, Integer, 0) X(perfowned, Float, 0) X(mechowned, Float, 0)          \
        X(syncowned, Float, 0) X(controlled, Boolean, 0) X(qpdepsacem, Float, 0) X(qpdrmsacem, Float, 0)               \
            X(qpphonosacem, Float, 0) X(chain, String, 20) X(siwdebugstr1, String, 40) X(DirtyChain, String, 40)       \
                X(DirtyChain2, String, 20) X(IsCoPubManager, Boolean, 0) X(soused_chain, String, 20)                   \
                    X(sync_chain, String, 20) X(soused_copub, Boolean, 0) X(sync_copub, Boolean, 0)
namespace AdInOeu {
enum : int { VESK_CAT_ADINOEU(VESK_CAT_ENUM) Count };
}

// vAdInTerr, the collected shares of a holder in a work for one territory.
#define VESK_CAT_ADINTERR(X)                                                                                           \
    X(id, Float, 0)                                                                                                    \
    X(idoeu, Integer, 0) X(idad, Integer, 0) X(perfcoll, Float, 0) X(mechcoll, Float, 0) X(synccoll, Float, 0)         \
        X(idadinoeu, Integer, 0) X(tisn, Integer, 0) X(terrname, String, 40)
namespace AdInTerr {
enum : int { VESK_CAT_ADINTERR(VESK_CAT_ENUM) Count };
}

// vAdChains, one chain membership of a holder in a work.
#define VESK_CAT_ADCHAINS(X)                                                                                           \
    X(id, Integer, 0)                                                                                                  \
    X(idoeu, Integer, 0) X(idad, Integer, 0) X(IdAdInOeu, Integer, 0) X(DirtyChain, String, 20)                        \
        X(DirtyChain2, String, 20)
namespace AdChains {
enum : int { VESK_CAT_ADCHAINS(VESK_CAT_ENUM) Count };
}

// vPhono, the recordings of the works.
#define VESK_CAT_PHONO(X)                                                                                              \
    X(albumref, String, 30)                                                                                            \
    X(albumtitle, String, 80) X(numpiste, Integer, 0) X(duree, Integer, 0) X(anneefix, Integer, 0)                     \
        X(label, String, 50) X(interprete, String, 80) X(id, Integer, 0) X(idoeu, Integer, 0) X(isrc, String, 40)      \
            X(versiontitle, String, 80) X(codetempo, String, 20) X(releasedate, Date, 0)
namespace Phono {
enum : int { VESK_CAT_PHONO(VESK_CAT_ENUM) Count };
}

// vMessages, the registration messages of the works.
#define VESK_CAT_MESSAGES(X)                                                                                           \
    X(id, Integer, 0)                                                                                                  \
    X(idoeu, Integer, 0) X(detaildate, Date, 0) X(message, String, 200) X(result, String, 20) X(code, String, 20)
namespace Messages {
enum : int { VESK_CAT_MESSAGES(VESK_CAT_ENUM) Count };
}

// vshComp, the rows that complete the holders of the work being read.
#define VESK_CAT_SHCOMP(X)                                                                                             \
    X(lastnamebis, String, 100)                                                                                        \
    X(firstnamebis, String, 100) X(shcode1bis, String, 40) X(shcode2bis, String, 40) X(linkfieldvalue, String, 40)     \
        X(linkfieldname, String, 20) X(namebis, String, 100)
namespace ShComp {
enum : int { VESK_CAT_SHCOMP(VESK_CAT_ENUM) Count };
}

// loaderCopyrightAD, the share-chain rows made for loading into copyrightad.
#define VESK_CAT_LOADER(X)                                                                                             \
    X(idoeu, Integer, 0)                                                                                               \
    X(idad, Integer, 0) X(parent, Integer, 0) X(idimport, Integer, 0) X(role, String, 3) X(qpdepsacem, Float, 0)       \
        X(qpdrmsacem, Float, 0) X(qpphonosacem, Float, 0) X(mechowned, Float, 0) X(perfowned, Float, 0)                \
            X(syncowned, Float, 0) X(mechcoll, Float, 0) X(perfcoll, Float, 0) X(synccoll, Float, 0)                   \
                X(idterritoire, Integer, 0) X(lettrage, String, 1) X(iscontrolled, Boolean, 0) X(idcg, Integer, 0)     \
                    X(idthirdparty, Integer, 0) X(qpspecialsplitrate, Float, 0) X(tisn, Integer, 0)                    \
                        X(tmpmatchparent, String, 50) X(iscoedmanager, Boolean, 0)
namespace Loader {
enum : int { VESK_CAT_LOADER(VESK_CAT_ENUM) Count };
}
// clang-format on

CatTable MakeOeuTable();
CatTable MakeAdTable();
CatTable MakeAdInOeuTable();
CatTable MakeAdInTerrTable();
CatTable MakeAdChainsTable();
CatTable MakePhonoTable();
CatTable MakeMessagesTable();
CatTable MakeShCompTable();
CatTable MakeLoaderTable();

// What a read gives: every table of the file, children linked to their
// parents by the serial numbers of the levels (vAd.idoeu, vAdInOeu.idad
// and idoeu, vAdInTerr.idadinoeu, vAdChains.IdAdInOeu, vPhono.idoeu,
// vMessages.idoeu). The child tables are indexed on those links.
struct CatalogueTables {
    CatalogueTables();
    void clear();

    CatTable vOeu, vAd, vAdInOeu, vAdInTerr, vAdChains, vPhono, vMessages, vshComp;

    // The row of vOeu with this id, -1 when none.
    int workRow(int id) const;
    // Retained rows: importthis and KeepByScore both true.
    bool isRetained(int workRow) const;
};

} // namespace vesk
