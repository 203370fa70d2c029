/*
 * Holds the schema of a catalogue import: the fields of each level, their types and the table
 * columns they fill. DeclareImportSchema creates the fields and registers them with the importer,
 * which ties each field to its definition there by pointer. CopyKeyTypesBeforeRead and
 * WorksHaveKey follow those pointers through the filter's zones. AnalyzeUsedFields then records
 * which fields received data and which are keys, and replaces the pointers by private copies or
 * null. The zone lookups find nothing after that for the fields it handled, so it comes last and
 * runs once per declared schema.
 */
#include "CatalogueLayout.h"

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Err_OneWorksFallback, "Oeuvres: Un seul index Fallback autorisé");
// The first placeholder takes the field already held as the fallback, the second the field that
// competes with it.
VESK_RESOURCESTRING(ImportCatalogues, Err_OneHoldersFallback,
                    "Ayants droit: Un seul index Fallback autorisé : %s + %s");
} // namespace ImportCatalogues

namespace {

// One row of the static tables below. The texts are held as bare pointers, so they must live as
// long as the tables, which last until the program ends.
struct FieldSpec {
    const char* name;
    impFieldType type;
    int column;           // -1: a scratch field
    const char* database; // nullptr: none
};

constexpr int None = -1;

// The fields of each level in the order they are declared. The database
// column is the one the matching looks a fallback key up in.
const std::vector<FieldSpec>& fieldsOf(CatLevel level)
{
    // Built once, on the first call, by a lambda that runs immediately, because the nine work
    // codes are added by a loop in the middle of the list.
    static const std::vector<FieldSpec> work = [] {
        std::vector<FieldSpec> f{
            {"skipwstr1", iftString, None, nullptr},
            {"skipwstr2", iftString, None, nullptr},
            {"skipwstr3", iftString, None, nullptr},
            {"title", iftString, Oeu::title, "titrelong"},
            {"subtitle", iftString, Oeu::subtitle, "soustitre"},
            {"film", iftString, Oeu::film, "contrattiredufilm"},
            // The columns the validation writes the album and the
            // registration date to.
            {"album", iftString, Oeu::album, "fromalbum"},
            {"notes", iftString, Oeu::notes, "observations"},
            {"lyrics", iftString, Oeu::lyrics, "lyrics"},
            {"interprete", iftString, Oeu::interprete, "interprete"},
            {"regdate", iftDate, Oeu::regdate, "datedepotsacem"},
            {"genre", iftString, Oeu::genre, "genre"},
            {"duration", iftString, Oeu::duration, nullptr},
        };
        const int codes[9] = {Oeu::workcode1, Oeu::workcode2, Oeu::workcode3, Oeu::workcode4, Oeu::workcode5,
                              Oeu::workcode6, Oeu::workcode7, Oeu::workcode8, Oeu::workcode9};
        // Static because the rows keep only the pointer from constData(), which must stay valid
        // after the lambda has returned. The column numbers above are copied, so a local array is
        // enough for them.
        static const QByteArray names[9] = {"workcode1", "workcode2", "workcode3", "workcode4", "workcode5",
                                            "workcode6", "workcode7", "workcode8", "workcode9"};
        for (int i = 0; i < 9; ++i)
            f.push_back({names[i].constData(), iftString, codes[i], nullptr});
        // Kept apart from the first block so that the work codes stay between duration and
        // ackresult in the declared order.
        const std::vector<FieldSpec> rest{
            {"ackresult", iftString, Oeu::ackresult, nullptr},
            {"ackdate", iftDate, None, nullptr},
            {"territoire", iftString, Oeu::territoire, "territoire"},
            {"contratarrangeurdetail", iftString, Oeu::contratarrangeurdetail, "contratarrangeurdetail"},
            {"cotage", iftString, Oeu::cotage, nullptr},
            {"datecontrat", iftDate, Oeu::datecontrat, nullptr},
            {"score", iftInteger, Oeu::score, nullptr},
            {"wstr1", iftString, None, nullptr},
            {"wstr2", iftString, None, nullptr},
            {"wstr3", iftString, None, nullptr},
            {"wstr4", iftString, None, nullptr},
            {"wstr5", iftString, None, nullptr},
            {"wstr6", iftString, None, nullptr},
            {"wint1", iftInteger, None, nullptr},
            {"wdebugstr1", iftString, Oeu::wdebugstr1, nullptr},
        };
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }();
    // The field called name must stay in this list: AnalyzeUsedFields looks it up by that text as
    // the default fallback, as it does title among the works.
    static const std::vector<FieldSpec> shareholder{
        {"skipshstr1", iftString, None, nullptr},
        {"name", iftString, Ad::name, "nom"},
        {"lastname", iftString, Ad::lastname, "lastname"},
        {"firstname", iftString, Ad::firstname, "firstname"},
        {"aka", iftString, Ad::aka, "pseudo"},
        {"societede", iftString, Ad::societede, "societede"},
        {"societedr", iftString, Ad::societedr, "societedr"},
        {"isunknown", iftBoolean, Ad::isunknown, "isunknown"},
        {"shcode1", iftString, Ad::shcode1, nullptr},
        {"shcode2", iftString, Ad::shcode2, nullptr},
        {"shstr1", iftString, None, nullptr},
    };
    // No key is taken from this level or from shinterritory; AnalyzeUsedFields only marks which of
    // their fields were used.
    static const std::vector<FieldSpec> shinwork{
        {"skipsiwstr1", iftString, None, nullptr},
        {"role", iftString, AdInOeu::role, nullptr},
        {"chain", iftString, AdInOeu::chain, nullptr},
        {"dirtychain", iftString, AdInOeu::DirtyChain, nullptr},
        {"dirtychain2", iftString, AdInOeu::DirtyChain2, nullptr},
        {"controlled", iftBoolean, AdInOeu::controlled, nullptr},
        {"iscopubmanager", iftBoolean, AdInOeu::IsCoPubManager, nullptr},
        {"perfowned", iftFloat, AdInOeu::perfowned, nullptr},
        {"mechowned", iftFloat, AdInOeu::mechowned, nullptr},
        {"syncowned", iftFloat, AdInOeu::syncowned, nullptr},
        {"qpdepsacem", iftFloat, AdInOeu::qpdepsacem, nullptr},
        {"qpdrmsacem", iftFloat, AdInOeu::qpdrmsacem, nullptr},
        {"qpphonosacem", iftFloat, AdInOeu::qpphonosacem, nullptr},
        {"soused_chain", iftString, AdInOeu::soused_chain, nullptr},
        {"sync_chain", iftString, AdInOeu::sync_chain, nullptr},
        {"soused_copub", iftBoolean, AdInOeu::soused_copub, nullptr},
        {"sync_copub", iftBoolean, AdInOeu::sync_copub, nullptr},
        {"siwdebugstr1", iftString, AdInOeu::siwdebugstr1, nullptr},
        {"siwstr1", iftString, None, nullptr},
        {"siwflt1", iftFloat, None, nullptr},
        {"siwflt2", iftFloat, None, nullptr},
        {"siwflt3", iftFloat, None, nullptr},
    };
    static const std::vector<FieldSpec> shchains{
        {"scdirtychain", iftString, AdChains::DirtyChain, nullptr},
        {"scdirtychain2", iftString, AdChains::DirtyChain2, nullptr},
    };
    static const std::vector<FieldSpec> shinterritory{
        {"skipsitstr1", iftString, None, nullptr},           {"perfcoll", iftFloat, AdInTerr::perfcoll, nullptr},
        {"mechcoll", iftFloat, AdInTerr::mechcoll, nullptr}, {"synccoll", iftFloat, AdInTerr::synccoll, nullptr},
        {"tisn", iftInteger, AdInTerr::tisn, nullptr},       {"sitstr1", iftString, None, nullptr},
    };
    // The field pinterprete fills the column Phono::interprete. Its name differs from the work
    // field interprete, and no field name occurs twice across these tables.
    static const std::vector<FieldSpec> phono{
        {"skippstr1", iftString, None, nullptr},
        {"isrc", iftString, Phono::isrc, nullptr},
        {"albumref", iftString, Phono::albumref, nullptr},
        {"albumtitle", iftString, Phono::albumtitle, nullptr},
        {"numpiste", iftInteger, Phono::numpiste, nullptr},
        {"duree", iftInteger, Phono::duree, nullptr},
        {"anneefix", iftInteger, Phono::anneefix, nullptr},
        {"label", iftString, Phono::label, nullptr},
        {"pinterprete", iftString, Phono::interprete, nullptr},
        {"versiontitle", iftString, Phono::versiontitle, nullptr},
        {"pstr1", iftString, None, nullptr},
        {"codetempo", iftString, Phono::codetempo, nullptr},
        {"releasedate", iftDate, Phono::releasedate, nullptr},
    };
    static const std::vector<FieldSpec> message{
        {"skipmsgstr1", iftString, None, nullptr},
        {"msgdate", iftDate, Messages::detaildate, "detaildate"},
        {"message", iftString, Messages::message, "message"},
        {"msgresult", iftString, Messages::result, nullptr},
        {"msgcode", iftString, Messages::code, nullptr},
        {"msgstr1", iftString, None, nullptr},
        {"msgstr2", iftString, None, nullptr},
        {"msgstr3", iftString, None, nullptr},
    };
    static const std::vector<FieldSpec> shcomplement{
        {"lastname-bis", iftString, ShComp::lastnamebis, nullptr},
        {"firstname-bis", iftString, ShComp::firstnamebis, nullptr},
        {"name-bis", iftString, ShComp::namebis, nullptr},
        {"shcode1-bis", iftString, ShComp::shcode1bis, nullptr},
        {"shcode2-bis", iftString, ShComp::shcode2bis, nullptr},
        {"shcomplinkfield", iftString, ShComp::linkfieldname, nullptr},
        {"shcomplinkvalue", iftString, ShComp::linkfieldvalue, nullptr},
    };
    // There is no default case, so a compiler can warn when a level is added without its table.
    // The return after the switch covers values outside the enumeration.
    switch (level) {
    case CatLevel::Work: return work;
    case CatLevel::Shareholder: return shareholder;
    case CatLevel::ShInWork: return shinwork;
    case CatLevel::ShChains: return shchains;
    case CatLevel::ShInTerritory: return shinterritory;
    case CatLevel::Phono: return phono;
    case CatLevel::Message: return message;
    case CatLevel::ShComplement: return shcomplement;
    }
    return work;
}

struct LevelSpec {
    CatLevel level;
    const char* name;
    int parent; // index in this table, -1 for the root
};
// A parent must stand before its children, because DeclareImportSchema creates the levels in this
// order and looks the parent up as it goes. For example shinterritory points to row 2, shinwork,
// which points to row 1, shareholder, which points to row 0, work.
constexpr LevelSpec Levels[CatLevelCount] = {
    {CatLevel::Work, "work", -1},
    {CatLevel::Shareholder, "shareholder", 0},
    {CatLevel::ShInWork, "shinwork", 1},
    {CatLevel::ShChains, "shchains", 2},
    {CatLevel::ShInTerritory, "shinterritory", 2},
    {CatLevel::Phono, "phono", 0},
    {CatLevel::Message, "message", 0},
    {CatLevel::ShComplement, "shcomplement", 0},
};

struct GlobalSpec {
    const char* name;
    impFieldType type;
};
// The position is the link to the value: row 9, gstr4, is stored in globals[9]. Moving a row moves
// its slot, and globals must not have more entries than this table.
constexpr GlobalSpec Globals[13] = {
    {"gstr1", iftString},  {"gstr2", iftString}, {"gstr3", iftString}, {"gint1", iftInteger}, {"gint2", iftInteger},
    {"gint3", iftInteger}, {"gflt1", iftFloat},  {"gflt2", iftFloat},  {"gflt3", iftFloat},   {"gstr4", iftString},
    {"gstr5", iftString},  {"gstr6", iftString}, {"gstr7", iftString},
};

// The zone fields of the filter that feed the field, in zone and field order.
template<typename F> void forEachZoneFieldOf(const TImporter& importer, const TInternalField& field, F&& f)
{
    // A field whose definition has been dropped feeds from nowhere. Without this test its null
    // pointer would match any zone field that has no definition either.
    if (!field.fFieldDef)
        return;
    // Definitions are compared by address, not by name, so a field that holds its own copy finds
    // no zone field here.
    for (TImpZone* zone : importer.Zones)
        for (TImpZoneField* zf : zone->fFields)
            if (zf->fFieldDef == field.fFieldDef)
                f(zone, zf);
}

} // namespace

