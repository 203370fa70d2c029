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

#include <unordered_set>

namespace vesk {

VESK_RESOURCESTRING(zelImporter, Msg_Analysing, "Analyse du fichier");
VESK_RESOURCESTRING(zelImporter, Msg_NoFile, "Aucun fichier à traiter");
VESK_RESOURCESTRING(zelImporter, Msg_UserAbortLine, "Interruption utilisateur ligne %d");
VESK_RESOURCESTRING(zelImporter, Msg_FatalError, "Erreur fatale");
VESK_RESOURCESTRING(zelImporter, Msg_FileReadError, "Erreur de lecture du fichier");
VESK_RESOURCESTRING(zelImporter, Msg_ImportFinished, "Import terminé");
VESK_RESOURCESTRING(zelImporter, Msg_HeadersNotFound, "En-têtes non trouvés");
VESK_RESOURCESTRING(zelImporter, Msg_NothingImported, "Rien n'a été importé");
VESK_RESOURCESTRING(zelImporter, Msg_LevelWithoutZone, "Niveau sans zone : %s");
VESK_RESOURCESTRING(zelImporter, Msg_SearchingHeaders, "Recherche des en-têtes");
VESK_RESOURCESTRING(zelImporter, Msg_ReadingData, "Lecture des données");
VESK_RESOURCESTRING(zelImporter, Msg_CheckFailed, "Ligne %d: Échec sur le champ %s : %s");

TImporter* CurrentImporter = nullptr;
TImpZone* CurrentZone = nullptr;

namespace {

bool isEmptyText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QString>() && v.toString().isEmpty();
}

bool isText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QString>();
}

QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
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
    if (!AScript || !AScript->machine)
        return;
    script::Machine& m = *AScript->machine;
    auto ownField = [](TImpZone* z, const TImpFieldDef* d) -> TImpZoneField* {
        if (!z)
            return nullptr;
        for (TImpZoneField* f : z->fFields)
            if (f->fFieldDef == d)
                return f;
        return nullptr;
    };
    if (CopyFields) {
        for (const auto& [def, index] : AScript->fieldVariables) {
            const TImpZoneField* f = ownField(AZone, def);
            if (!f)
                continue;
            const QVariant& v = f->Value;
            switch (def->ftype) {
            case iftString: m.setVariable(index, script::Value(v.isValid() ? ValueToText(v) : QString())); break;
            case iftInteger: m.setVariable(index, script::Value(v.isValid() ? v.toLongLong() : 0LL)); break;
            case iftFloat: m.setVariable(index, script::Value(v.isValid() ? v.toDouble() : 0.0)); break;
            case iftDate:
                m.setVariable(index, script::Value(v.metaType() == QMetaType::fromType<QDateTime>()
                                                       ? DateTimeToDelphi(v.toDateTime())
                                                       : v.toDouble()));
                break;
            default: break;
            }
        }
    }
    const script::RunResult r = m.run();
    if (!r.ok)
        Log(r.error.logText(), false, 0);
    if (CopyFields) {
        TImpZone* back = CurrentZone ? CurrentZone : AZone;
        for (const auto& [def, index] : AScript->fieldVariables) {
            TImpZoneField* f = ownField(back, def);
            if (!f)
                continue;
            const script::Value& v = m.variable(index);
            f->IsPostable = true;
            switch (def->ftype) {
            case iftString: f->Value = v.toDisplay(); break;
            case iftInteger: f->Value = qint32(v.toInteger()); break;
            case iftFloat: f->Value = v.toDouble(); break;
            case iftDate: {
                const QDateTime dt = DelphiToDateTime(v.toDouble());
                f->Value = QDateTime(dt.date(), dt.time());
                break;
            }
            default: break;
            }
        }
    }
}

// ---------------------------------------------------------------- helpers

