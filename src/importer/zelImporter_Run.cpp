// The import run's scripts and the helpers applied to field values.

#include "importer/zelImporter.h"
#include "importer/SsExpEval.h"
#include "importer/zelImporter_Text.h"

#include "platform/core/DelphiDate.h"
#include "platform/script/Script.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include <QFileInfo>

#include <cstring>

#include <unordered_set>

namespace vesk {

VESK_RESOURCESTRING(zelImporter, Msg_AnalyzingFile, "Analyse du fichier");
VESK_RESOURCESTRING(zelImporter, Err_NoFilesAdded, "Aucun fichier à traiter");
VESK_RESOURCESTRING(zelImporter, Msg_UserInterrupt, "Interruption utilisateur ligne %d");
VESK_RESOURCESTRING(zelImporter, Err_FatalError, "Erreur fatale");
VESK_RESOURCESTRING(zelImporter, Err_FileLoadError, "Erreur de lecture du fichier");
VESK_RESOURCESTRING(zelImporter, Msg_ImportFinished, "Import terminé");
VESK_RESOURCESTRING(zelImporter, Err_HeadersNotFound, "En-têtes non trouvés");
VESK_RESOURCESTRING(zelImporter, Err_NothingImported, "Rien n'a été importé");
VESK_RESOURCESTRING(zelImporter, Err_ZonelessLevel, "Niveau sans zone : %s");
VESK_RESOURCESTRING(zelImporter, Msg_ExpectedHeaders, "En-têtes attendus par le filtre et absents du fichier : %s");
VESK_RESOURCESTRING(zelImporter, Msg_SearchingHeaders, "Recherche des en-têtes");
VESK_RESOURCESTRING(zelImporter, Msg_ReadingData, "Lecture des données");
VESK_RESOURCESTRING(zelImporter, Msg_CheckFailed, "Ligne %d: Échec sur le champ %s : %s");

namespace {

// Absent and empty are kept apart here: an invalid variant does not count as empty text, and
// ConcatHelper depends on that difference to choose between taking the other operand and returning
// nothing.
bool isEmptyText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QString>() && v.toString().isEmpty();
}

bool isText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QString>();
}

} // namespace

void TImporter::Progress(impProgressEventType pet)
{
    if (OnProgress)
        OnProgress(this, pet);
}

// ---------------------------------------------------------------- scripts