TInternalField::TInternalField(const QString& AName, impFieldType AType, int ALink, const QString& AFinalFieldName, int)
    : fname(AName), ftype(AType), flink(ALink), fFinalFieldName(AFinalFieldName)
{}

// Gives an invalid QVariant for a scratch field and for a row outside 0 to rowCount() - 1, so
// callers need not check either beforehand.
QVariant TInternalField::value(const CatTable& table, int row) const
{
    if (!hasColumn() || row < 0 || row >= table.rowCount())
        return {};
    return table.at(row, flink);
}

// Swaps the pointer into the importer for a copy owned by the field, so that the definition can
// still be read once the importer is gone. The copy is complete before it replaces the previous
// one, so def may even be the copy held until now.
void TInternalField::keepDefinition(const TImpFieldDef& def)
{
    auto own = std::make_unique<TImpFieldDef>();
    own->Assign(&def);
    own->flevel = nullptr; // the importer's levels go with it
    m_ownDef = std::move(own);
    fFieldDef = m_ownDef.get();
}

// Drops a pointer that leads into the importer but leaves the field's own copy alone. Without a
// copy m_ownDef is null, so any definition still set is cleared.
void TInternalField::forgetDefinition()
{
    if (fFieldDef != m_ownDef.get())
        fFieldDef = nullptr;
}