QVariant TImporter::ApplyHelpers(TImpZone* AZone, impHelpersWhen AWhen, TImpHelperList* AHelpers, QVariant AValue)
{
    if (AWhen == hwNone || !AHelpers || AHelpers->Count() == 0)
        return AValue;
    const int entryKind = AValue.metaType().id();
    const bool entryCurrency = AValue.metaType() == QMetaType::fromType<Currency>();
    const QString zoneName = AZone ? AZone->fname : QString();
    auto withGroup = [&](QString t) {
        if (AZone)
            t.replace(QStringLiteral("%zg%"), AZone->fActiveZoneGroupIdentifier);
        return t;
    };
    for (TImpHelper* h : *AHelpers) {
        if (h->fWhen != AWhen)
            continue;
        const QString fieldName = h->fParentZoneField ? h->fParentZoneField->Name() : QString();
        if (h->fType == htRegex || h->fType == htEval || h->fType == htRegexEval || h->fType == htRegexElse) {
            const int k = AValue.metaType().id();
            if (k == QMetaType::Double || AValue.metaType() == QMetaType::fromType<Currency>() || k == QMetaType::Int
                || k == QMetaType::Bool)
                AValue = ValueToText(AValue);
        }
        switch (h->fType) {
        case htRegex:
        case htRegexElse:
        case htRegexEval: {
            if (!AValue.isValid())
                AValue = QString();
            if (!isText(AValue))
                break;
            QString t = AValue.toString();
            const QRegularExpression& re = cachedRegex(h->fFind, false);
            const bool hit = re.match(t).hasMatch();
            if (h->fType == htRegex && h->fReplace == u"windows_date" && hit) {
                bool ok = false;
                const int days = t.toInt(&ok);
                AValue = DelphiDayToDate(ok ? days : 0).toString(QStringLiteral("yyyy-MM-dd"));
                break;
            }
            if (hit) {
                static const QRegularExpression dollar(QStringLiteral("\\$(\\d)"));
                QString after = withGroup(h->fReplace);
                after.replace(dollar, QStringLiteral("\\\\1"));
                t.replace(re, after);
                AValue = t;
            } else if (h->fType == htRegexElse) {
                const QString other = withGroup(h->fReplaceElse);
                if (!other.contains(u'$'))
                    AValue = other;
            }
            if (h->fType == htRegexEval && hit && AValue.isValid() && !isEmptyText(AValue)) {
                TssExpressionEvaluator ev;
                ev.SetExpression(AValue.toString());
                try {
                    AValue = ev.Value();
                } catch (const EssExpressionError& e) {
                    throw EImporterException(QStringLiteral("%1: Helper.regexeval: %2 - %3 - %4.%5")
                                                 .arg(currligne + 1)
                                                 .arg(e.message(), ev.Expression(), zoneName, fieldName));
                }
            }
            break;
        }
        case htEval:
            if (AValue.isValid() && !isEmptyText(AValue)) {
                TssExpressionEvaluator ev;
                ev.SetExpression(ValueToText(AValue));
                try {
                    AValue = ev.Value();
                } catch (const EssExpressionError& e) {
                    throw EImporterException(
                        QStringLiteral("Helper.eval: %1 - %2 - %3.%4").arg(e.message(), ev.Expression(), zoneName, fieldName));
                }
            }
            break;
        case htLower:
            if (isText(AValue))
                AValue = AsciiLower(AValue.toString());
            break;
        case htUpper:
            if (isText(AValue))
                AValue = AsciiUpper(AValue.toString());
            break;
        case htTrim:
            if (isText(AValue))
                AValue = trimControls(AValue.toString());
            break;
        case htRound2:
            if (AValue.metaType().id() == QMetaType::Double)
                AValue = QVariant::fromValue(TruncToCents(AValue.toDouble()));
            break;
        case htRound8:
            if (AValue.metaType().id() == QMetaType::Double)
                AValue = QVariant::fromValue(RoundTo8Decimals(AValue.toDouble()));
            break;
        case htUserDefined: break;
        case htLookup: {
            const QString key = AValue.isValid() ? ValueToText(AValue) : QString();
            AValue = h->fLookup ? h->fLookup->GetValue(key) : QVariant();
            if (!AValue.isValid()) {
                Log(QStringLiteral("%1: Zone %2 : correspondance non trouvée dans \"%3\" pour la valeur \"%4\"")
                        .arg(currligne)
                        .arg(zoneName, h->fLookup ? h->fLookup->FName : QString(), key),
                    false, 0);
                if (h->fKeepIfLookupFail)
                    AValue = key;
            }
            break;
        }
        case htSplit:
            if (isText(AValue) && !AValue.toString().isEmpty()) {
                const int n = StrToIntOrZero(withGroup(h->fSplitCount));
                QString part = GetFieldAnySep(AValue.toString(), n, h->fSplitChars).trimmed();
                if (part.isEmpty() && h->fSplitDefaultTo1)
                    part = GetFieldAnySep(AValue.toString(), 1, h->fSplitChars).trimmed();
                AValue = part;
            }
            break;
        case htLeftPad:
            if (isText(AValue))
                AValue = PadLeftChar(AValue.toString(), h->fPadChar, h->fPadLength);
            break;
        case htRightPad:
            if (isText(AValue))
                AValue = PadRightChar(AValue.toString(), h->fPadChar, h->fPadLength);
            break;
        case htConcat: {
            const QVariant other = h->fSecondZoneField ? h->fSecondZoneField->Value : QVariant();
            if (isEmptyText(AValue)) {
                AValue = other;
            } else if (!isEmptyText(other)) {
                if (!AValue.isValid() || !other.isValid())
                    AValue = QVariant();
                else
                    AValue = QString(ValueToText(AValue) + h->fReplace + ValueToText(other));
            }
            break;
        }
        case htCode:
            if (h->OnHlpProg && h->OnHlpProg->machine) {
                script::Machine& m = *h->OnHlpProg->machine;
                const script::Value in = ToScriptValue(AValue);
                m.setVariable(h->OnHlpProg->valueVariable, in);
                const script::RunResult r = m.run();
                if (!r.ok)
                    Log(r.error.logText(), false, 0);
                AValue = FromScriptValue(m.variable(h->OnHlpProg->valueVariable));
            }
            break;
        case htLog:
            if (OnLog) {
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
                Log(QStringLiteral("LogHelper: %1%2.%3: ").arg(zoneName, h->fLogPrefix, fieldName) + shown, false, 0);
            }
            break;
        case htTableLookup: {
            TImpTable* t = nullptr;
            for (TImpTable* c : Tables)
                if (c->fname == h->fTable)
                    t = c;
            if (!t)
                break;
            const QString key = ValueToText(AValue);
            const int kc = t->ColumnIndex(AsciiLower(h->fTable) + u'.' + h->fKeyField);
            const int vc = t->ColumnIndex(AsciiLower(h->fTable) + u'.' + h->fValueField);
            bool found = false;
            if (kc >= 0)
                for (const QVariantList& row : t->rows)
                    if (ValueToText(row.value(kc)) == key) {
                        AValue = vc >= 0 ? row.value(vc) : QVariant();
                        found = true;
                        break;
                    }
            if (!found)
                Log(QStringLiteral("%1: Zone %2 : correspondance non trouvée dans \"%3\" pour la valeur \"%4\"")
                        .arg(currligne)
                        .arg(zoneName, t->fname, key),
                    false, 0);
            break;
        }
        }
    }
    const int endKind = AValue.metaType().id();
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
