// The importer's model: look-ups by name, copies and resets of zones, the
// value services, and the caller's set-up calls.

#include "importer/zelImporter.h"

#include "importer/zelImporter_Text.h"
#include "platform/script/Script.h"
#include "platform/spreadsheet/WorkbookReader.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <unordered_set>

namespace vesk {

VESK_RESOURCESTRING(zelImporter, Msg_LevelExists, "Le niveau \"%s\" existe déjà");
VESK_RESOURCESTRING(zelImporter, Err_DuplicateFieldDefinition, "Champ %s dupliqué");
VESK_RESOURCESTRING(zelImporter, Err_DuplicateGlobalFieldDefinition, "Champ global %s dupliqué");
VESK_RESOURCESTRING(zelImporter, Msg_CompileError, "Erreur de compilation pour %s\r\n%s");
VESK_RESOURCESTRING(zelImporter, Msg_ZoneExcludedByField, "Zone %s : le champ %s exclut la zone");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(zelImporter, Err_XLSUnsupportedDocumentFormat, "Format de document XLS non pris en charge");
VESK_RESOURCESTRING(zelImporter, Msg_ImportingZone, "Import de la zone %s...");
VESK_RESOURCESTRING(zelImporter, Msg_ImportingZones, "Import des zones...");
VESK_RESOURCESTRING(zelImporter, Str_Onglet, "Onglet");

// ---------------------------------------------------------------- names

QString ReadableHeader(const QString& pattern)
{
    QString r = pattern;
    if (r.startsWith(u'/')) { // "/flags/pattern"
        // "/i/^Total" has its second slash at index 2, so "^Total" is left. Without a second slash
        // the text is kept whole.
        const qsizetype end = r.indexOf(u'/', 1);
        if (end > 0)
            r = r.mid(end + 1);
    }
    if (r.startsWith(u'^'))
        r.remove(0, 1);
    // An escaped dollar at the end is a literal character and must stay.
    if (r.endsWith(u'$') && !r.endsWith(QStringLiteral("\\$")))
        r.chop(1);
    QString out;
    int depth = 0;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QChar c = r[i];
        const QChar next = i + 1 < r.size() ? r[i + 1] : QChar();
        if (c == u'\\' && i + 1 < r.size()) {
            // The escaped character is consumed here, so "\(" or "\." gives the bare character and
            // is not taken for a group or a wildcard.
            ++i;
            if (next == u's')
                out += u' ';
            else if (next == u'd')
                out += u'0';
            else if (next.isLetter())
                out += u'?';
            else
                out += next;
        } else if (c == u'(') {
            ++depth;
            // The "?:" of a non-capturing group is skipped together with the bracket.
            if (next == u'?' && i + 2 < r.size() && r[i + 2] == u':')
                i += 2;
        } else if (c == u')') {
            // Kept at 0 or above, so a stray closing bracket cannot upset the count.
            depth = qMax(0, depth - 1);
        } else if (c == u'|') {
            // the first choice only: skip to the end of the group
            int inner = 0;
            // Nested groups are counted so that the right bracket ends the skip: in "(a|b(c|d)e)f"
            // the bracket after d only lowers inner to 0, the one after e stops the loop, and the
            // result is "af". Outside a group the skip runs to the end of the text.
            for (++i; i < r.size(); ++i) {
                if (r[i] == u'\\') {
                    ++i;
                } else if (r[i] == u'(') {
                    ++inner;
                } else if (r[i] == u')') {
                    if (inner-- == 0)
                        break;
                }
            }
            // The loop above has consumed the closing bracket, so the branch for ")" will not see
            // it and the depth is lowered here.
            if (depth > 0)
                --depth;
        } else if (c == u'[') {
            // a class: its first character
            qsizetype end = i + 1;
            while (end < r.size() && r[end] != u']')
                ++end;
            const QString inside = r.mid(i + 1, end - i - 1);
            // "[A-Z]" gives "A". A negated class has no character that could stand for it and
            // gives "?".
            out += inside.isEmpty() || inside.startsWith(u'^') ? QStringLiteral("?") : inside.left(1);
            i = end;
        } else if (c == u'.') {
            if (next == u'*' || next == u'+') {
                out += QStringLiteral("…");
                ++i;
            } else {
                out += u'?';
            }
        } else if (c == u'?' || c == u'*' || c == u'+') {
            // quantifiers: the part stays
        } else if (c == u'{') {
            // A repeat count is dropped whole, so "\d{4}" shows a single 0.
            while (i < r.size() && r[i] != u'}')
                ++i;
        } else {
            out += c;
        }
    }
    // Trims the ends and folds runs of white space into one space.
    return out.simplified();
}