// Takes ownership. The returned pointer stays valid while the list grows, since only the owning
// pointers move and not the fields, and it ends with Clear.
TInternalField* TInternalFieldList::Add(std::unique_ptr<TInternalField> field)
{
    m_items.push_back(std::move(field));
    return m_items.back().get();
}

// FallBackField points at one of the fields destroyed here, so it has to be reset with them.
void TInternalFieldList::Clear()
{
    m_items.clear();
    FallBackField = nullptr;
}

// The name must match exactly, including case. Gives null when no field has it.
TInternalField* TInternalFieldList::find(const QString& name) const
{
    for (const auto& f : m_items)
        if (f->fname == name)
            return f.get();
    return nullptr;
}

// These names repeat those in the work table of fieldsOf and must be changed together with them,
// because find compares the exact text.
const QStringList& WorkCodeFieldNames()
{
    static const QStringList names{"workcode1", "workcode2", "workcode3", "workcode4", "workcode5",
                                   "workcode6", "workcode7", "workcode8", "workcode9"};
    return names;
}

// Starts from nothing: tables, fields, flags and globals of an earlier run are discarded before
// the importer is filled. The importer receives the addresses of fields and of entries in globals,
// so this layout must stay in place, and its lists must not be cleared, for as long as those links
// are used.
void CatalogueLayout::DeclareImportSchema(TImporter& importer, CatalogueTables& tables)
{
    tables.clear();
    for (TInternalFieldList& l : lists)
        l.Clear();
    workhasoneprimarykey = shhasoneprimarykey = false;
    // Pointed into the work list that has just been cleared.
    scoreKeyField = nullptr;
    for (const LevelSpec& def : Levels)
        for (const FieldSpec& f : fieldsOf(def.level))
            list(def.level).Add(
                std::make_unique<TInternalField>(QString::fromLatin1(f.name), f.type, f.column,
                                                 f.database ? QString::fromLatin1(f.database) : QString()));
    for (const LevelSpec& def : Levels) {
        // def.parent is a row of Levels and not a CatLevel, so it goes through that row's level
        // before it indexes the created levels.
        TImpLevel* parent = def.parent < 0 ? nullptr : levels[size_t(Levels[def.parent].level)];
        TImpLevel* l = importer.AddLevel(parent, QString::fromLatin1(def.name));
        levels[size_t(def.level)] = l;
        // A field with a column passes itself as the link and a scratch field passes null. The
        // link loses its type here, so whoever reads it back must cast it to TInternalField and
        // nothing else.
        for (const auto& field : list(def.level))
            field->fFieldDef = importer.AddFieldDef(l, field->fname, field->ftype,
                                                    field->hasColumn() ? static_cast<void*>(field.get()) : nullptr, 0);
    }
    for (size_t g = 0; g < globals.size(); ++g) {
        // Cleared before linking, so that a global the filter does not fill reads as invalid and
        // not as the value of an earlier run.
        globals[g] = QVariant();
        importer.AddGlobalField(QString::fromLatin1(Globals[g].name), Globals[g].type, TImpGlobalLink(&globals[g]));
    }
}