void TImporter::RunScript(const TImpScriptPtr& AScript, TImpZone* AZone, bool CopyFields)
{
    // A script without a compiled machine is skipped quietly, so the fields and their postable
    // flags stay as they were.
    if (!AScript || !AScript->machine)
        return;
    script::Machine& m = *AScript->machine;
    // The zone's own field of each field variable, found once per zone.
    auto ownFields = [&](TImpZone* z) -> const std::vector<TImpZoneField*>& {
        // The vector runs parallel to fieldVariables, with null where the zone lacks the field, so
        // one index serves both. The entry is filled on the first call for a zone and not
        // refreshed here; fields added to or removed from the zone afterwards would not be seen.
        auto [it, added] = AScript->zoneFields.try_emplace(z);
        if (added && z)
            for (const auto& [def, index] : AScript->fieldVariables) {
                TImpZoneField* own = nullptr;
                for (TImpZoneField* f : z->fFields)
                    if (f->fFieldDef == def) {
                        own = f;
                        break;
                    }
                it->second.push_back(own);
            }
        return it->second;
    };
    if (CopyFields) {
        const std::vector<TImpZoneField*>& fields = ownFields(AZone);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const TImpZoneField* f = fields[i];
            // Cleared before the null test, so that a field this zone lacks cannot keep the flag
            // set for another zone in an earlier run.
            AScript->asIs[i] = 0;
            if (!f)
                continue;
            const auto& [def, index] = AScript->fieldVariables[i];
            const QVariant& v = f->Value;
            // A variable the script does not name keeps its value aside; one
            // that holds the value already (from the record before, often)
            // is left as it is.
            const bool named = AScript->named[i];
            // The value may stay in the field without a copy just when the script neither names
            // the variable nor can write fields. With mayWriteFields set, the value from before
            // the run has to be in shadow, because the write-back reads it from there.
            if (!named && !AScript->mayWriteFields) {
                // Tests whether the field already holds exactly the type the write-back would
                // produce, for a date a valid one in UTC. An integer field holding the text "12"
                // fails this, so it goes through shadow and comes back as the number 12.
                const bool own = def->ftype == iftString    ? Holds<QString>(v)
                                 : def->ftype == iftInteger ? Holds<qint32>(v)
                                 : def->ftype == iftFloat
                                     ? Holds<double>(v)
                                     : Holds<QDateTime>(v) && static_cast<const QDateTime*>(v.constData())->isValid()
                                           && static_cast<const QDateTime*>(v.constData())->timeSpec() == Qt::UTC;
                AScript->asIs[i] = own;
                if (own)
                    continue;
            }
            const script::Value& now = m.variable(index);
            switch (def->ftype) {
            case iftString: {
                const QString* t = HeldText(v);
                QString text = t ? *t : v.isValid() ? ValueToText(v) : QString();
                if (!named)
                    AScript->shadow[i] = script::Value(std::move(text));
                else if (now.kind() != script::Value::Kind::String || now.rawString() != text)
                    m.setVariable(index, script::Value(std::move(text)));
                break;
            }
            case iftInteger: {
                // An absent value reaches the script as 0, and in the string case as empty text,
                // so the script sees a value of the declared type.
                const qint64 n = v.isValid() ? v.toLongLong() : 0LL;
                if (!named)
                    AScript->shadow[i] = script::Value(n);
                else if (now.kind() != script::Value::Kind::Integer || now.rawInt() != n)
                    m.setVariable(index, script::Value(n));
                break;
            }
            case iftFloat:
            case iftDate: {
                // as GetFloat and GetDate read them (a currency amount too)
                const double d = def->ftype == iftDate && Holds<QDateTime>(v)
                                     ? DateTimeToDelphi(*static_cast<const QDateTime*>(v.constData()))
                                     : NumberOf(v);
                // The raw number means something only if the variable is of kind Double, which is
                // why the condition below tests the kind first. The comparison is by bytes: -0.0
                // and 0.0 count as different, and a NaN with the same bits counts as equal.
                const double was = now.rawDouble();
                if (!named)
                    AScript->shadow[i] = script::Value(d);
                else if (now.kind() != script::Value::Kind::Double || std::memcmp(&was, &d, sizeof d) != 0)
                    m.setVariable(index, script::Value(d));
                break;
            }
            default: break;
            }
        }
    }
    // A failed run is logged and does not stop the method: the write-back below still happens,
    // with whatever the variables hold at that point.
    const script::RunResult r = m.run();
    if (!r.ok)
        Log(r.error.logText(), false, 0);
    if (CopyFields) {
        // The script may have changed the current zone, and the results belong to the zone that is
        // current after it. AZone is the fallback when there is none.
        TImpZone* back = m_run.CurrentZone ? m_run.CurrentZone : AZone;
        const std::vector<TImpZoneField*>& fields = ownFields(back);
        const std::vector<TImpZoneField*>& from = ownFields(AZone);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            TImpZoneField* f = fields[i];
            if (!f)
                continue;
            const auto& [def, index] = AScript->fieldVariables[i];
            // Nothing was copied for this field, so nothing needs converting. The flag was set
            // while reading AZone's own field, so from[i] is that field, and its value is carried
            // over if the target is another zone's.
            if (!AScript->named[i] && !AScript->mayWriteFields && AScript->asIs[i]) {
                f->IsPostable = true;
                if (f != from[i]) // another zone is current after the script
                    f->Value = from[i]->Value;
                continue;
            }
            const script::Value& v = AScript->named[i] ? m.variable(index) : AScript->shadow[i];
            // Reaching the write-back is enough to make the field postable, even if the script
            // left its value unchanged.
            f->IsPostable = true;
            // A variable written back where the field already holds what it
            // would become is left: most of a record goes through unchanged.
            QVariant& held = f->Value;
            switch (def->ftype) {
            case iftString: {
                const QString* t = HeldText(held);
                if (!t || v.kind() != script::Value::Kind::String || *t != v.rawString())
                    held = v.toDisplay();
                break;
            }
            case iftInteger: {
                // Script integers have 64 bits and the field holds 32, so the number is narrowed
                // before it is compared and stored.
                const qint32 n = qint32(v.toInteger());
                if (!Holds<qint32>(held) || *static_cast<const qint32*>(held.constData()) != n)
                    held = n;
                break;
            }
            case iftFloat: {
                const double d = v.toDouble();
                if (!Holds<double>(held) || std::memcmp(held.constData(), &d, sizeof d) != 0)
                    held = d;
                break;
            }
            case iftDate: {
                const double d = v.toDouble();
                const QDateTime* dt =
                    Holds<QDateTime>(held) ? static_cast<const QDateTime*>(held.constData()) : nullptr;
                // The dates are compared as Delphi day numbers, the form the script works with. An
                // equal date that is not in UTC is still replaced, so that the field ends up in
                // the form the shortcut above accepts next time.
                if (!dt || !dt->isValid() || dt->timeSpec() != Qt::UTC || DateTimeToDelphi(*dt) != d)
                    held = DelphiToDateTime(d, Qt::UTC);
                break;
            }
            default: break;
            }
        }
    }
}