// Changes only a to z, so accented letters stay as they are and the result does not depend on a
// locale.
QString AsciiUpper(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

// The counterpart for A to Z. Field and global field names are stored in this form, so it has to
// stay in step with the look-ups that use it.
QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

// Gives the same answer as comparing two AsciiUpper results, but without building copies. "Nom"
// equals "NOM", while "é" and "É" differ.
bool SameNameAscii(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

TImpScript::TImpScript() = default;
TImpScript::~TImpScript() = default;

// ---------------------------------------------------------------- levels and definitions

void TImpLevel::ResetRunTimeData(impResetEvent)
{
    AtLeastOneZoneOk = false;
}

// The comparison is exact, so names that differ only in case are two levels.
TImpLevel* TImpLevelList::FindLevel(const QString& LevelName) const
{
    for (TImpLevel* l : *this)
        if (l->fname == LevelName)
            return l;
    return nullptr;
}

// A null source changes nothing. The level and the field link are copied as pointers, so both
// definitions refer to the same objects.
void TImpFieldDef::Assign(const TImpFieldDef* Source)
{
    if (!Source)
        return;
    fname = Source->fname;
    ftype = Source->ftype;
    flevel = Source->flevel;
    fFieldLink = Source->fFieldLink;
    fMaxLength = Source->fMaxLength;
}

TImpFieldDef* TImpFieldDefList::findByName(const QString& AName) const
{
    // Only the searched name is lowered, because addFieldDef has already stored the definitions'
    // names in lower case.
    const QString n = AsciiLower(AName);
    for (TImpFieldDef* d : *this)
        if (d->fname == n)
            return d;
    return nullptr;
}

// ---------------------------------------------------------------- global fields

QVariant TImpGlobalField::GetValue() const
{
    // The field holds no value of its own: each read goes through the pointer to the caller's
    // variable, which must therefore outlive the field. With no variable bound the result is an
    // invalid QVariant.
    if (auto p = std::get_if<QVariant*>(&fValuePtr))
        return **p;
    if (auto s = std::get_if<QString*>(&fValuePtr))
        return **s;
    if (auto i = std::get_if<std::int32_t*>(&fValuePtr))
        return **i;
    if (auto d = std::get_if<double*>(&fValuePtr))
        return **d;
    if (auto b = std::get_if<bool*>(&fValuePtr))
        return **b;
    return {};
}

// Converts the value to the type of the bound variable. An invalid value empties a string, and a
// number or boolean that cannot be converted becomes 0 or false through QVariant's own rules. A
// Currency is unwrapped first and gives its own double.
void TImpGlobalField::SetValue(const QVariant& v)
{
    if (auto p = std::get_if<QVariant*>(&fValuePtr)) {
        **p = v;
    } else if (auto s = std::get_if<QString*>(&fValuePtr)) {
        **s = v.isValid() ? TImporter::ValueToText(v) : QString();
    } else if (auto i = std::get_if<std::int32_t*>(&fValuePtr)) {
        **i = v.toInt();
    } else if (auto d = std::get_if<double*>(&fValuePtr)) {
        **d = v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
    } else if (auto b = std::get_if<bool*>(&fValuePtr)) {
        **b = v.toBool();
    }
}

void TImpGlobalField::SetEmpty()
{
    // A bound QVariant gets the empty value of the declared type, so it still carries a type
    // afterwards: a float becomes a zero Currency, and only iftNull leaves it invalid.
    if (auto p = std::get_if<QVariant*>(&fValuePtr)) {
        switch (ftype) {
        case iftString: **p = QString(); break;
        case iftInteger:
        case iftDate: **p = QVariant(std::int32_t(0)); break;
        case iftFloat: **p = QVariant::fromValue(Currency()); break;
        case iftBoolean: **p = false; break;
        case iftNull: **p = QVariant(); break;
        }
    } else if (auto s = std::get_if<QString*>(&fValuePtr)) {
        (*s)->clear();
    } else if (auto i = std::get_if<std::int32_t*>(&fValuePtr)) {
        **i = 0;
    } else if (auto d = std::get_if<double*>(&fValuePtr)) {
        **d = 0.0;
    } else if (auto b = std::get_if<bool*>(&fValuePtr)) {
        **b = false;
    }
}

TImpGlobalField* TImpGlobalFieldList::findByName(const QString& AName) const
{
    // Both sides are lowered here, so the result does not depend on how the stored name was
    // written.
    const QString n = AsciiLower(AName);
    for (TImpGlobalField* g : *this)
        if (AsciiLower(g->fname) == n)
            return g;
    return nullptr;
}

TImpOption* TImpOptionList::findByName(const QString& AName) const
{
    const QString n = AsciiLower(AName);
    for (TImpOption* o : *this)
        if (AsciiLower(o->fname) == n)
            return o;
    return nullptr;
}

// ---------------------------------------------------------------- lookups

void TImpLookupTable::Clear()
{
    // Keys and values share their positions, and the index maps a folded name to that position.
    // All three are emptied together, or IndexOf would return positions beyond the end.
    m_keys.clear();
    m_values.clear();
    m_index.clear();
}

// Uses Unicode case folding, so "É" finds "é", unlike the ASCII comparison used for zones and
// columns. A missing name gives -1.
int TImpLookupTable::IndexOf(const QString& Name) const
{
    return m_index.value(Name.toCaseFolded(), -1);
}

QVariant TImpLookupTable::GetValue(const QString& AName) const
{
    const int i = IndexOf(AName);
    // A missing name and a stored invalid value look the same here; IndexOf tells them apart.
    return i < 0 ? QVariant() : m_values[std::size_t(i)];
}

void TImpLookupTable::SetValue(const QString& AName, const QVariant& AValue)
{
    // A known name has its value replaced in place, keeping its position and the spelling it was
    // first given.
    const int i = IndexOf(AName);
    if (i >= 0) {
        m_values[std::size_t(i)] = AValue;
        return;
    }
    // The size is taken before the key is added, so it is the position the key is about to get: 0
    // for the first one.
    m_index.insert(AName.toCaseFolded(), int(m_keys.size()));
    m_keys.push_back(AName);
    m_values.push_back(AValue);
}

// Table names are compared exactly, whereas the keys inside a table ignore case.
TImpLookupTable* TImpLookupTablesList::FindByName(const QString& AName) const
{
    for (TImpLookupTable* t : *this)
        if (t->FName == AName)
            return t;
    return nullptr;
}

TImpSubZone* TImpSubZoneList::FindsubZoneByName(const QString& AName) const
{
    for (TImpSubZone* z : *this)
        if (SameNameAscii(z->fname, AName))
            return z;
    return nullptr;
}

// Gives the position of the first column with that name, ignoring ASCII case, or -1; a repeated
// column name is reachable only by its first position.
int TImpTable::ColumnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (SameNameAscii(columns[i], name))
            return i;
    return -1;
}

TImpTable* TImpTableList::FindTableByName(const QString& AName) const
{
    for (TImpTable* t : *this)
        if (SameNameAscii(t->fname, AName))
            return t;
    return nullptr;
}

TImpZone* TImpZoneList::FindZoneByName(const QString& AName) const
{
    for (TImpZone* z : *this)
        if (SameNameAscii(z->fname, AName))
            return z;
    return nullptr;
}

// ---------------------------------------------------------------- zones and their fields

QString TImpZoneField::Name() const
{
    // A field without a definition has an empty name.
    return fFieldDef ? fFieldDef->fname : QString();
}

// Puts the field back to its state before a run: no values, not postable, and its start taken from
// the configured one.
void TImpZoneField::ResetRunTimeData(impResetEvent)
{
    // Matches a relative cell such as "B+2": letters or digits, a plus sign, then digits, with
    // nothing around them.
    static const QRegularExpression relCell(QStringLiteral("^[A-Za-z0-9]+\\+\\d+$"));
    // A field without a header pattern has nothing to search for and counts as found from the
    // beginning, which CheckValidity relies on.
    ghfound = fghregex.isEmpty();
    IsPostable = false;
    fWasDisabled = false;
    fStart = fOriginalStart;
    // A relative reference gets its marker back here, dropping any position set since.
    if (relCell.match(fIsActiveCol).hasMatch())
        fIsActiveStart = posRelCell;
    Value = QVariant();
    OldValue = QVariant();
}

// Fields without a definition are passed over, and the first match wins when a name occurs twice.
TImpZoneField* TImpZone::FindField(const QString& AName) const
{
    for (TImpZoneField* f : fFields)
        if (f->fFieldDef && SameNameAscii(f->fFieldDef->fname, AName))
            return f;
    return nullptr;
}

// Makes this zone a copy of another zone's configuration. Fields, helpers and new-record
// conditions are created anew and belong to this zone, while the level, the parent and the field
// definitions are the source's own objects. Fields come first because helpers and conditions refer
// to them.
void TImpZone::CopyFrom(const TImpZone* ASource, bool WithHelpers)
{
    fname = QStringLiteral("*clone of ") + ASource->fname + u'*';
    fIsClone = true;
    fLevel = ASource->fLevel;
    fStart = ASource->fStart;
    fCol = ASource->fCol;
    fghregex = ASource->fghregex;
    fNewrecOperator = ASource->fNewrecOperator;
    fZoneType = ASource->fZoneType;
    fParent = ASource->fParent;
    OnOpenProg = ASource->OnOpenProg;
    OnPostProg = ASource->OnPostProg;
    fIsActiveCol = ASource->fIsActiveCol;
    fIsActiveRegex = ASource->fIsActiveRegex;
    fIsActiveStart = ASource->fIsActiveStart;
    fIsActiveLength = ASource->fIsActiveLength;
    fIsActiveRowDelta = ASource->fIsActiveRowDelta;
    fSubZone = ASource->fSubZone;
    fHasStorableFields = ASource->fHasStorableFields;
    fZoneGroupIdentifier = ASource->fZoneGroupIdentifier;
    // The active group belongs to a run, not to the configuration, so it starts empty instead of
    // being copied.
    fActiveZoneGroupIdentifier.clear();

    // Drops the fields of an earlier copy, so copying twice does not double them.
    fFields.Clear();
    for (const TImpZoneField* s : ASource->fFields) {
        auto f = std::make_unique<TImpZoneField>();
        f->fFieldDef = s->fFieldDef;
        f->fZone = this;
        // Only the configured start is copied; fStart receives it in ResetRunTimeData.
        f->fOriginalStart = s->fOriginalStart;
        f->fLength = s->fLength;
        f->fCol = s->fCol;
        f->fghregex = s->fghregex;
        f->fCheckType = s->fCheckType;
        f->fCheckRegex = s->fCheckRegex;
        f->fSaveRegex = s->fSaveRegex;
        f->fOnFail = s->fOnFail;
        f->fOnFailMessage = s->fOnFailMessage;
        f->fIsActiveCol = s->fIsActiveCol;
        f->fIsActiveRowDelta = s->fIsActiveRowDelta;
        f->fIsActiveRegex = s->fIsActiveRegex;
        f->fIsActiveStart = s->fIsActiveStart;
        f->fIsActiveLength = s->fIsActiveLength;
        f->fSubZone = s->fSubZone;
        f->fIsSticky = s->fIsSticky;
        f->fExcludeZone = s->fExcludeZone;
        f->forcedvalue = s->forcedvalue;
        f->defaultvalue = s->defaultvalue;
        f->ReadAsString = s->ReadAsString;
        f->Optional = s->Optional;
        f->keepcrlf = s->keepcrlf;
        f->FillBeforeHeadersFound = s->FillBeforeHeadersFound;
        f->KeyType = s->KeyType;
        f->AllowEmptyPKey = s->AllowEmptyPKey;
        f->fCodeType = s->fCodeType;
        fFields.Add(std::move(f));
    }
    if (WithHelpers) {
        // A separate pass after all fields exist, since a helper's second field may come later in
        // the list than its own. The same index works on both sides because the fields were added
        // in the source's order.
        for (int i = 0; i < ASource->fFields.Count(); ++i) {
            TImpZoneField* target = fFields[i];
            for (const TImpHelper* h : ASource->fFields[i]->fHelpers) {
                auto c = std::make_unique<TImpHelper>(*h);
                // The copied helper still points at the source's fields, so both links are moved
                // to this zone's fields, the second one by name.
                c->fParentZoneField = target;
                if (h->fSecondZoneField)
                    c->fSecondZoneField = FindField(h->fSecondZoneField->Name());
                target->fHelpers.Add(std::move(c));
            }
        }
    }
    // Any old conditions go first; the condition's field is then looked up by name among the new
    // fields and stays null where the source had none.
    fNewrecConditions.clear();
    for (const auto& s : ASource->fNewrecConditions) {
        auto c = std::make_unique<TImpNewrecCondition>();
        c->fType = s->fType;
        c->fregex = s->fregex;
        c->NthLineModulo = s->NthLineModulo;
        c->fField = s->fField ? FindField(s->fField->Name()) : nullptr;
        fNewrecConditions.push_back(std::move(c));
    }
}

// Prepares the zone and its fields for a new run. Only this clears ZoneIsExcluded here, so an
// exclusion set by CheckValidity lasts until then.
void TImpZone::ResetRunTimeData(impResetEvent ire)
{
    ghfound = false;
    isvalid = false;
    isopen = false;
    IgnoreCurrentRec = false;
    ZoneIsActive = true;
    ZoneIsExcluded = false;
    fActiveZoneGroupIdentifier.clear();
    for (TImpZoneField* f : fFields)
        f->ResetRunTimeData(ire);
    // Only the rows of a table zone are dropped; the table object itself stays.
    if (fZoneType == ztTable && fImpTable)
        fImpTable->rows.clear();
}

void TImpZone::CloseRecord(bool Discard)
{
    isopen = false;
    // A discarded record leaves Value, OldValue and LastNonEmptyValue as they were.
    if (Discard)
        return;
    for (TImpZoneField* f : fFields) {
        const bool isText = f->fFieldDef && f->fFieldDef->ftype == iftString;
        // Only text fields are asked for their text, since an empty string is a valid QVariant and
        // would otherwise count as a value below.
        const QString* text = isText ? HeldText(f->Value) : nullptr;
        const bool emptyText = text && text->isEmpty();
        // After "A" and then an empty text, LastNonEmptyValue is still "A" while OldValue is the
        // empty text.
        if (f->Value.isValid() && !emptyText)
            f->LastNonEmptyValue = f->Value;
        // The swap moves the current value into OldValue without a copy; the value before it ends
        // up in Value and is cleared at once.
        f->OldValue.swap(f->Value);
        f->Value.clear();
    }
}

// Decides whether the zone can be used in its present state, and stores the answer in isvalid as
// well as returning it. Whole-zone conditions come first, then excluding and required fields, and
// last the test that at least one field has a place.
bool TImpZone::CheckValidity()
{
    // A zone on the "none" level is valid before anything else is looked at, even when the tab or
    // file is being aborted.
    if (fLevel && fLevel->IsNone) {
        isvalid = true;
        return isvalid;
    }
    const bool aborted = fImporter && (fImporter->m_run.AbortTab || fImporter->m_run.AbortFile);
    // Rows count from 1, so a smaller start means the zone has no place yet. A zone with a header
    // pattern must also have had it found.
    if (ZoneIsExcluded || aborted || fStart < 1 || (!fghregex.isEmpty() && !ghfound)) {
        isvalid = false;
        return isvalid;
    }
    bool incomplete = false;
    bool somePlaced = false;
    for (TImpZoneField* f : fFields) {
        // Finding this field's header rules the whole zone out. The flag makes later calls return
        // at the test above, so the message is logged once per run.
        if (f->fExcludeZone && f->fStart >= 1 && f->ghfound) {
            ZoneIsExcluded = true;
            isvalid = false;
            if (fImporter)
                fImporter->Log(Msg_ZoneExcludedByField.format({fname, f->Name()}), false, 0);
            return isvalid;
        }
        // A required field is missing when its start is negative, or when it has a start but its
        // header was not found. A start of exactly 0 passes.
        if (!f->Optional && (f->fStart < 0 || (f->fStart >= 1 && !f->ghfound))) {
            incomplete = true;
            break;
        }
    }
    for (TImpZoneField* f : fFields)
        if (f->fStart != 0)
            somePlaced = true;
    // A zone without fields, or with every start at 0, reads nothing and is not valid.
    isvalid = !incomplete && somePlaced;
    return isvalid;
}

// ---------------------------------------------------------------- the importer

TImporter::TImporter()
{
    AddGlobalField(QStringLiteral("currentlinenumber"), iftInteger, &currligne);
    // The global field points at this variable and binding wrote 0 into it, so the order of these
    // two lines matters.
    currligne = -1; // binding emptied it
    // Also takes the name: a later AddLevel with "none" throws.
    m_none = AddLevel(nullptr, QStringLiteral("none"));
}

TImporter::~TImporter() = default;

// Debug messages need LogDetail; the others go out whenever a handler is set.
void TImporter::Log(const QString& AMessage, bool IsDebug, int AIndent)
{
    if (OnLog && (LogDetail || !IsDebug))
        OnLog(this, AMessage, IsDebug, AIndent);
}

// The list owns the new level and the returned pointer only refers to it. The exact name "none"
// marks a level whose zones CheckValidity accepts at once.
TImpLevel* TImporter::AddLevel(TImpLevel* AParent, const QString& AName)
{
    if (Levels.FindLevel(AName))
        throw EImporterException(Msg_LevelExists.format({AName}));
    auto l = std::make_unique<TImpLevel>();
    l->fname = AName;
    l->fParent = AParent;
    l->IsNone = AName == u"none";
    TImpLevel* r = l.get();
    Levels.Add(std::move(l));
    return r;
}

// Shared by both AddFieldDef forms. The name is lowered before the duplicate test, so "Nom" and
// "NOM" collide, and findByName can rely on the stored case.
TImpFieldDef* TImporter::addFieldDef(TImpLevel* ALevel, const QString& AName, impFieldType AType, void* ALink,
                                     const QString& AFieldName, int AMaxLength)
{
    const QString name = AsciiLower(AName);
    if (FieldDefs.findByName(name))
        throw EImporterException(Err_DuplicateFieldDefinition.format({name}));
    auto d = std::make_unique<TImpFieldDef>();
    d->fname = name;
    d->ftype = AType;
    d->flevel = ALevel;
    d->fFieldLink = ALink;
    d->fFieldName = AFieldName;
    d->fMaxLength = AMaxLength;
    TImpFieldDef* r = d.get();
    FieldDefs.Add(std::move(d));
    return r;
}

TImpFieldDef* TImporter::AddFieldDef(TImpLevel* ALevel, const QString& AName, impFieldType AType, void* ALink,
                                     int AMaxLength)
{
    // This form binds the field to a link and leaves the field name empty; the other form does the
    // reverse.
    return addFieldDef(ALevel, AName, AType, ALink, QString(), AMaxLength);
}

TImpFieldDef* TImporter::AddFieldDef(TImpLevel* ALevel, const QString& AName, impFieldType AType,
                                     const QString& AFieldName, int AMaxLength)
{
    return addFieldDef(ALevel, AName, AType, nullptr, AFieldName, AMaxLength);
}

// Binds a name to a variable of the caller. A QVariant may stand for any type, a plain variable
// only for the type it matches.
TImpGlobalField* TImporter::AddGlobalField(const QString& AName, impFieldType AType, TImpGlobalLink ALink)
{
    const QString name = AsciiLower(AName);
    if (GlobalFields.findByName(name))
        throw EImporterException(Err_DuplicateGlobalFieldDefinition.format({name}));
    const bool isVariant = std::holds_alternative<QVariant*>(ALink);
    if (!isVariant) {
        // A plain variable must be the native form of its type.
        bool fits = false;
        // Dates are held as doubles, like floats, so both need a double variable; iftNull accepts
        // any kind.
        switch (AType) {
        case iftString: fits = std::holds_alternative<QString*>(ALink); break;
        case iftInteger: fits = std::holds_alternative<std::int32_t*>(ALink); break;
        case iftFloat:
        case iftDate: fits = std::holds_alternative<double*>(ALink); break;
        case iftBoolean: fits = std::holds_alternative<bool*>(ALink); break;
        case iftNull: fits = true; break;
        }
        if (!fits)
            throw EImporterException(QStringLiteral("Champ global %1 : variable d'un autre type").arg(name));
    }
    auto g = std::make_unique<TImpGlobalField>();
    g->fname = name;
    g->ftype = AType;
    g->fValuePtr = ALink;
    g->IsVariant = isVariant;
    // Writes the empty value into the caller's variable at once, so a starting value must be set
    // after this call.
    g->SetEmpty();
    TImpGlobalField* r = g.get();
    GlobalFields.Add(std::move(g));
    return r;
}

// Compiles a text against the importer's functions, the field variables and whatever OnAddCode
// adds, then works out which fields the text names and whether it may change them. A compile error
// throws with the description and the engine's message.
TImpScriptPtr TImporter::CompileScript(const QString& ADescription, const QString& ASource)
{
    auto s = std::make_shared<TImpScript>();
    s->description = ADescription;
    script::Environment env;
    RegisterScriptFunctions(env);
    // Only names that are identifiers can be variables: the dotted names of
    // table-zone fields and hyphenated caller names ("lastname-bis") are
    // reached through the Get and Put functions instead. "value" is the
    // script's own variable.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    for (TImpFieldDef* d : FieldDefs) {
        if (!identifier.match(d->fname).hasMatch() || d->fname == u"value")
            continue;
        script::Type t;
        switch (d->ftype) {
        case iftString: t = script::Type::String; break;
        case iftInteger: t = script::Type::Integer; break;
        case iftFloat:
        case iftDate: t = script::Type::Double; break;
        // Other types, booleans among them, get no variable.
        default: continue;
        }
        try {
            // The index is kept beside the definition, since the machine's variables are reached
            // by it.
            s->fieldVariables.emplace_back(d, env.addVariable(d->fname, t));
        } catch (const script::ScriptException&) {
            // a name the engine reserves for itself: not a variable
        }
    }
    s->valueVariable = env.addVariable(QStringLiteral("value"), script::Type::Variant);
    // The caller's additions must come before compile, or the text could not use them.
    if (OnAddCode)
        OnAddCode(this, env);
    const script::CompileResult r = script::Program::compile(env, ASource);
    if (!r.ok())
        throw EImporterException(Msg_CompileError.format({ADescription, r.messageText()}));
    s->program = r.program;
    s->machine = std::make_unique<script::Machine>(r.program);
    // The identifiers of the text, in lower case: a field variable whose
    // name is not among them is not used by the script.
    QSet<QString> words;
    // A plain scan that does not skip string literals or comments, so a name inside them counts as
    // used too. That errs on the careful side. "x2 := Nom + 1" gives "x2" and "nom".
    for (qsizetype i = 0; i < ASource.size();) {
        const auto start = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
        if (!start(ASource[i])) {
            ++i;
            continue;
        }
        qsizetype e = i + 1;
        while (e < ASource.size() && (start(ASource[e]) || (ASource[e] >= u'0' && ASource[e] <= u'9')))
            ++e;
        words.insert(AsciiLower(ASource.mid(i, e - i)));
        i = e;
    }
    // named, shadow and asIs run parallel to fieldVariables, one entry each in the same order.
    // shadow starts with the values of the newly made machine.
    for (const auto& [def, index] : s->fieldVariables) {
        s->named.push_back(words.contains(def->fname));
        s->shadow.push_back(s->machine->variable(index));
    }
    s->asIs.assign(s->fieldVariables.size(), 0);
    // The importer's functions that leave every field value and the current
    // zone as they are; any other host function (a caller's too) may not.
    static const QSet<QString> readOnly = {
        QStringLiteral("getstring"),      QStringLiteral("getinteger"),    QStringLiteral("getfloat"),
        QStringLiteral("getdate"),        QStringLiteral("getboolean"),    QStringLiteral("getlastserial"),
        QStringLiteral("eval"),           QStringLiteral("deval"),         QStringLiteral("power"),
        QStringLiteral("isnull"),         QStringLiteral("testregex"),     QStringLiteral("replaceregex"),
        QStringLiteral("debug"),          QStringLiteral("log"),           QStringLiteral("lookup_count"),
        QStringLiteral("lookup_clear"),   QStringLiteral("lookup_haskey"), QStringLiteral("lookup_get"),
        QStringLiteral("lookup_getkey"),  QStringLiteral("lookup_set"),    QStringLiteral("lookup_dump"),
        QStringLiteral("abortwholefile"), QStringLiteral("fatal"),
    };
    // Names are lowered before the look-up, so the entries of the list above must be in lower
    // case. A text that names only listed functions leaves this false; naming one other host
    // function, a caller's included, makes it true. A new function that writes fields must stay
    // off that list.
    s->mayWriteFields = false;
    for (const script::HostFunction& h : env.functions()) {
        const QString name = AsciiLower(h.signature.name);
        if (!readOnly.contains(name) && words.contains(name))
            s->mayWriteFields = true;
    }
    return s;
}

// Looks for a field by name in the zones of a level, then up the parents of the last such zone.
// The name is compared exactly and so has to be in lower case, as addFieldDef stores it.
TImpZoneField* TImporter::FindLevelField(const TImpLevel* ALevel, const QString& AName) const
{
    TImpZone* last = nullptr;
    for (TImpZone* z : Zones) {
        if (z->fLevel != ALevel)
            continue;
        // Ends up as the last zone of the level in list order, whose parents are searched once no
        // zone of the level has the field.
        last = z;
        for (TImpZoneField* f : z->fFields)
            if (f->fFieldDef && f->fFieldDef->fname == AName)
                return f;
    }
    if (!last)
        return nullptr;
    // A zone may name itself (or a loop of zones) as parent: stop at the
    // first zone seen twice.
    std::unordered_set<const TImpZone*> seen{last};
    // insert() reports false for a zone already seen. With A under B and B under A, starting from
    // A, B is searched and the walk ends on reaching A again.
    for (TImpZone* p = last->fParent; p && seen.insert(p).second; p = p->fParent)
        for (TImpZoneField* f : p->fFields)
            if (f->fFieldDef && f->fFieldDef->fname == AName)
                return f;
    return nullptr;
}

} // namespace vesk