// Gives false for null and for a level that this layout did not create, and then leaves out
// unchanged. Null is tested as well because entries of levels could match it before the schema is
// declared.
bool CatalogueLayout::levelOf(const TImpLevel* level, CatLevel& out) const
{
    for (int i = 0; i < CatLevelCount; ++i)
        if (levels[size_t(i)] == level && level) {
            out = CatLevel(i);
            return true;
        }
    return false;
}

// Takes the key settings of the works straight from the filter, whether or not a value has been
// read. If several zones feed one field, the last zone decides; a field without a zone keeps what
// it had.
void CatalogueLayout::CopyKeyTypesBeforeRead(const TImporter& importer)
{
    for (const auto& field : work())
        forEachZoneFieldOf(importer, *field, [&](TImpZone*, TImpZoneField* zf) {
            field->fKeyType = zf->KeyType;
            field->allowemptypkey = zf->AllowEmptyPKey;
        });
}

// Answers from the filter's settings alone: a primary or fallback key counts even if its zone
// field was never valid.
bool CatalogueLayout::WorksHaveKey(const TImporter& importer) const
{
    bool found = false;
    for (const auto& field : work())
        forEachZoneFieldOf(importer, *field, [&](TImpZone*, TImpZoneField* zf) {
            if (zf->KeyType == ktPrimary || zf->KeyType == ktFallback)
                found = true;
        });
    return found;
}

