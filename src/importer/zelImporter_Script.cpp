// What filter scripts may call: fields, global fields, options and levels
// by name, lookups, regular expressions, and the ways to drop a record, a
// zone, a file or the whole import.

#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"

#include "platform/core/DelphiDate.h"
#include "platform/script/Script.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include <cmath>
#include <unordered_set>

namespace vesk {

// Connects the functions a filter script can call to the importer's own state.
// RegisterScriptFunctions pairs a script declaration with a lambda, which takes the arguments by
// position and does the work itself or hands it to one of the Script... methods above it. Those
// methods lower-case the name and route it by its first character: '%' is a global field, '+' an
// option, '#' a level, and a plain name is a field of m_run.CurrentZone. Plain names therefore
// depend on which zone is current, and reload changes that. An unknown global field or option
// throws EImporterException, while an unknown lookup table is only logged. The abort functions
// record their decision in flags and then return to the script normally.
VESK_RESOURCESTRING(zelImporter, Err_UnknownGlobalField, "Champ global inconnu : %s");
VESK_RESOURCESTRING(zelImporter, Err_InvalidGlobalFieldType,
                    "Type de champ incorrect pour %s. Attendu : %s, Effectif : %s");
VESK_RESOURCESTRING(zelImporter, Err_UnknownOption, "Option inconnue : %s");
VESK_RESOURCESTRING(zelImporter, Err_InvalidOptionType, "Type inconnu pour l'option %s. Attendu : %s, effectif : %s");

using script::NativeCall;
using script::Value;

namespace {

// Supplies the type names that the mismatch messages show. A value outside the enumeration leaves
// the switch and gives an empty name.
QString typeName(impFieldType t)
{
    switch (t) {
    case iftString: return QStringLiteral("String");
    case iftInteger: return QStringLiteral("Integer");
    case iftFloat: return QStringLiteral("Float");
    case iftBoolean: return QStringLiteral("Boolean");
    case iftDate: return QStringLiteral("Date");
    case iftNull: return QStringLiteral("Null");
    }
    return {};
}

// Because this does not return, callers can use a pointer right after the test that calls it, with
// no else branch.
[[noreturn]] void fail(const QString& m)
{
    throw EImporterException(m);
}

// Builds the date in UTC, so that no local offset or daylight-saving change enters the day count.
QVariant dateFromDays(double days)
{
    return DelphiToDateTime(days, Qt::UTC);
}

double daysOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return DateTimeToDelphi(v.toDateTime());
    return v.toDouble();
}

// The value a suffix chooses.
const QVariant& bySuffix(const TImpZoneField* f, const QString& suffix, bool lastNonEmpty)
{
    // The comparison is with lower-case words, so the caller must have lower-cased the name. An
    // unknown or empty suffix falls through to the current Value. The result is a reference into
    // the field and follows later changes to it.
    if (suffix == u"old")
        return f->OldValue;
    if (suffix == u"lastline")
        return f->LastLineValue;
    // Honoured for string reads only. In a typed read or a null test the same suffix gives the
    // current Value.
    if (lastNonEmpty && suffix == u"lastnonempty")
        return f->LastNonEmptyValue;
    return f->Value;
}

QVariant typedOf(const QVariant& v, impFieldType t)
{
    // Null stays null here. The lambdas then turn it into 0, 0.0 or false through the QVariant
    // conversions.
    if (!v.isValid())
        return {};
    switch (t) {
    case iftString: return TImporter::ValueToText(v);
    case iftInteger: return v.toInt();
    case iftFloat: return NumberOf(v);
    case iftBoolean: return v.toBool();
    case iftDate: return daysOf(v);
    case iftNull: return {};
    }
    return {};
}

} // namespace

// Chooses the script kind from the type really stored in the variant, not from the declared type
// of a field. Types with no case of their own are passed as text.
Value TImporter::ToScriptValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return Value::null();
    case QMetaType::Int:
    case QMetaType::LongLong: return Value(v.toLongLong());
    case QMetaType::Double: return Value(v.toDouble());
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::QDateTime: return Value::date(DateTimeToDelphi(v.toDateTime()));
    // Currency is compared at run time because the id of a custom metatype is not a constant that
    // could label a case. It reaches the script as a double.
    default:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return Value(v.value<Currency>().toDouble());
        return Value(ValueToText(v));
    }
}