// ---------------------------------------------------------------- helpers

namespace {

// The zone's active group in a helper's text.
QString withGroup(QString text, const TImpZone* zone)
{
    // Without a zone the marker %zg% stays in the text as written.
    if (zone)
        text.replace(QStringLiteral("%zg%"), zone->fActiveZoneGroupIdentifier);
    return text;
}

QString zoneNameOf(const TImpZone* zone)
{
    return zone ? zone->fname : QString();
}

QString fieldNameOf(const TImpHelper& h)
{
    return h.fParentZoneField ? h.fParentZoneField->Name() : QString();
}

// The helpers that change a text and leave any other value alone.
QVariant textHelper(const TImpHelper& h, const QVariant& v)
{
    // Numbers, dates and absent values pass through; unlike the expression helpers, these do not
    // turn a number into text first.
    if (!isText(v))
        return v;
    const QString t = v.toString();
    switch (h.fType) {
    case htLower: return AsciiLower(t);
    case htUpper: return AsciiUpper(t);
    case htTrim: return TrimControls(t);
    case htLeftPad: return PadLeftChar(t, h.fPadChar, h.fPadLength);
    case htRightPad: return PadRightChar(t, h.fPadChar, h.fPadLength);
    default: return v;
    }
}

// The rounding helpers: a floating-point value becomes a currency value.
// Kept: "round2" cuts toward zero to the cent, as the filters in use expect.
QVariant roundHelper(const TImpHelper& h, const QVariant& v)
{
    // A value that is already a currency passes unchanged, so of two rounding helpers in a row the
    // first decides: round8 followed by round2 is not cut to the cent.
    if (v.metaType().id() != QMetaType::Double)
        return v;
    return QVariant::fromValue(h.fType == htRound2 ? TruncToCents(v.toDouble()) : RoundTo8Decimals(v.toDouble()));
}

} // namespace

// Serves three helper types. All replace the matches of fFind; htRegexElse also supplies a text
// for the case without a match, and htRegexEval evaluates the replaced text. With find (\d+)x(\d+)
// and replacement $1*$2, "3x4" becomes "3*4", which htRegexEval then hands to the evaluator.
QVariant TImporter::RegexHelper(const TImpHelper& h, TImpZone* AZone, QVariant AValue)
{
    // An absent value is matched as empty text, so a pattern such as ^$ can hit it. Without a hit
    // the result is then empty text, no longer an absent value.
    if (!AValue.isValid())
        AValue = QString();
    if (!isText(AValue))
        return AValue;
    QString t = AValue.toString();
    const QRegularExpression& re = cachedRegex(h.fFind, false);
    const bool hit = re.match(t).hasMatch();
    // "windows_date" is a keyword here, not a replacement text: the whole value is read as a day
    // number and returned as an ISO date. The pattern just decides whether this applies; matching
    // text that is not an integer counts as day 0.
    if (h.fType == htRegex && h.fReplace == u"windows_date" && hit) {
        bool ok = false;
        const int days = t.toInt(&ok);
        return DelphiDayToDate(ok ? days : 0).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (hit) {
        static const QRegularExpression dollar(QStringLiteral("\\$(\\d)"));
        QString after = withGroup(h.fReplace, AZone);
        // Filters write captures as $1, while QString::replace expects \1, so each dollar and
        // digit is rewritten. The group identifier is inserted before this, so a $1 inside it is
        // treated as a capture too.
        after.replace(dollar, QStringLiteral("\\\\1"));
        t.replace(re, after);
        AValue = t;
    } else if (h.fType == htRegexElse) {
        const QString other = withGroup(h.fReplaceElse, AZone);
        // Without a match there are no captures to insert, so an alternative text containing a
        // dollar sign is not used and the value stays as it was.
        if (!other.contains(u'$'))
            AValue = other;
    }
    // Evaluation needs a hit and a text left to evaluate; a replacement that empties the value
    // returns the empty text without calling the evaluator.
    if (h.fType == htRegexEval && hit && AValue.isValid() && !isEmptyText(AValue)) {
        TssExpressionEvaluator ev;
        ev.SetExpression(AValue.toString());
        try {
            AValue = ev.Value();
        } catch (const EssExpressionError& e) {
            // The evaluator's error is rethrown as an importer exception carrying the line,
            // expression, zone and field. It leaves ApplyHelpers as well, so the remaining helpers
            // do not run.
            throw EImporterException(QStringLiteral("%1: Helper.regexeval: %2 - %3 - %4.%5")
                                         .arg(currligne + 1)
                                         .arg(e.message(), ev.Expression(), zoneNameOf(AZone), fieldNameOf(h)));
        }
    }
    return AValue;
}

QVariant TImporter::EvalHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue)
{
    // Absent and empty values are returned untouched, so a blank cell does not raise an expression
    // error.
    if (!AValue.isValid() || isEmptyText(AValue))
        return AValue;
    TssExpressionEvaluator ev;
    ev.SetExpression(ValueToText(AValue));
    try {
        return ev.Value();
    } catch (const EssExpressionError& e) {
        throw EImporterException(QStringLiteral("Helper.eval: %1 - %2 - %3.%4")
                                     .arg(e.message(), ev.Expression(), zoneNameOf(AZone), fieldNameOf(h)));
    }
}