// Unlike CopyKeyTypesBeforeRead this needs the result of the reading, because only zone fields
// that were valid at least once count. Throws EImporterException when two different fields of the
// works, or of the holders, are fallback keys.
void CatalogueLayout::AnalyzeUsedFields(const TImporter& importer)
{
    workhasoneprimarykey = false;
    shhasoneprimarykey = false;
    scoreKeyField = nullptr;
    for (CatLevel level : {CatLevel::Work, CatLevel::Shareholder}) {
        TInternalFieldList& fields = list(level);
        for (const auto& field : fields) {
            const TImpFieldDef* importerDef = field->fFieldDef; // compared with every zone's
            bool used = false;
            forEachZoneFieldOf(importer, *field, [&](TImpZone* zone, TImpZoneField* zf) {
                // A key on a zone field that never held a valid value is ignored, so it cannot
                // compete for the fallback either.
                if (!zf->WasOnceValid)
                    return;
                used = true;
                field->fused = true;
                // With several valid zones the last one sets the key and code type, whereas the
                // primary key flags below stay set once any zone has raised them.
                field->fKeyType = zf->KeyType;
                field->fCodeType = zf->fCodeType;
                field->fKeepMe = true;
                field->fKeepFieldID = -1;
                // The same field may be the fallback in several zones; only a second, different
                // field is refused. With title and cotage both marked, title is met first and
                // kept, and cotage raises the error.
                if (zf->KeyType == ktFallback) {
                    if (!fields.FallBackField)
                        fields.FallBackField = field.get();
                    else if (fields.FallBackField != field.get()) {
                        if (level == CatLevel::Work)
                            throw EImporterException(ImportCatalogues::Err_OneWorksFallback);
                        throw EImporterException(ImportCatalogues::Err_OneHoldersFallback.format(
                            {fields.FallBackField->fname, field->fname}));
                    }
                } else if (zf->KeyType == ktPrimary) {
                    if (level == CatLevel::Work) {
                        workhasoneprimarykey = true;
                        // The first primary key whose zone also has a score field is kept. If
                        // workcode1 and workcode2 both qualify, it is workcode1, because fields
                        // are visited in declared order.
                        if (!scoreKeyField && zone->FindField(QStringLiteral("score")))
                            scoreKeyField = field.get();
                    } else {
                        shhasoneprimarykey = true;
                    }
                }
            });
            // Must wait until all zones have been visited: the lookup compares with the field's
            // current definition, so replacing it inside the callback would hide the remaining
            // zones.
            if (used)
                field->keepDefinition(*importerDef);
            else
                field->forgetDefinition();
        }
    }
    // Here it is enough to know whether a field was used. The definition is dropped in either
    // case, after the zones have been searched with it.
    for (CatLevel level : {CatLevel::ShInWork, CatLevel::ShInTerritory})
        for (const auto& field : list(level)) {
            forEachZoneFieldOf(importer, *field, [&](TImpZone*, TImpZoneField* zf) {
                if (zf->WasOnceValid)
                    field->fused = true;
            });
            field->forgetDefinition();
        }
    // Use is not recorded for these four levels; their pointers into the importer are only
    // cleared.
    for (CatLevel level : {CatLevel::ShChains, CatLevel::Phono, CatLevel::Message, CatLevel::ShComplement})
        for (const auto& field : list(level))
            field->forgetDefinition();
    // Without a fallback key of its own, a level falls back on the title,
    // respectively the name, filled or not.
    if (!work().FallBackField)
        work().FallBackField = work().find(QStringLiteral("title"));
    if (!shareholder().FallBackField)
        shareholder().FallBackField = shareholder().find(QStringLiteral("name"));
}

} // namespace vesk