// The way back from script values, used when a script stores into a lookup table. Null and Empty
// both become an invalid QVariant, a date becomes a QDateTime, and kinds not listed are kept as
// their display text.
QVariant TImporter::FromScriptValue(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Empty: return {};
    case Value::Kind::Integer: return qint64(v.rawInt());
    case Value::Kind::Double: return v.rawDouble();
    case Value::Kind::Boolean: return v.rawBool();
    case Value::Kind::Date: return dateFromDays(v.rawDouble());
    default: return v.toDisplay();
    }
}

// Finds a global field for a name already stripped of its '%'. The type must match exactly, with
// no widening: GetFloat on an Integer global throws. The result is not null, so callers use it
// directly.
TImpGlobalField* TImporter::scriptGlobal(const QString& name, impFieldType type)
{
    TImpGlobalField* g = GlobalFields.findByName(name);
    if (!g)
        fail(Err_UnknownGlobalField.format({name}));
    if (g->ftype != type)
        fail(Err_InvalidGlobalFieldType.format({name, typeName(type), typeName(g->ftype)}));
    return g;
}

// Same contract as scriptGlobal, for a name stripped of its '+': an unknown option or a different
// type throws, and the pointer returned is not null.
TImpOption* TImporter::scriptOption(const QString& name, impFieldType type)
{
    TImpOption* o = Options.findByName(name);
    if (!o)
        fail(Err_UnknownOption.format({name}));
    if (o->ftype != type)
        fail(Err_InvalidOptionType.format({name, typeName(type), typeName(o->ftype)}));
    return o;
}

// Reads a value as text. For a level name such as "#a.b.old", the first split gives level "a" and
// rest "b.old", and the second gives field "b" and suffix "old". An unknown level throws, but an
// unknown field gives an empty string.
QString TImporter::ScriptGetString(const QString& AName)
{
    const QString name = AsciiLower(AName);
    if (name.isEmpty())
        return {};
    if (name.startsWith(u'%'))
        return ValueToText(scriptGlobal(name.mid(1), iftString)->GetValue());
    if (name.startsWith(u'+')) {
        const TImpOption* o = scriptOption(name.mid(1), iftString);
        return o->value.isValid() ? ValueToText(o->value) : QString();
    }
    TImpZoneField* f = nullptr;
    QString field, suffix;
    if (name.startsWith(u'#')) {
        QString level, rest;
        SplitAtFirstDot(name.mid(1), level, rest);
        TImpLevel* l = Levels.FindLevel(level);
        if (!l)
            fail(QStringLiteral("codeGetString: unknown level \"#%1\" (wanted \"%2\")").arg(level, name));
        SplitAtFirstDot(rest, field, suffix);
        f = FindLevelField(l, field);
    } else {
        SplitAtFirstDot(name, field, suffix);
        f = FindZoneField(m_run.CurrentZone, field);
    }
    if (!f)
        return {};
    // ReadAsString comes before both the type test and the suffix, so such a field gives its
    // current Value as text whatever its type, even when the script asked for ".old".
    if (f->ReadAsString)
        return ValueToText(f->Value);
    const impFieldType t = f->fFieldDef->ftype;
    // Integer fields can be read as text too. Other types give an empty string here and do not
    // raise an error.
    if (t == iftString || t == iftInteger)
        return ValueToText(bySuffix(f, suffix, true));
    return {};
}

// Shared by GetInteger, GetFloat, GetDate and GetBoolean. A wrong type throws for a global field
// or an option, but gives null for a zone field, so the script then sees 0 or false.
QVariant TImporter::ScriptGetTyped(const QString& AName, impFieldType type)
{
    const QString name = AsciiLower(AName);
    if (name.trimmed().isEmpty())
        return {};
    if (name.startsWith(u'%'))
        return typedOf(scriptGlobal(name.mid(1), type)->GetValue(), type);
    if (name.startsWith(u'+'))
        return typedOf(scriptOption(name.mid(1), type)->value, type);
    QString field, suffix;
    SplitAtFirstDot(name, field, suffix);
    const TImpZoneField* f = FindZoneField(m_run.CurrentZone, field);
    if (!f || f->fFieldDef->ftype != type)
        return {};
    return typedOf(bySuffix(f, suffix, false), type);
}