QVariant TImporter::LookupHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue)
{
    const QString key = AValue.isValid() ? ValueToText(AValue) : QString();
    // A helper without a lookup list is handled like a key that was not found: it is logged, and
    // fKeepIfLookupFail decides the result.
    const QVariant found = h.fLookup ? h.fLookup->GetValue(key) : QVariant();
    if (found.isValid())
        return found;
    Log(QStringLiteral("%1: Zone %2 : correspondance non trouvée dans \"%3\" pour la valeur \"%4\"")
            .arg(currligne)
            .arg(zoneNameOf(AZone), h.fLookup ? h.fLookup->FName : QString(), key),
        false, 0);
    // The kept value is the key as text, so a number that finds no match comes out of this helper
    // as a string.
    return h.fKeepIfLookupFail ? QVariant(key) : QVariant();
}

QVariant TImporter::SplitHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue)
{
    if (!isText(AValue) || AValue.toString().isEmpty())
        return AValue;
    // The piece number is itself a text, so it can depend on the zone: with "%zg%" and an active
    // group of "2", piece 2 is taken. A text that is not a number gives 0.
    const int n = StrToIntOrZero(withGroup(h.fSplitCount, AZone));
    QString part = GetFieldAnySep(AValue.toString(), n, h.fSplitChars).trimmed();
    if (part.isEmpty() && h.fSplitDefaultTo1)
        part = GetFieldAnySep(AValue.toString(), 1, h.fSplitChars).trimmed();
    return part;
}

QVariant TImporter::ConcatHelper(const TImpHelper& h, const QVariant& AValue)
{
    // Takes the second field's value as it stands at this moment, so the result depends on whether
    // that field was filled before this helper runs.
    const QVariant other = h.fSecondZoneField ? h.fSecondZoneField->Value : QVariant();
    // The order of the tests matters. Empty text yields the other operand, even an absent one, and
    // no separator is added; only then does an absent operand make the whole result absent. "A"
    // and "B" with fReplace "-" give "A-B".
    if (isEmptyText(AValue))
        return other;
    if (isEmptyText(other))
        return AValue;
    if (!AValue.isValid() || !other.isValid())
        return {};
    return QString(ValueToText(AValue) + h.fReplace + ValueToText(other));
}

QVariant TImporter::CodeHelper(const TImpHelper& h, const QVariant& AValue)
{
    if (!h.OnHlpProg || !h.OnHlpProg->machine)
        return AValue;
    script::Machine& m = *h.OnHlpProg->machine;
    // The script receives the value and returns its result through this one variable. If the run
    // fails, the error is logged and the variable's content at that point is still the result.
    m.setVariable(h.OnHlpProg->valueVariable, ToScriptValue(AValue));
    const script::RunResult r = m.run();
    if (!r.ok)
        Log(r.error.logText(), false, 0);
    return FromScriptValue(m.variable(h.OnHlpProg->valueVariable));
}

void TImporter::LogHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue)
{
    // Leaves before formatting the value when nobody listens to the log.
    if (!OnLog)
        return;
    QString shown;
    switch (AValue.metaType().id()) {
    case QMetaType::QString: shown = AValue.toString(); break;
    case QMetaType::Int: shown = QString::number(AValue.toInt()); break;
    case QMetaType::Bool: shown = AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False"); break;
    case QMetaType::Double: shown = ValueToText(AValue); break;
    default:
        shown = AValue.metaType() == QMetaType::fromType<Currency>()
                    ? ValueToText(AValue)
                    : QStringLiteral(" UNKNOWN vartype %1").arg(AValue.metaType().id());
    }
    Log(QStringLiteral("LogHelper: %1%2.%3: ").arg(zoneNameOf(AZone), h.fLogPrefix, fieldNameOf(h)) + shown, false, 0);
}

