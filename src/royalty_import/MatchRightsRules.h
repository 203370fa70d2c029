#pragma once
// The rules of the matching window: the texts a payer sent for the type of
// rights, the family of rights, the country and the songbook of its lines,
// turned into reference keys through correspondences learnt per payer (one
// row per payer and text). Applying a correspondence re-points at once
// every line of that payer carrying the same text, in every import, and
// replaces the stored row, so the next import of the payer finds it.

#include "platform/i18n/ResourceString.h"
#include "royalty_import/QueryTask.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace vesk::royalty {

enum class MatchTab { TypesOfRights, Families, Territories, Songbooks };

// The placeholders shown for a null text.
VESK_DECLARE_RESOURCESTRING(EmptyTypeOfRights); // "Type de droits non défini"
VESK_DECLARE_RESOURCESTRING(EmptyCountry);      // "Pays non renseigné"
QString Placeholder(const QString& text);       // "<--" text "-->"

struct ImportOfMatch {
    bool found = false;
    int idThirdParty = -1; // -1 when the import has none or was not found
    QString thirdPartyName, fileName;
};
ImportOfMatch ReadImportOfMatch(db::Connection& c, int idimport);
// "Import %d, %s [%s]", or "???" for an import not found.
QString MatchHeading(int idimport, const ImportOfMatch& i);

// One distinct text of the import with the key its lines carry now and the
// proposed key (from the payer's correspondence, or the user's choice).
struct MatchRow {
    QString text;      // the text compared (empty for null, except families)
    QString displayed; // the text shown
    QVariant tisn;     // territories only
    QVariant saved;    // key on the lines now
    QVariant proposed; // new key; null: nothing to apply
    // territories: a row with a TIS-N code other than 0 is applied by the
    // TIS-N pass, never by hand
    bool hasTisn() const { return !tisn.isNull() && tisn.toInt() != 0; }
};
QList<MatchRow> LoadMatchList(db::Connection& c, MatchTab tab, int idimport, int idThirdParty);

// What is still to match on the import's lines (distinct texts or works).
struct MatchCounters {
    int typesOfRights = 0, families = 0, territories = 0, works = 0, songbooks = 0;
};
int CountLeft(db::Connection& c, MatchTab tab, int idimport);
MatchCounters CountAllLeft(db::Connection& c, int idimport);
QString SummaryText(const MatchCounters& n);
QString TabCounterText(MatchTab tab, int n);

// Types of rights, territories (after the TIS-N pass) and songbooks, in
// one transaction: nothing is kept when a statement fails.
void ApplyMatches(db::Connection& c, MatchTab tab, int idThirdParty, const QList<MatchRow>& rows);
// Every line of any import whose TIS-N code (> 0) is a territory's gets
// that territory. Returns the number of lines changed.
int ApplyTisn(db::Connection& c);

// Families: each line update runs through the runner (on its own
// connection, committed at once); the correspondence rows are written in a
// transaction of the main connection that an abort or an error of the
// runner rolls back, the apply stopping there.
using LineUpdateRunner = std::function<TExecQueryResult(const QString& caption, db::Query& update, QString& message)>;
struct FamiliesApplied {
    TExecQueryResult result = TExecQueryResult::eqrOk; // eqrAbort or eqrError when stopped
    QString message;
};
FamiliesApplied ApplyFamilies(db::Connection& c, int idThirdParty, const QList<MatchRow>& rows,
                              const LineUpdateRunner& runner);
// A runner without dialog: the update on a private connection (QueryTask).
TExecQueryResult RunInBackground(const QString& caption, db::Query& update, QString& message);
// A new family named both ways; returns its key.
int CreateFamily(db::Connection& c, const QString& name);

// A territory of the lookup.
struct TerritoryEntry {
    int idterritoire = 0;
    QString nom, nom_fr, nom_en, smallcode, longcode;
};
QList<TerritoryEntry> LoadTerritories(db::Connection& c);
// Rows without a proposal get the territory whose French name, else
// English name, else small code, else long code is the text (case
// ignored). Returns the number of rows given one.
int GuessTerritories(QList<MatchRow>& rows, const QList<TerritoryEntry>& territories);
// Rows without a proposal (and without a TIS-N code) get the territory.
int ForceTerritory(QList<MatchRow>& rows, int idterritoire);

} // namespace vesk::royalty