// Tells whether a value is null, with the suffix respected: "f.old" tests OldValue. A field that
// the current zone does not have counts as null, while an unknown global field throws.
bool TImporter::ScriptIsNull(const QString& AName)
{
    const QString name = AsciiLower(AName);
    if (name.startsWith(u'%')) {
        TImpGlobalField* g = GlobalFields.findByName(name.mid(1));
        if (!g)
            fail(Err_UnknownGlobalField.format({name.mid(1)}));
        // A global that is not a variant is reported as not null, whatever it holds.
        return g->IsVariant && !g->GetValue().isValid();
    }
    QString field, suffix;
    SplitAtFirstDot(name, field, suffix);
    const TImpZoneField* f = FindZoneField(m_run.CurrentZone, field);
    return !f || !bySuffix(f, suffix, false).isValid();
}

// Writes text to a global field, a level field or a field of the current zone. Unlike the reads, a
// missing field throws here, so a misspelt name does not lose data silently. A blank name is
// ignored.
void TImporter::ScriptPutString(const QString& AName, const QString& AValue)
{
    const QString name = AsciiLower(AName);
    if (name.trimmed().isEmpty())
        return;
    if (name.startsWith(u'%')) {
        scriptGlobal(name.mid(1), iftString)->SetValue(AValue);
        return;
    }
    TImpZoneField* f = nullptr;
    QString field, suffix;
    // For a level, the part after the first dot is taken whole as the field name. The suffix stays
    // empty, so ".codetype" has an effect on zone fields only.
    if (name.startsWith(u'#')) {
        QString level;
        SplitAtFirstDot(name.mid(1), level, field);
        TImpLevel* l = Levels.FindLevel(level);
        if (!l)
            fail(QStringLiteral("codePutString: unknown level \"#%1\" (wanted \"%2\")").arg(level, field));
        f = FindLevelField(l, field);
        if (!f)
            fail(QStringLiteral("codePutString: %1 not found").arg(field));
    } else {
        SplitAtFirstDot(name, field, suffix);
        f = FindZoneField(m_run.CurrentZone, field);
        if (!f)
            fail(QStringLiteral("codePutString: %1 not found").arg(field));
        // Only fields of the zone are marked for posting. Writing a level field leaves its flag as
        // it was.
        f->IsPostable = true;
    }
    switch (f->fFieldDef->ftype) {
    case iftString:
        // Changes the code type and leaves Value untouched, so a script sets the two with separate
        // calls.
        if (suffix == u"codetype")
            f->fCodeType = AValue;
        else
            f->Value = AValue;
        break;
    case iftBoolean:
        // The word null, in upper or lower case, clears the field. Other text is converted by
        // TextToBoolean.
        f->Value = AValue.compare(u"null", Qt::CaseInsensitive) == 0 ? QVariant() : TextToBoolean(AValue);
        break;
    default: fail(QStringLiteral("codePutString: %1 is not of type String").arg(field));
    }
}

// Common path of the typed Put functions. The function argument serves only to name the caller in
// error messages; type decides which fields are accepted and how v is stored.
void TImporter::ScriptPutTyped(const QString& function, const QString& AName, impFieldType type, const QVariant& v)
{
    const QString name = AsciiLower(AName);
    if (name.trimmed().isEmpty())
        return;
    // A Boolean put does not take this branch. Its name goes to the zone lookup below with the '%'
    // still in front.
    if (name.startsWith(u'%') && type != iftBoolean) {
        TImpGlobalField* g = scriptGlobal(name.mid(1), type);
        // v arrives as a day count for dates. A variant global receives a real QDateTime, so that
        // its stored type still says it is a date, and a typed date global receives the number.
        g->SetValue(type == iftDate && g->IsVariant ? dateFromDays(v.toDouble()) : v);
        return;
    }
    TImpZoneField* f = nullptr;
    bool postable = true;
    QString field = name;
    // Only dates can be written to a level field. For the other types a '#' name is looked up in
    // the current zone as it stands.
    if (type == iftDate && name.startsWith(u'#')) {
        QString level;
        SplitAtFirstDot(name.mid(1), level, field);
        TImpLevel* l = Levels.FindLevel(level);
        if (!l)
            fail(QStringLiteral("codePutDate: unknown level \"#%1\" (wanted \"%2\")").arg(level, field));
        f = FindLevelField(l, field);
        postable = false;
    } else {
        // The whole name is looked up without splitting off a suffix, so this path writes Value
        // and not OldValue or LastLineValue.
        f = FindZoneField(m_run.CurrentZone, name);
    }
    if (!f)
        fail(QStringLiteral("%1: %2 not found").arg(function, field));
    if (f->fFieldDef->ftype != type)
        fail(QStringLiteral("%1: %2 is not of type %3").arg(function, field, typeName(type)));
    // Zone and level dates are stored as QDateTime. daysOf turns them back into a day count when
    // GetDate reads the field.
    f->Value = type == iftDate ? dateFromDays(v.toDouble()) : v;
    if (postable)
        f->IsPostable = true;
}