QVariant TImporter::TableLookupHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue)
{
    TImpTable* t = nullptr;
    // The loop does not stop at the first hit, so of two tables with the same name the later one
    // is used.
    for (TImpTable* c : Tables)
        if (c->fname == h.fTable)
            t = c;
    if (!t)
        return AValue;
    const QString key = ValueToText(AValue);
    // Columns are looked up as table.column with the table part in lower case and the field part
    // as configured: table "Client" with key field "code" gives "client.code".
    const int kc = t->ColumnIndex(AsciiLower(h.fTable) + u'.' + h.fKeyField);
    const int vc = t->ColumnIndex(AsciiLower(h.fTable) + u'.' + h.fValueField);
    if (kc >= 0)
        for (const QVariantList& row : t->rows)
            if (ValueToText(row.value(kc)) == key)
                return vc >= 0 ? row.value(vc) : QVariant();
    Log(QStringLiteral("%1: Zone %2 : correspondance non trouvée dans \"%3\" pour la valeur \"%4\"")
            .arg(currligne)
            .arg(zoneNameOf(AZone), t->fname, key),
        false, 0);
    // A failed search keeps the incoming value, unlike LookupHelper, which drops it unless told to
    // keep it.
    return AValue;
}

// Runs the helpers registered for the given moment in list order, each working on the result of
// the one before, then converts the final value back to its entry type. Reordering the list can
// therefore change the result.
QVariant TImporter::ApplyHelpers(TImpZone* AZone, impHelpersWhen AWhen, TImpHelperList* AHelpers, QVariant AValue)
{
    if (AWhen == hwNone || !AHelpers || AHelpers->Count() == 0)
        return AValue;
    // Taken before the loop, because the helpers may change the type on the way and the conversion
    // at the end needs the original one.
    const int entryKind = AValue.metaType().id();
    const bool entryCurrency = AValue.metaType() == QMetaType::fromType<Currency>();
    for (const TImpHelper* hp : *AHelpers) {
        const TImpHelper& h = *hp;
        if (h.fWhen != AWhen)
            continue;
        switch (h.fType) {
        case htRegex:
        case htRegexElse:
        case htRegexEval:
        case htEval: {
            // The expression helpers read numbers and Booleans as their text.
            const int k = AValue.metaType().id();
            if (k == QMetaType::Double || AValue.metaType() == QMetaType::fromType<Currency>() || k == QMetaType::Int
                || k == QMetaType::Bool)
                AValue = ValueToText(AValue);
            AValue = h.fType == htEval ? EvalHelper(h, AZone, AValue) : RegexHelper(h, AZone, AValue);
            break;
        }
        case htLower:
        case htUpper:
        case htTrim:
        case htLeftPad:
        case htRightPad: AValue = textHelper(h, AValue); break;
        case htRound2:
        case htRound8: AValue = roundHelper(h, AValue); break;
        case htUserDefined: break;
        case htLookup: AValue = LookupHelper(h, AZone, AValue); break;
        case htSplit: AValue = SplitHelper(h, AZone, AValue); break;
        case htConcat: AValue = ConcatHelper(h, AValue); break;
        case htCode: AValue = CodeHelper(h, AValue); break;
        // Logging does not alter the value, so a log helper can stand between two others to show
        // the intermediate result.
        case htLog: LogHelper(h, AZone, AValue); break;
        case htTableLookup: AValue = TableLookupHelper(h, AZone, AValue); break;
        }
    }
    // The value goes back to the kind it came in as.
    const int endKind = AValue.metaType().id();
    // The way back goes through text. A double 12.349 under round2 becomes the currency 12.34,
    // then the text is read as a float again. Values that came in as text or absent are not
    // converted, so a text that htEval turned into a number stays a number.
    if (endKind != entryKind) {
        if (entryKind == QMetaType::Double || entryCurrency)
            AValue = AValue.isValid() ? TextToFloat(ValueToText(AValue)) : QVariant(0);
        else if (entryKind == QMetaType::Int)
            AValue = AValue.isValid() ? TextToInteger(ValueToText(AValue)) : QVariant(0);
        else if (entryKind == QMetaType::Bool)
            AValue = AValue.isValid() ? TextToBoolean(ValueToText(AValue)) : QVariant(QString());
    }
    return AValue;
}

} // namespace vesk
