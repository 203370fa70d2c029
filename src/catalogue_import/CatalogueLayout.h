#pragma once
// The record layout a catalogue import declares to the filter-driven
// importer: eight levels (work, shareholder, shinwork, shchains,
// shinterritory, phono, message, shcomplement), each with its list of named,
// typed fields, most of them bound to a column of the level's in-memory
// table, and thirteen scratch globals. What a filter fills, with which key
// and code type, is learnt after the read (AnalyzeUsedFields) and drives the
// preview, the matching and the validation.

#include "CatalogueTables.h"

#include "importer/zelImporter.h"

#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Err_OneWorksFallback);
VESK_DECLARE_RESOURCESTRING(Err_OneHoldersFallback);
} // namespace ImportCatalogues

// The levels in the order they are declared; each has its field list and
// its receiving table.
enum class CatLevel { Work, Shareholder, ShInWork, ShChains, ShInTerritory, Phono, Message, ShComplement };
constexpr int CatLevelCount = 8;

class TInternalField {
public:
    // `ALink`: the column of the level's table that keeps the value, -1 for
    // a scratch field. The maximum length plays no part.
    TInternalField(const QString& AName, impFieldType AType, int ALink, const QString& AFinalFieldName,
                   int AMaxLength = 0);

    QString fname;
    impFieldType ftype;
    int flink; // column of the level's table, -1 for none
    // The importer's definition while it lives; after the analysis a private
    // copy for every used field, none for the others.
    const TImpFieldDef* fFieldDef = nullptr;
    bool fused = false;
    impKeyType fKeyType = ktNone;
    bool allowemptypkey = false;
    QString fFinalFieldName; // the database column holding the same thing
    int fKeepFieldID = -1;   // row of the keep-fields grid
    bool fKeepMe = true;     // the user keeps the field
    QString fCodeType;

    bool hasColumn() const { return flink >= 0; }
    // The field's value in a row of its table; null for a scratch field.
    QVariant value(const CatTable& table, int row) const;
    // Keeps a copy of the definition, which then outlives the importer.
    void keepDefinition(const TImpFieldDef& def);
    void forgetDefinition();

private:
    std::unique_ptr<TImpFieldDef> m_ownDef;
};

class TInternalFieldList {
public:
    TInternalFieldList() = default;
    TInternalFieldList(const TInternalFieldList&) = delete;
    TInternalFieldList& operator=(const TInternalFieldList&) = delete;

    TInternalField* Add(std::unique_ptr<TInternalField> field);
    int Count() const { return int(m_items.size()); }
    TInternalField* Items(int i) const { return m_items.at(size_t(i)).get(); }
    void Clear();
    // The first field of that name, or none.
    TInternalField* find(const QString& name) const;

    TInternalField* FallBackField = nullptr;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TInternalField>> m_items;
};

// The layout of one read: the eight field lists, the declared levels, the
// global slots and what the analysis learnt.
class CatalogueLayout {
public:
    TInternalFieldList& list(CatLevel level) { return lists[size_t(level)]; }
    const TInternalFieldList& list(CatLevel level) const { return lists[size_t(level)]; }
    TInternalFieldList& work() { return list(CatLevel::Work); }
    const TInternalFieldList& work() const { return list(CatLevel::Work); }
    TInternalFieldList& shareholder() { return list(CatLevel::Shareholder); }
    const TInternalFieldList& shareholder() const { return list(CatLevel::Shareholder); }

    // Empties the tables and the lists, makes every field anew, declares the
    // levels with their fields and the globals to the importer.
    void DeclareImportSchema(TImporter& importer, CatalogueTables& tables);
    // After the filter is loaded: each work field takes the key type and the
    // empty-key permission of the zone fields it feeds.
    void CopyKeyTypesBeforeRead(const TImporter& importer);
    // After a successful read (see the class comment). Raises the importer's
    // exception for a second fallback key in one level.
    void AnalyzeUsedFields(const TImporter& importer);
    // Whether some zone field of key type primary or fallback feeds a work
    // field (a read without it cannot match its works).
    bool WorksHaveKey(const TImporter& importer) const;

    // The level of an importer level, when it is one of the eight.
    bool levelOf(const TImpLevel* level, CatLevel& out) const;
    TImpLevel* level(CatLevel l) const { return levels[size_t(l)]; }

    std::array<TInternalFieldList, CatLevelCount> lists;
    std::array<TImpLevel*, CatLevelCount> levels{};
    std::array<QVariant, 13> globals;
    bool workhasoneprimarykey = false;
    bool shhasoneprimarykey = false;
    // The primary work field that groups the works by their best score
    // (a zone feeding it also gives a score), or none.
    TInternalField* scoreKeyField = nullptr;
};

// The names of the nine work-code fields, "workcode1" to "workcode9".
const QStringList& WorkCodeFieldNames();

} // namespace vesk