// Returns null for an unknown table after logging it, so each caller must test the result and
// choose its own answer: -1 for the count, false for HasKey, an empty string for GetKey.
TImpLookupTable* TImporter::scriptLookup(const QString& name, const char* function)
{
    TImpLookupTable* t = LookupTables.FindByName(name);
    if (!t)
        Log(QStringLiteral("codeLookup_%1: Lookup table %2 not found").arg(QLatin1String(function), name), false, 0);
    return t;
}

// Drops the current record of a zone and of the zones below it. The set holds the zones already
// handled, so the recursion ends even if the fParent links form a loop.
void TImporter::AbortZoneAndChildren(TImpZone* AZone, std::unordered_set<const TImpZone*>& seen)
{
    if (!AZone || !seen.insert(AZone).second)
        return;
    // Children are closed before their parent. Each call scans the whole zone list, since the link
    // is followed from child to parent.
    for (TImpZone* c : Zones)
        if (c->fParent == AZone)
            AbortZoneAndChildren(c, seen);
    // Set before CloseRecord, so that the closing already sees the record as one to ignore.
    AZone->IgnoreCurrentRec = true;
    AZone->CloseRecord(false);
}

// The lambdas hold a plain pointer to this importer, so it must outlive the environment it
// registers in. The declaration strings fix the order of the arguments, and the indexes given to
// c.string, c.integer and the like must follow it.
void TImporter::RegisterScriptFunctions(script::Environment& env)
{
    TImporter* self = this;
    auto str = [](const QString& s) { return Value(s); };
    env.addFunction(QStringLiteral("function GetString(name:String):String;"),
                    [self, str](NativeCall& c) { return str(self->ScriptGetString(c.string(0))); });
    env.addFunction(QStringLiteral("function GetInteger(name:String):Integer;"), [self](NativeCall& c) {
        return Value(qint64(self->ScriptGetTyped(c.string(0), iftInteger).toLongLong()));
    });
    env.addFunction(QStringLiteral("function GetFloat(name:String):Double;"),
                    [self](NativeCall& c) { return Value(self->ScriptGetTyped(c.string(0), iftFloat).toDouble()); });
    env.addFunction(QStringLiteral("function GetDate(name:String):TDateTime;"), [self](NativeCall& c) {
        return Value::date(self->ScriptGetTyped(c.string(0), iftDate).toDouble());
    });
    env.addFunction(QStringLiteral("function GetBoolean(name:String):Boolean;"),
                    [self](NativeCall& c) { return Value(self->ScriptGetTyped(c.string(0), iftBoolean).toBool()); });
    env.addFunction(QStringLiteral("procedure PutString(name,value:String);"), [self](NativeCall& c) {
        self->ScriptPutString(c.string(0), c.string(1));
        return Value();
    });
    // The value is narrowed to 32 bits, so the field holds an int, the same type that typedOf
    // produces when it is read back.
    env.addFunction(QStringLiteral("procedure PutInteger(name:String; value:Integer);"), [self](NativeCall& c) {
        self->ScriptPutTyped(QStringLiteral("codePutInteger"), c.string(0), iftInteger, qint32(c.integer(1)));
        return Value();
    });
    env.addFunction(QStringLiteral("procedure PutBoolean(name:String; value:Boolean);"), [self](NativeCall& c) {
        self->ScriptPutTyped(QStringLiteral("codePutBoolean"), c.string(0), iftBoolean, c.boolean(1));
        return Value();
    });
    env.addFunction(QStringLiteral("procedure PutFloat(name:String; value:Double);"), [self](NativeCall& c) {
        self->ScriptPutTyped(QStringLiteral("codePutFloat"), c.string(0), iftFloat, c.number(1));
        return Value();
    });
    env.addFunction(QStringLiteral("procedure PutDate(name:String; value:TDateTime);"), [self](NativeCall& c) {
        self->ScriptPutTyped(QStringLiteral("codePutDate"), c.string(0), iftDate, c.number(1));
        return Value();
    });
    // An unknown level gives 0 and no error.
    env.addFunction(QStringLiteral("function GetLastSerial(level:String):Integer;"), [self](NativeCall& c) {
        const TImpLevel* l = self->Levels.FindLevel(AsciiLower(c.string(0)));
        return Value(l ? l->Serial : 0);
    });
    // The argument is the text to convert, not the name of a field. Text that is no number gives
    // 0.
    env.addFunction(QStringLiteral("function Eval(name:String):Integer;"),
                    [](NativeCall& c) { return Value(StrToIntOrZero(c.string(0))); });
    // Accepts a comma as the decimal sign: "3,5" becomes "3.5" and gives 3.5.
    env.addFunction(QStringLiteral("function DEval(name:String):Double;"), [](NativeCall& c) {
        QString t = c.string(0);
        t.replace(u',', u'.');
        return Value(StrToFloatOrZero(t));
    });
    env.addFunction(QStringLiteral("function power(value:double; exponent:Integer):Double;"),
                    [](NativeCall& c) { return Value(std::pow(c.number(0), double(c.integer(1)))); });
    env.addFunction(QStringLiteral("function IsNull(name:String):Boolean;"),
                    [self](NativeCall& c) { return Value(self->ScriptIsNull(c.string(0))); });
    // True when the expression matches somewhere in the text; a script that wants the whole text
    // must anchor it. Of the options, only a lower-case "i" is looked at.
    env.addFunction(
        QStringLiteral("function TestRegex(str,expression,options:String):Boolean;"), [self](NativeCall& c) {
            return Value(self->cachedRegex(c.string(1), c.string(2).contains(u'i')).match(c.string(0)).hasMatch());
        });
    env.addFunction(QStringLiteral("function ReplaceRegex(str,expression,replacewith,options:String):string;"),
                    [self](NativeCall& c) {
                        // Scripts write groups as $1, whereas QString::replace expects a backslash
                        // and a digit. This expression finds the script form, and the next
                        // replacement rewrites it, so "$2-$1" becomes "\2-\1".
                        static const QRegularExpression dollar(QStringLiteral("\\$(\\d)"));
                        QString after = c.string(2);
                        after.replace(dollar, QStringLiteral("\\\\1"));
                        QString s = c.string(0);
                        s.replace(self->cachedRegex(c.string(1), c.string(3).contains(u'i')), after);
                        return Value(s);
                    });
    // Zone names are compared with their case, and the first match wins. The result is false when
    // there is no such zone or no handler is set.
    env.addFunction(QStringLiteral("function reload(zonename:String; index:integer):Boolean;"), [self](NativeCall& c) {
        TImpZone* z = nullptr;
        for (TImpZone* candidate : self->Zones)
            if (candidate->fname == c.string(0)) {
                z = candidate;
                break;
            }
        if (!z || !self->OnReload)
            return Value(false);
        // The zone stays current after the handler returns, so later GetString or PutString calls
        // with plain names address the reloaded zone.
        self->m_run.CurrentZone = z;
        return Value(self->OnReload(self, z, int(c.integer(1))));
    });
    env.addFunction(QStringLiteral("procedure resave;"), [self](NativeCall&) {
        if (self->OnResave)
            self->OnResave(self, self->m_run.CurrentZone);
        return Value();
    });
    env.addFunction(QStringLiteral("procedure debug(alog:String);"), [self](NativeCall& c) {
        self->Log(c.string(0), true, 0);
        return Value();
    });
    // Drops the records of the current zone and of its descendants, then lets the script run on.
    // Without a current zone it does nothing.
    env.addFunction(QStringLiteral("procedure AbortThisLine;"), [self](NativeCall&) {
        TImpZone* z = self->m_run.CurrentZone;
        if (!z)
            return Value();
        if (z->fLevel) {
            self->Log(QStringLiteral("* %1.codeAbortThisLine (Line=%2)").arg(z->fLevel->fname).arg(self->currligne),
                      true, 0);
            // This line only logs. It shows Serial as it stands before the records are closed.
            self->Log(QStringLiteral("Serial-- %1 [codeAbortThisLine]").arg(z->fLevel->Serial), true, 0);
        }
        std::unordered_set<const TImpZone*> seen;
        self->AbortZoneAndChildren(z, seen);
        return Value();
    });
    // Keeps the message in status_lasterror and raises the flag. The script itself continues after
    // the call.
    env.addFunction(QStringLiteral("procedure AbortWholeFile(s:string);"), [self](NativeCall& c) {
        self->Log(c.string(0), false, 0);
        self->status_lasterror = c.string(0);
        self->m_run.AbortFile = true;
        return Value();
    });
    // Raises FatalError as well as AbortFile, and leaves status_lasterror alone, unlike
    // AbortWholeFile.
    env.addFunction(QStringLiteral("procedure Fatal(s:string);"), [self](NativeCall& c) {
        self->Log(c.string(0), false, 0);
        self->m_run.AbortFile = true;
        self->FatalError = true;
        return Value();
    });
    // Works on the current zone alone, without its children. The record is closed first and the
    // zone is marked invalid afterwards.
    env.addFunction(QStringLiteral("procedure abortzone;"), [self](NativeCall&) {
        if (TImpZone* z = self->m_run.CurrentZone) {
            self->Log(QStringLiteral("* %1.AbortZone").arg(z->fname), true, 0);
            z->CloseRecord(true);
            z->isvalid = false;
        }
        return Value();
    });
    env.addFunction(QStringLiteral("procedure log(alog:String);"), [self](NativeCall& c) {
        self->Log(c.string(0), false, 0);
        return Value();
    });
    // An empty table gives 0, so -1 tells the script that the table does not exist.
    env.addFunction(QStringLiteral("function lookup_count(ALookupName:String):Integer;"), [self](NativeCall& c) {
        const TImpLookupTable* t = self->scriptLookup(c.string(0), "Count");
        return Value(t ? t->GetCount() : -1);
    });
    env.addFunction(QStringLiteral("procedure lookup_clear(ALookupName:String);"), [self](NativeCall& c) {
        if (TImpLookupTable* t = self->scriptLookup(c.string(0), "Clear"))
            t->Clear();
        return Value();
    });
    env.addFunction(QStringLiteral("function Lookup_HasKey(ALookupname,AKey:String):Boolean;"), [self](NativeCall& c) {
        const TImpLookupTable* t = self->scriptLookup(c.string(0), "HasKey");
        return Value(t && t->IndexOf(c.string(1)) >= 0);
    });
    // An unknown table gives -1 here too, which a script cannot tell from a stored value of -1.
    env.addFunction(QStringLiteral("function Lookup_Get(ALookupname,AKey:String):Variant;"), [self](NativeCall& c) {
        const TImpLookupTable* t = self->scriptLookup(c.string(0), "Get");
        return t ? ToScriptValue(t->GetValue(c.string(1))) : Value(-1);
    });
    env.addFunction(QStringLiteral("function Lookup_GetKey(ALookupname:String; indice:Integer):String;"),
                    [self](NativeCall& c) {
                        const TImpLookupTable* t = self->scriptLookup(c.string(0), "GetKey");
                        if (!t)
                            return Value(QString());
                        const qint64 i = c.integer(1);
                        // A negative index throws, while one past the end shows a warning and
                        // gives an empty string. With three entries, index 2 is the last one
                        // accepted.
                        if (i < 0)
                            fail(QStringLiteral("Index de liste hors limites (%1)").arg(i));
                        if (i > t->GetCount() - 1) {
                            ShowMessage(QStringLiteral("Lookup_GetKey hors limite : [%1] %2 (max=%3)")
                                            .arg(c.string(0))
                                            .arg(i)
                                            .arg(t->GetCount() - 1),
                                        MessageKind::Warning);
                            return Value(QString());
                        }
                        const QString& key = t->KeyAt(int(i));
                        // An entry may have the form key=value. The part before the first '=' is
                        // returned, so "FR=France" gives "FR".
                        const qsizetype eq = key.indexOf(u'=');
                        return Value(eq >= 0 ? key.left(eq) : key);
                    });
    env.addFunction(QStringLiteral("procedure Lookup_Set(ALookupname,AKey:String; AValue:Variant);"),
                    [self](NativeCall& c) {
                        if (TImpLookupTable* t = self->scriptLookup(c.string(0), "Set"))
                            t->SetValue(c.string(1), FromScriptValue(c.at(2)));
                        return Value();
                    });
    // Writes the keys as they are stored, without cutting them at '=' as Lookup_GetKey does.
    env.addFunction(QStringLiteral("procedure lookup_dump(ALookupName:String);"), [self](NativeCall& c) {
        const TImpLookupTable* t = self->scriptLookup(c.string(0), "Dump");
        if (!t)
            return Value();
        if (t->GetCount() == 0)
            self->Log(QStringLiteral("Lookup table %1 is empty").arg(c.string(0)), false, 0);
        for (int i = 0; i < t->GetCount(); ++i)
            self->Log(t->KeyAt(i) + QStringLiteral(" = ") + ValueToText(t->ValueAt(i)), false, 0);
        return Value();
    });
}

} // namespace vesk
