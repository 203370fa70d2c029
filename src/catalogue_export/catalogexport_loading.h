#pragma once
// Reading the works of an export and their share chains from the database
// into the work model. The chain is either the one findcontracts2 resolves
// for the recipient and format, or the rows of copyrightad as stored. Works
// come in batches of keys, in the order of the run's work list, so that
// neither the works nor their chains are held whole.

#include "lib_catalogexports.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace vesk {
namespace db {
class Connection;
class Result;
} // namespace db

// One chain row as read, before it becomes a share holder.
struct ExportChainRow {
    int idoeu = 0;
    QString lettrage;
    int idad = 0;
    int idadparent = -1;
    double perfowned = 0, mechowned = 0, syncowned = 0;
    double ori_perfowned = 0, ori_mechowned = 0, ori_syncowned = 0;
    double perfcoll = 0, mechcoll = 0, synccoll = 0;
    double qpdepsacem = 0, qpdrmsacem = 0, qpphonosacem = 0, qpspecialsplit = 0;
    bool ctrl = false;
    bool iscopubmanager = false;
    QString role;
    QString fullname, lastname, firstname;
    QString codeipi;
    QChar roletype;
    bool isunknown = false;
    QString aggtisn;
    TerritoryCodes aggtisncodes; // aggtisn read once, when the row is
    int idcountrygroup = -1;
    int idsprdde = -1, idsprddr = -1;
    QString aff_perf, aff_mech;
    QString aggtisnname;
    QString codecg;
    QString cwr_agreementtype;
    int nbac = 0;
    QString codes;
    QString ext_chain;
    QString ext_copubmanager;

    void SetAggTisn(const QString& list)
    {
        aggtisn = list;
        aggtisncodes = ParseTerritoryList(list);
    }
};

// The columns of findcontracts2 that the loading reads, in the function's
// order; a test holds them against the server's function.
const QStringList& ResolvedChainColumns();

// Resolved rows (findcontracts2 rows with aff_perf, aff_mech and codes
// beside them) read into chain rows; texts are cut to their widths. The
// columns are looked up once, by name; a missing one raises.
class ResolvedChainReader {
public:
    explicit ResolvedChainReader(const db::Result& r);
    ExportChainRow Row(int row) const;

private:
    const db::Result& m_r;
    std::vector<int> m_columns;
};
ExportChainRow ChainRowFromResolved(const db::Result& r, int row);

// A chain row as the holder the writers get; `receiver` is the CWR
// receiver code ("058" trims general-agreement codes to 7 digits).
void FillShareHolder(const ExportChainRow& row, const QString& receiver, TShareHolder& h);

enum class ChainMode { Resolved, Stored };

struct ExportLoadSettings {
    ChainMode mode = ChainMode::Resolved;
    bool hideAdministrators = false; // stored chains: no ADM, SE nor ES
    int idthirdparty = 0;
    QString format;   // "CWR", "Chrono" ...
    QString receiver; // CWR receiver code, empty for other formats
};

// The works of a batch, filled one at a time into the caller's work.
class ExportWorkLoader {
public:
    // `workList` names the run's temporary table of work keys.
    ExportWorkLoader(db::Connection& c, QString workList, ExportLoadSettings settings);
    ~ExportWorkLoader();
    ExportWorkLoader(const ExportWorkLoader&) = delete;
    ExportWorkLoader& operator=(const ExportWorkLoader&) = delete;

    // The keys of the work list in the order works are written (title,
    // then key).
    QList<int> OrderedKeys() const;
    // Reads works, chains, recordings and alternative titles of these keys.
    // Resolved chains are resolved for the whole work list at the first
    // batch, in one call of findcontracts2 kept on the server; its failure
    // raises db::Error like any other query.
    void LoadBatch(const QList<int>& keys);
    // Fills the work of position i of the batch; returns whether some chain
    // row of the work is controlled.
    bool FillWork(int i, TWork& work) const;
    int BatchSize() const { return int(m_works.size()); }

private:
    struct WorkRow {
        int idoeu = 0;
        QString cocv, titre, cotage, interprete, film, iswc, isrcs, territoire, depotsacem, favcode, lyrics, album;
        QString albumrefs, labels, rec_label, languageboem, codes;
        double created = 0, datedepot = NoDate;
        bool ismusiclibrary = false;
        int tracknumber = 0;
    };
    void LoadWorks(const QString& keys);
    void ResolveChains();
    void LoadResolvedChains(const QString& keys);
    void LoadStoredChains(const QString& keys);
    void LoadRecordings(const QString& keys);
    void LoadSubtitles(const QString& keys);

    db::Connection& m_c;
    QString m_workList;
    QString m_chainTable; // the resolved chains of the work list, once made
    ExportLoadSettings m_s;
    std::vector<WorkRow> m_works;
    QHash<int, QList<ExportChainRow>> m_chains; // in reading order
    QHash<int, QList<TRecording>> m_recordings;
    QHash<int, QStringList> m_subtitles;
};

} // namespace vesk
