// The import run: files, sheets and lines; the header search; the analysis
// of each line zone by zone; closing and handing over the records.

#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include <QFileInfo>

#include <unordered_set>

namespace vesk {

// Runs a configured import over a list of files. DoImport opens each file and hands its sheets one
// by one to ProcessTab, which walks the lines. While headers are incomplete a line goes to
// SearchHeaders, which pins zones and fields to columns; after that it goes to AnalyzeLine,
// starting from the zones without a parent. AnalyzeLine first closes the finished record when the
// zone's conditions ask for a new one, then FillZoneWithData adds the line's values to the open
// record. CloseLevel hands finished records to OnPost, deepest levels first. The methods share
// m_run, currligne and the abort flags, so the order of resets and status updates matters.
VESK_DECLARE_RESOURCESTRING(Msg_AnalyzingFile);
VESK_DECLARE_RESOURCESTRING(Err_NoFilesAdded);
VESK_DECLARE_RESOURCESTRING(Msg_UserInterrupt);
VESK_DECLARE_RESOURCESTRING(Err_FatalError);
VESK_DECLARE_RESOURCESTRING(Err_FileLoadError);
VESK_DECLARE_RESOURCESTRING(Msg_ImportFinished);
VESK_DECLARE_RESOURCESTRING(Err_HeadersNotFound);
VESK_DECLARE_RESOURCESTRING(Err_NothingImported);
VESK_DECLARE_RESOURCESTRING(Err_ZonelessLevel);
VESK_DECLARE_RESOURCESTRING(Msg_ExpectedHeaders);
VESK_DECLARE_RESOURCESTRING(Msg_SearchingHeaders);
VESK_DECLARE_RESOURCESTRING(Msg_ReadingData);
VESK_DECLARE_RESOURCESTRING(Msg_CheckFailed);
VESK_DECLARE_RESOURCESTRING(Msg_UnterminatedQuote);

namespace {

// False when HeldText gives no string, so callers that also want to catch an unset value test
// isValid() themselves.
bool isEmptyText(const QVariant& v)
{
    const QString* t = HeldText(v);
    return t && t->isEmpty();
}

// Whether a value's text would be empty, without writing numbers as text.
bool textIsEmpty(const QVariant& v)
{
    // An unset value counts as empty, but numbers, booleans and date-times do not: a 0 or false
    // that was read is not replaced by the field's default. Other types are converted to text to
    // find out.
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return true;
    case QMetaType::QString: return HeldText(v)->isEmpty();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QDateTime: return false;
    default: return TImporter::ValueToText(v).isEmpty();
    }
}

// The text "*NULL*", by which a line clears a text field of its record.
bool isNullMarker(const QVariant& v)
{
    // The comparison is exact, so "*null*" or a marker with spaces around it stays ordinary text.
    const QString* t = HeldText(v);
    return t && *t == u"*NULL*";
}

// A null level is not the none level, so callers can pass a zone's fLevel unchecked.
bool isNone(const TImpLevel* l)
{
    return l && l->IsNone;
}

} // namespace

// ---------------------------------------------------------------- sub-zones and activity

void TImporter::DetectSubZone()
{
    // The first match in list order wins. With no match CurrentSubZone keeps its value, so a
    // sub-zone stays in force over the following lines until another one matches or a reset clears
    // it.
    for (TImpSubZone* s : SubZones)
        if (MatchAtPos(nullptr, s->fRegex, s->fCol, 0, 0)) {
            m_run.CurrentSubZone = s;
            // AnalyzeLine consumes this flag to leave the line unread. Detection runs again for
            // each zone analyzed, so clearing the flag there does not let the next root zone read
            // the line.
            m_run.SubZoneFoundStopProcessingLine = s->fSkipLine;
            return;
        }
}

// Decides whether AZone takes part in the current line. Without an activity pattern it does; with
// one, the pattern decides, unless the zone is tied to the current sub-zone, which makes it active
// untested. Detection has to come first because the tie is compared with its result.
void TImporter::UpdateZoneActivity(TImpZone* AZone)
{
    DetectSubZone();
    AZone->ZoneIsActive = true;
    const bool tied = AZone->fSubZone && AZone->fSubZone == m_run.CurrentSubZone;
    if (!AZone->fIsActiveRegex.isEmpty() && !tied)
        AZone->ZoneIsActive = MatchAtPos(AZone, AZone->fIsActiveRegex, AZone->fIsActiveStart, AZone->fIsActiveLength,
                                         AZone->fIsActiveRowDelta);
}

// ---------------------------------------------------------------- header search

void TImporter::SearchHeaders()
{
    // Four passes over the current line: zone headers, field headers, columns given relative to
    // another field, then fields filled early. The order matters, since "+n" and "-n" columns need
    // the zone's start and relative cells need the other field's column.
    Log(QStringLiteral("SearchHeaders"), true, 0);
    status_action = Msg_SearchingHeaders;
    Progress(petNewline);
    // The last column is looked up on first demand and at most once per line; -1 means not asked
    // yet.
    int last = -1;
    auto lastColumn = [&] {
        if (last < 0)
            last = LastColumn();
        return last;
    };
    for (TImpZone* z : Zones) {
        if (z->fghregex.isEmpty() || z->fStart == 0)
            continue;
        // A start of 1 or more is tested at that column alone; a negative one scans from column 1
        // to the last. A match fixes fStart, so later lines test just the column found.
        const int from = z->fStart >= 1 ? z->fStart : 1;
        const int to = z->fStart >= 1 ? z->fStart : lastColumn();
        for (int c = from; c <= to; ++c)
            if (MatchAtPos(z, z->fghregex, c, 0, 0, hwAfterHeaderRead, nullptr)) {
                Log(QStringLiteral("  ghregex found, zone %1 (%2)").arg(z->fname).arg(c), true, 0);
                z->ghfound = true;
                z->fStart = c;
                // Taken over when the header matches; the field patterns below get it in place of
                // %zg%.
                z->fActiveZoneGroupIdentifier = z->fZoneGroupIdentifier;
                break;
            }
    }
    for (TImpZone* z : Zones) {
        for (TImpZoneField* f : z->fFields) {
            if (z->fStart >= 1) {
                // Offsets count from the zone's start: with the zone at column 5, "+2" gives 7 and
                // "-2" gives 3. "-8" would give -3, which is logged and turned into 0, and column
                // 0 means the field is not read.
                if (f->fCol.startsWith(u'+')) {
                    f->fStart = z->fStart + StrToIntOrZero(f->fCol.mid(1));
                } else if (f->fCol.startsWith(u'-') && f->fStart != posCombined) {
                    f->fStart = z->fStart - StrToIntOrZero(f->fCol.mid(1));
                    if (f->fStart < 0) {
                        Log(QStringLiteral("  field %1.%2 : invalid negative column reference %3")
                                .arg(z->fname, f->Name(), f->fCol),
                            false, 0);
                        f->fStart = 0;
                    }
                }
            }
            // A field that already found its header on an earlier line keeps its column and is not
            // searched again.
            if (f->fStart == 0 || f->ghfound)
                continue;
            // Candidate columns in the order they are tried: the fixed one, every column for
            // posAuto, or those listed for posCombined. Any other negative start leaves the list
            // empty, so no header is looked for.
            std::vector<int> columns;
            if (f->fStart >= 1) {
                columns.push_back(f->fStart);
            } else if (f->fStart == posAuto) {
                for (int c = 1; c <= lastColumn(); ++c)
                    columns.push_back(c);
            } else if (f->fStart == posCombined) {
                struct Piece {
                    int a, b;
                };
                std::vector<Piece> pieces;
                // Pieces are separated by "|" and a range is written with "~": "3~5|8" becomes
                // (3,5) and (8,8).
                for (const QString& p : f->fCol.split(u'|')) {
                    const qsizetype t = p.indexOf(u'~');
                    if (t >= 0)
                        pieces.push_back({StrToIntOrZero(p.left(t)), StrToIntOrZero(p.mid(t + 1))});
                    else
                        pieces.push_back({StrToIntOrZero(p), StrToIntOrZero(p)});
                }
                if (!pieces.empty()) {
                    // The walk runs between the first and the last piece and keeps columns that
                    // lie in some piece. "3~5|8" walks 3 to 8 and keeps 3, 4, 5 and 8. The break
                    // after a hit keeps a column from being added twice when pieces overlap.
                    int from = std::min(pieces.front().a, pieces.front().b);
                    int to = std::max(pieces.back().a, pieces.back().b);
                    if (from > to)
                        std::swap(from, to);
                    // Columns start at 1, and the upper cap bounds the walk when the configured
                    // range is huge.
                    for (int c = std::max(from, 1); c <= to && c <= 100000; ++c)
                        for (const Piece& p : pieces)
                            if (c >= std::min(p.a, p.b) && c <= std::max(p.a, p.b)) {
                                columns.push_back(c);
                                break;
                            }
                }
            }
            // The placeholder is replaced in a copy, so fghregex can take another group identifier
            // later.
            QString pat = f->fghregex;
            pat.replace(QStringLiteral("%zg%"), z->fActiveZoneGroupIdentifier);
            for (int c : columns) {
                if (MatchAtPos(z, pat, c, f->fLength, 0, hwAfterHeaderRead, &f->fHelpers)) {
                    // From here the field has one fixed column, even if it was searched in all of
                    // them, and ghfound ends its search on later lines.
                    f->ghfound = true;
                    f->fStart = c;
                    Log(QStringLiteral("  field %1.%2 header found @col %3").arg(z->fname, f->Name()).arg(c), true, 0);
                    break;
                }
                // Reading the cell again just to show it costs work for every candidate, so it is
                // done in detailed logging alone.
                if (Detail()) {
                    QVariant found;
                    GetStringAtPos(found, c, f->fLength, 0, false);
                    Log(QStringLiteral("  field %1.%2 header NOT found @%3 : expecting \"%4\", found \"%5\"")
                            .arg(z->fname, f->Name())
                            .arg(c)
                            .arg(pat, ValueToText(found)),
                        true, 0);
                }
            }
        }
    }
    for (TImpZone* z : Zones) {
        auto resolve = [&](const QString& col, int& start) {
            // "Name+2" with field Name at column 4 gives 6. Without a "+", left(-1) returns the
            // whole text, so the column can be a bare field name.
            const qsizetype plus = col.indexOf(u'+');
            const QString other = col.left(plus);
            for (TImpZoneField* o : z->fFields)
                if (o->fFieldDef && o->fFieldDef->fname == other) {
                    // If the other field has no column yet, start stays at posRelCell and is tried
                    // again on the next header line. A chain of relative fields may therefore need
                    // several lines, depending on their order in the zone.
                    if (o->fStart >= 1)
                        start = o->fStart + StrToIntOrZero(col.mid(plus + 1));
                    return;
                }
        };
        for (TImpZoneField* f : z->fFields) {
            if (f->fStart == posRelCell)
                resolve(f->fCol, f->fStart);
            if (f->fIsActiveStart == posRelCell)
                resolve(f->fIsActiveCol, f->fIsActiveStart);
        }
    }
    for (TImpZone* z : Zones) {
        if (!z->ZoneIsActive)
            continue;
        // Lets fields marked FillBeforeHeadersFound pick up values that stand above or among the
        // headers.
        FillZoneWithData(z, true);
        for (TImpZoneField* f : z->fFields) {
            if (!f->FillBeforeHeadersFound)
                continue;
            // A sticky field that read nothing falls back to its previous value, and the null
            // marker becomes an empty string. CloseLevel applies the same two rules before a
            // record is posted.
            if (f->fIsSticky && !f->Value.isValid())
                f->Value = f->OldValue;
            else if (f->fFieldDef->ftype == iftString && isNullMarker(f->Value))
                f->Value = QString();
            // Remembered on each header line, so a sticky value seen once survives the lines down
            // to the first record.
            f->OldValue = f->Value;
            if (f->Value.isValid() && !(f->fFieldDef->ftype == iftString && isEmptyText(f->Value)))
                f->LastNonEmptyValue = f->Value;
        }
    }
    Log(QStringLiteral("Exit SearchHeaders"), true, 0);
}

// Works out whether the data can be read: each level that has zones needs at least one valid zone.
// ProcessTab calls it before each line that is not skipped and again after a header search, so a
// header found on this line counts at once.
void TImporter::UpdateHeaderStatus()
{
    bool someFieldHeader = false;
    for (TImpZone* z : Zones) {
        // At -1 no line of the sheet has been read. If any field has a header pattern the headers
        // cannot be complete yet; if none has one, the level test below decides and data may start
        // on the very first line.
        if (currligne == -1)
            for (TImpZoneField* f : z->fFields)
                if (!f->fghregex.isEmpty())
                    someFieldHeader = true;
        // CheckValidity stands on the left of the && so that it also runs for zones without a
        // level.
        if (z->CheckValidity() && z->fLevel)
            z->fLevel->AtLeastOneZoneOk = true;
    }
    if (currligne == -1 && someFieldHeader) {
        m_run.AllGlobalHeadersFound = false;
    } else {
        bool all = true;
        for (TImpLevel* l : Levels)
            if (!l->AtLeastOneZoneOk && l->AtLeastOneZoneForThisLevel)
                all = false;
        m_run.AllGlobalHeadersFound = all;
    }
    if (!m_run.AllGlobalHeadersFound)
        return;
    // Keeps the first valid zone in list order and invalidates the others, before the removal
    // below takes them out with their children.
    if (FirstMatchingZoneOnly) {
        bool first = true;
        for (TImpZone* z : Zones)
            if (z->isvalid) {
                if (!first)
                    z->isvalid = false;
                first = false;
            }
    }
    // Zones are dropped once a line has been read, not on the call at -1, where no header has had
    // a chance to match.
    if (currligne >= 0)
        for (int i = Zones.Count() - 1; i >= 0; --i)
            if (!Zones[i]->isvalid)
                RemoveZone(Zones[i]);
    for (TImpZone* z : Zones)
        for (TImpZoneField* f : z->fFields) {
            // An optional field whose header never turned up gets column 0 and is not read from
            // the line, though a forced or default value can still fill it.
            if (!f->Optional || f->ghfound)
                f->IsPostable = true;
            else
                f->fStart = 0;
        }
}

// Switches a zone off without taking it out of the list: it becomes invalid and its fields get
// column 0. Its children go with it at any depth, and the set of zones seen ends the recursion
// where parents form a loop.
void TImporter::RemoveZone(TImpZone* AZone)
{
    std::unordered_set<const TImpZone*> seen;
    std::function<void(TImpZone*)> remove = [&](TImpZone* z) {
        if (!seen.insert(z).second)
            return;
        z->isvalid = false;
        for (int i = z->fFields.Count() - 1; i >= 0; --i) {
            TImpZoneField* f = z->fFields[i];
            // Remembers that the field had a column. The old flag is kept in the test because a
            // second removal finds fStart already 0 and would otherwise forget it; the header
            // reports rely on this.
            f->fWasDisabled = f->fWasDisabled || f->fStart != 0;
            f->fStart = 0;
        }
        Log(QStringLiteral("removing zone %1").arg(z->fname), true, 0);
        for (TImpZone* c : Zones)
            if (c->fParent == z && c != z)
                remove(c);
    };
    remove(AZone);
}

// Prepares the valid zones for their first data line. It does nothing until the headers are
// complete, so callers may call it after each attempt.
void TImporter::StartReadingData()
{
    if (!m_run.AllGlobalHeadersFound)
        return;
    status_action = Msg_ReadingData;
    Progress(petHeadersFound);
    for (TImpZone* z : Zones) {
        if (!z->isvalid)
            continue;
        for (TImpZoneField* f : z->fFields) {
            if (f->fStart >= 1)
                f->WasOnceValid = true;
            // Values picked up during the header search are kept for the first record; the other
            // fields start unset, sticky memory included.
            if (!f->FillBeforeHeadersFound) {
                f->Value = QVariant();
                f->OldValue = QVariant();
            }
        }
    }
}

// Lists the headers to name in the error message, from invalid zones alone. Optional fields and
// fields switched off by RemoveZone are left out, as their absence is not what stopped the sheet.
QStringList TImporter::ExpectedHeadersNotFound() const
{
    QStringList headers;
    auto add = [&](const QString& pattern) {
        // Several zones may look for the same header, so it is listed once.
        const QString h = ReadableHeader(pattern);
        if (!h.isEmpty() && !headers.contains(h))
            headers << h;
    };
    for (const TImpZone* z : Zones) {
        if (z->isvalid)
            continue;
        if (!z->fghregex.isEmpty() && !z->ghfound)
            add(z->fghregex);
        for (const TImpZoneField* f : z->fFields)
            if (!f->Optional && !f->fWasDisabled && !f->fghregex.isEmpty() && !f->ghfound)
                add(f->fghregex);
    }
    return headers;
}

// Writes the state of the zones to the log when a sheet fails. Without a log callback it returns
// before gathering anything.
void TImporter::DumpZones()
{
    if (!OnLog)
        return;
    for (TImpZone* z : Zones) {
        QStringList problems;
        for (TImpZoneField* f : z->fFields) {
            const bool bad =
                !f->Optional
                && (f->fStart < 0 || (f->fStart >= 1 && !f->ghfound) || (f->fStart == 0 && f->fCol != u"0"));
            if (!bad)
                continue;
            // "{NotFound}" marks a column of 0 on a field that was never switched off, "{ok}" one
            // that RemoveZone switched off, and "{ERR}" the rest, such as a start that is still
            // negative.
            problems << f->Name()
                            + (f->fStart == 0 && !f->fWasDisabled ? QStringLiteral("{NotFound}")
                               : f->fWasDisabled                  ? QStringLiteral("{ok}")
                                                                  : QStringLiteral("{ERR}"));
        }
        QString list = problems.join(u',');
        if (z->fStart < 1)
            list = QStringLiteral("ZoneStart=%1 - %2").arg(z->fStart).arg(list);
        if (!z->fghregex.isEmpty() && !z->ghfound)
            list = QStringLiteral("ZoneGhRegex not found - ") + list;
        if (!list.isEmpty()) {
            Log(QStringLiteral("  Zone \"%1\" invalide: %2").arg(z->fname, list), false, 0);
            continue;
        }
        QStringList levels;
        for (TImpLevel* l : Levels)
            if (l->AtLeastOneZoneForThisLevel && !l->AtLeastOneZoneOk)
                levels << QStringLiteral("level %1 has no valid zone").arg(l->fname);
        const QString extra = levels.isEmpty() ? QString() : QStringLiteral(" (") + levels.join(u',') + u')';
        if (z->isvalid)
            Log(QStringLiteral("  Zone \"%1\" valide%2").arg(z->fname, extra), false, 0);
    }
}

// ---------------------------------------------------------------- line analysis

void TImporter::AnalyzeLine(TImpZone* AZone)
{
    // The children are reached at the end of this method, so an invalid zone holds back its whole
    // branch.
    if (!AZone->isvalid)
        return;
    if (Detail())
        Log(QStringLiteral("AnalyzeLine(%1)").arg(AZone->fname), true, 5);
    // Must come before the conditions: it sets ZoneIsActive and may find a sub-zone whose line is
    // to be skipped, in which case neither this zone nor its children read it.
    UpdateZoneActivity(AZone);
    if (m_run.SubZoneFoundStopProcessingLine) {
        m_run.SubZoneFoundStopProcessingLine = false;
        return;
    }
    if (AZone->ZoneIsActive) {
        auto activityOk = [&](TImpZoneField* f) {
            // A field with no activity pattern can take part in a condition on any line. One that
            // fails its pattern cannot trigger a new record.
            if (f->fIsActiveRegex.isEmpty())
                return true;
            return MatchAtPos(AZone, f->fIsActiveRegex, f->fIsActiveStart, f->fIsActiveLength, f->fIsActiveRowDelta,
                              hwBeforeCheckActive, &f->fHelpers);
        };
        auto test = [&](const TImpNewrecCondition* c) -> bool {
            TImpZoneField* f = c->fField;
            switch (c->fType) {
            case nrctAlways: return true;
            case nrctNever: return false;
            case nrctEveryNthLine:
                return m_run.FirstLineNumberAfterHeaders >= 0
                       && (c->NthLineModulo <= 0
                               ? currligne == m_run.FirstLineNumberAfterHeaders
                               : (currligne - m_run.FirstLineNumberAfterHeaders) % c->NthLineModulo == 0);
            case nrctNotEmpty: {
                // Tests what the open record has gathered so far, not the current line, which has
                // not been read into the fields yet. A number equal to 0 counts as empty.
                const QVariant v = f->fIsSticky && !f->Value.isValid() ? f->OldValue : f->Value;
                switch (f->fFieldDef->ftype) {
                case iftString: return !ValueToText(v).isEmpty();
                case iftInteger:
                case iftFloat: return v.isValid() && v.toDouble() != 0;
                default: return v.isValid();
                }
            }
            case nrctRegex:
                // Unlike the test for a gathered value, this one looks at the cell on the current
                // line.
                return activityOk(f)
                       && MatchAtPos(AZone, c->fregex, f->fStart, f->fLength, 0, hwAfterRead, &f->fHelpers);
            case nrctEmpty:
                return activityOk(f)
                       && MatchAtPos(AZone, QStringLiteral("^$"), f->fStart, f->fLength, 0, hwAfterRead, &f->fHelpers);
            case nrctChange: {
                if (!activityOk(f))
                    return false;
                QVariant v;
                try {
                    // Runs the same read and helper steps as FillZoneWithData, so that the new
                    // value is compared in the form in which the old one was stored.
                    ReadFieldValue(v, f);
                    v = ApplyHelpers(AZone, hwAfterRead, &f->fHelpers, v);
                    v = ApplyHelpers(AZone, hwBeforePost, &f->fHelpers, v);
                } catch (const EImporterException& e) {
                    // An exception does not stop the import here: the test goes on with whatever v
                    // held at that point.
                    Log(QStringLiteral("Exception: zone %1, condition field %2, error %3")
                            .arg(AZone->fname, f->Name(), e.message()),
                        false, 0);
                }
                // An empty cell is no change, so lines that leave the field blank continue the
                // same record.
                if (!v.isValid() || (f->fFieldDef->ftype == iftString && isEmptyText(v)))
                    return false;
                if (!f->Value.isValid())
                    return true;
                // Compared as text, because the held value may have been converted to a number or
                // a date while the new one is still a string.
                return ValueToText(v) != ValueToText(f->Value);
            }
            }
            return false;
        };
        // With no conditions listed, And yields true and starts a record on each line, while Or
        // yields false.
        bool result = AZone->fNewrecOperator == nroAnd;
        for (const auto& c : AZone->fNewrecConditions) {
            const bool r = test(c.get());
            if (AZone->fNewrecOperator == nroAnd && !r) {
                result = false;
                break;
            }
            if (AZone->fNewrecOperator == nroOr && r) {
                result = true;
                break;
            }
        }
        if (result) {
            if (Detail())
                Log(QStringLiteral("All conditions met in zone %1, closing...").arg(AZone->fname), true, 0);
            // Must run before the line is read: the fields still hold the previous record, which
            // is posted here, and the line's values then start the next one.
            CloseLevelAndNone(AZone->fLevel);
            // A failed check holds for one record; the new one starts without it.
            AZone->IgnoreCurrentRec = false;
            if (isNone(AZone->fLevel) && AZone->fZoneType == ztSheetSwitch) {
                // ProcessTab acts on this after the remaining zones have analyzed the line.
                m_run.SheetSwitchTriggered = true;
                Log(QStringLiteral("  SheetSwitch triggered on zone %1").arg(AZone->fname), false, 0);
            }
        }
        // Zones of the none level read no data unless they are of type ztTable or ztNone; the
        // others there serve for their conditions alone.
        if ((!isNone(AZone->fLevel) || AZone->fZoneType == ztTable || AZone->fZoneType == ztNone) && !UserAbort
            && !FatalError)
            FillZoneWithData(AZone, false);
    }
    // Runs even when this zone is inactive on the line. Children come after their parent has
    // stored its values, so a parent's new record is already under way when theirs start.
    for (TImpZone* c : Zones)
        if (c->fParent == AZone && c != AZone)
            AnalyzeLine(c);
    if (Detail())
        Log(QStringLiteral("Exit AnalyzeLine(%1)").arg(AZone->fname), true, -5);
}

// Reads the zone's fields for one line in two phases: first each field is read and checked into a
// buffer, then the buffer is stored in the record. A check that fails late in the line can thus
// still drop the values of fields read before it.
void TImporter::FillZoneWithData(TImpZone* AZone, bool BeforeHeaders)
{
    if (!AZone->ZoneIsActive)
        return;
    // The values kept for phase 2, in a buffer the next line reuses.
    struct Kept {
        std::vector<std::pair<TImpZoneField*, QVariant>>& owner;
        std::vector<std::pair<TImpZoneField*, QVariant>> values;
        explicit Kept(std::vector<std::pair<TImpZoneField*, QVariant>>& o) : owner(o), values(std::move(o))
        {
            values.clear();
        }
        // Clearing keeps the capacity, so the next line need not allocate again. As a destructor
        // it returns the buffer on early returns and exceptions too.
        ~Kept()
        {
            values.clear();
            owner = std::move(values);
        }
    } keptBuffer(m_kept);
    auto& kept = keptBuffer.values;
    for (TImpZoneField* f : AZone->fFields) {
        if (m_run.AbortTab || m_run.AbortFile)
            return;
        // A field without a column takes its forced value, or else its default. This comes before
        // the BeforeHeaders test, so such values are also stored during the header search.
        if (f->fStart < 1) {
            if (f->forcedvalue.isValid())
                kept.emplace_back(f, f->forcedvalue);
            else if (f->defaultvalue.isValid())
                kept.emplace_back(f, f->defaultvalue);
            continue;
        }
        if (BeforeHeaders && !f->FillBeforeHeadersFound)
            continue;
        // As with zones, a field tied to the current sub-zone is read without its activity pattern
        // being tested.
        const bool tied = f->fSubZone && f->fSubZone == m_run.CurrentSubZone;
        if (!tied && !f->fIsActiveRegex.isEmpty()) {
            if (!MatchAtPos(AZone, f->fIsActiveRegex, f->fIsActiveStart, f->fIsActiveLength, f->fIsActiveRowDelta,
                            hwBeforeCheckActive, &f->fHelpers)) {
                if (Detail()) {
                    QVariant content;
                    GetStringAtPos(content, f->fIsActiveStart, f->fIsActiveLength, f->fIsActiveRowDelta, false);
                    Log(QStringLiteral("Field %1.%2 : ActiveTestFailed, regex=%3, content=%4")
                            .arg(AZone->fname, f->Name(), f->fIsActiveRegex, ValueToText(content)),
                        true, 0);
                }
                continue;
            }
            if (Detail())
                Log(QStringLiteral("Field %1.%2 : ActiveTestOk, regex=%3")
                        .arg(AZone->fname, f->Name(), f->fIsActiveRegex),
                    true, 0);
        } else if (tied) {
            if (Detail())
                Log(QStringLiteral("Field %1.%2 : SubZone ok").arg(AZone->fname, f->Name()), true, 0);
        }
        auto& entry = kept.emplace_back(); // read in place, dropped when not kept
        entry.first = f;
        // This reference stays good because nothing is added to the buffer until the next field.
        QVariant& v = entry.second;
        ReadFieldValue(v, f);
        if (f->fHelpers.Count() > 0)
            v = ApplyHelpers(AZone, hwAfterRead, &f->fHelpers, std::move(v));
        // The default goes in before the check, so it has to pass the check like a value that was
        // read.
        if (f->defaultvalue.isValid() && textIsEmpty(v))
            v = f->defaultvalue;

        bool failed = false;
        QString shownPattern;
        if (f->fCheckType == ctRegex) {
            failed = !CheckMatches(f->fCheckRegex, ValueToText(v), shownPattern);
        } else if (f->fCheckType == ctChange) {
            // Fails when the value is the same as before. Validity is compared as well, since an
            // unset value and an empty string have the same text but are different values.
            failed = ValueToText(v) == ValueToText(f->OldValue) && v.isValid() == f->OldValue.isValid();
        }
        bool store = true;
        if (failed) {
            switch (f->fOnFail) {
            // faNull and faEmpty keep the entry and replace its value; the other actions discard
            // it. For a field that is not text, empty and unset come to the same.
            case faNull: v = QVariant(); break;
            case faEmpty: v = f->fFieldDef->ftype == iftString ? QVariant(QString()) : QVariant(); break;
            case faIgnoreZone:
                store = false;
                // Done once: a second failing field finds the zone already invalid. The remaining
                // fields are still read, but once headers are complete the test before phase 2
                // discards them all.
                if (AZone->isvalid) {
                    Log(QStringLiteral("Ligne %1: faIgnoreZone pour %2.%3 - Valeur = %4")
                            .arg(currligne + 1)
                            .arg(AZone->fname, f->Name(), ValueToText(v)),
                        false, 0);
                    AZone->CloseRecord(true);
                    AZone->isvalid = false;
                    AZone->ZoneIsExcluded = true;
                    AZone->ZoneIsActive = false;
                }
                break;
            case faIgnoreRec:
            case faIgnoreTab:
                store = false;
                // During the header search there is no record to ignore, so just this value is
                // dropped.
                if (BeforeHeaders)
                    break;
                if (AZone->isopen) {
                    AZone->isopen = false;
                    Log(QStringLiteral("Ligne %1: CheckFail/IgnoreRec sur le champ %2 : Valeur=\"%3\" Regex=%4")
                            .arg(currligne + 1)
                            .arg(f->Name(), ValueToText(v), shownPattern),
                        true, 0);
                    // Opening the record had raised the serial, so it goes back to the last one
                    // posted. With 7 posted and 8 taken by this record, it returns to 7 and the
                    // next record gets 8 again.
                    if (!AZone->IgnoreCurrentRec && AZone->fHasStorableFields && AZone->fLevel)
                        AZone->fLevel->Serial = AZone->fLevel->LastSerialPosted;
                }
                // faIgnoreTab does all that faIgnoreRec does and also ends the sheet. A record
                // that is already being ignored can no longer end it.
                if (f->fOnFail == faIgnoreTab && !AZone->IgnoreCurrentRec && AZone->isvalid) {
                    AZone->isvalid = false;
                    m_run.AbortTab = true;
                    Log(QStringLiteral("Ligne %1: faIgnoreTab pour %2.%3 - Valeur = %4")
                            .arg(currligne + 1)
                            .arg(AZone->fname, f->Name(), ValueToText(v)),
                        false, 0);
                }
                Log(QStringLiteral("CurrZ.IgnoreCurrentRec:=true; (faIgnoreRec sur %1.%2)")
                        .arg(AZone->fname, f->Name()),
                    true, 0);
                // Stays set until the record is closed, so further lines of the same record are
                // dropped too and CloseLevel does not post it.
                AZone->IgnoreCurrentRec = true;
                break;
            case faFatalError:
                store = false;
                // An ignored record cannot abort anything. FatalError also stops DoImport from
                // taking further files, while AbortFile alone does not.
                if (!AZone->IgnoreCurrentRec) {
                    FatalError = true;
                    m_run.AbortFile = true;
                }
                break;
            case faAbortFile:
                store = false;
                if (!AZone->IgnoreCurrentRec)
                    m_run.AbortFile = true;
                break;
            }
            if (OnLog && !f->fOnFailMessage.isEmpty()) {
                QString m = f->fOnFailMessage;
                m.replace(QStringLiteral("%s"), ValueToText(v));
                Log(Msg_CheckFailed.format({QString::number(currligne + 1), f->Name(), m}), false, 0);
                // ProcessTab keeps this text as the sheet's error if nothing was imported, so the
                // user sees the failed check instead of the general message.
                status_lasterror = m;
            }
        }
        if (!store)
            kept.pop_back();
    }
    // A line that aborts stores none of its values, not even those read before the failing field.
    if (m_run.AbortTab || m_run.AbortFile || kept.empty() || !(AZone->isvalid || BeforeHeaders))
        return;
    for (auto& [f, v] : kept) {
        // Sticky values are still taken from an ignored record, because later records may rely on
        // them.
        if (AZone->IgnoreCurrentRec && !f->fIsSticky)
            v = QVariant();
        if (!AZone->IgnoreCurrentRec) {
            // The fallback comes before the helpers, so they also work on a value carried over
            // from earlier.
            if (f->fIsSticky && !v.isValid())
                v = f->OldValue;
            if (f->fHelpers.Count() > 0)
                v = ApplyHelpers(AZone, hwBeforePost, &f->fHelpers, std::move(v));
        }
        // Conversion to the field's type comes last, so checks and helpers have worked on the text
        // as it was read.
        if (f->ReadAsString && v.isValid()) {
            const QString t = ValueToText(v);
            try {
                switch (f->fFieldDef->ftype) {
                case iftInteger: v = TextToInteger(t); break;
                case iftFloat: v = TextToFloat(t); break;
                case iftBoolean: v = TextToBoolean(t); break;
                case iftDate: v = TextToDate(t); break;
                default: break;
                }
            } catch (const EImporterException& e) {
                ShowMessage(QStringLiteral("Exception %1, champ=%2, value=%3").arg(FailureText(e), f->Name(), t),
                            MessageKind::Error);
                // No method above this one catches it, so it leaves DoImport and ends the run; the
                // message names the field and its text first.
                throw;
            }
        }
        const QString* text = HeldText(v);
        // An empty cell neither overwrites a value nor opens a record, which lets a record gather
        // its values over several lines. Clearing a text field takes the "*NULL*" marker.
        if (!v.isValid() || (text && text->isEmpty()))
            continue;
        if (Detail())
            Log(QStringLiteral("%1.%2 : %3").arg(AZone->fname, f->Name(), ValueToText(v)), true, 0);
        // The text points into v, so it must not be used after this assignment. The length counts
        // UTF-16 units.
        if (text && f->fFieldDef->fMaxLength > 0 && text->size() > f->fFieldDef->fMaxLength)
            v = text->left(f->fFieldDef->fMaxLength);
        f->Value.swap(v); // the value it held goes with the buffer
        // A record opens with its first value that is not empty, so blank lines use no serial. The
        // serial rises just for zones with storable fields whose record is not being ignored.
        if (!BeforeHeaders && !AZone->isopen) {
            if (!AZone->IgnoreCurrentRec && AZone->fHasStorableFields && AZone->fLevel) {
                ++AZone->fLevel->Serial;
                if (Detail())
                    Log(QStringLiteral("Serial++ %1.%2").arg(AZone->fLevel->fname).arg(AZone->fLevel->Serial), true, 0);
            }
            AZone->isopen = true;
            // Runs right after the first value is stored, so the line's later fields are not yet
            // visible to the script.
            if (AZone->OnOpenProg) {
                m_run.CurrentZone = AZone;
                RunScript(AZone->OnOpenProg, AZone, false);
            }
        }
    }
}

// ---------------------------------------------------------------- closing records

bool TImporter::IsOpenUpward(const TImpZone* AZone)
{
    // A loop of parents (a filter may name one) is open when every zone of
    // it is: after as many steps as there are zones, the loop has been seen.
    const int bound = AZone && AZone->fImporter ? AZone->fImporter->Zones.Count() : 10000;
    // A chain without a loop cannot have more steps than there are zones. Each step needs an open
    // zone, so one closed ancestor makes the answer false; a null zone counts as open.
    int steps = 0;
    for (const TImpZone* z = AZone; z; z = z->fParent) {
        if (!z->isopen)
            return false;
        if (++steps > bound)
            return true;
    }
    return true;
}

// Closes the none level and the given level with the levels below them. MustBeClosed is raised on
// all levels first, and CloseLevel lowers it where a record was closed, so a level reached through
// several zones is not closed again.
void TImporter::CloseLevelAndNone(TImpLevel* ALevel)
{
    for (TImpLevel* l : Levels)
        l->MustBeClosed = true;
    if (m_none)
        CloseLevel(m_none, 0);
    if (ALevel)
        CloseLevel(ALevel, 0);
}

// Finishes the open records of a level: completes their values, runs the post script, then hands
// them to OnPost or adds them to the zone's table. ADepth ends the recursion if level parents form
// a loop.
void TImporter::CloseLevel(TImpLevel* ALevel, int ADepth)
{
    if (!ALevel->MustBeClosed || ADepth > Levels.Count())
        return;
    if (Detail())
        Log(QString(2 * ADepth, u' ') + QStringLiteral("* CloseLevel %1 *").arg(ALevel->fname), true, 0);
    // Child levels go first. IsOpenUpward needs the parent zones to be open, and this level's
    // zones are marked closed further down, after which the children's records would no longer be
    // posted.
    for (TImpZone* z : Zones)
        if (z->isvalid && z->fLevel && z->fLevel->fParent == ALevel && z->fLevel != ALevel)
            CloseLevel(z->fLevel, ADepth + 1);
    TImpZone* lastOfLevel = nullptr;
    for (TImpZone* z : Zones) {
        if (z->fLevel != ALevel)
            continue;
        lastOfLevel = z;
        for (TImpZoneField* f : z->fFields) {
            if (f->fIsSticky && !f->Value.isValid())
                f->Value = f->OldValue;
            else if (f->fFieldDef->ftype == iftString && isNullMarker(f->Value))
                f->Value = QString();
        }
        if (IsOpenUpward(z) && !z->IgnoreCurrentRec && z->isvalid) {
            // The script may change values, so texts in fields that have a column are cut to their
            // maximum length once more afterwards.
            if (z->OnPostProg) {
                m_run.CurrentZone = z;
                RunScript(z->OnPostProg, z, true);
                for (TImpZoneField* f : z->fFields)
                    if (const QString* t = HeldText(f->Value);
                        t && f->fStart >= 1 && f->fFieldDef->fMaxLength > 0 && t->size() > f->fFieldDef->fMaxLength)
                        f->Value = t->left(f->fFieldDef->fMaxLength);
            }
            // Table zones collect their rows in memory and do not go through OnPost. Fields
            // without a value, or without a column in the table, leave no entry in the row.
            if (z->fZoneType == ztTable) {
                if (z->fImpTable) {
                    QVariantList row;
                    row.resize(z->fImpTable->columns.size());
                    for (TImpZoneField* f : z->fFields)
                        if (f->Value.isValid()) {
                            const int c = z->fImpTable->ColumnIndex(f->fFieldDef->fname);
                            if (c >= 0)
                                row[c] = f->Value;
                        }
                    z->fImpTable->rows.push_back(std::move(row));
                }
            } else if (IsOpenUpward(z) && z->fHasStorableFields && OnPost) {
                bool save = true;
                // Every field with a save pattern has to match it; the first that does not keeps
                // the record from OnPost.
                for (TImpZoneField* f : z->fFields)
                    if (!f->fSaveRegex.isEmpty()) {
                        if (!QRegularExpression(f->fSaveRegex).match(ValueToText(f->Value)).hasMatch()) {
                            save = false;
                            break;
                        }
                    }
                if (save)
                    OnPost(this, z);
                else
                    Log(QStringLiteral("Zone %1 : SaveRegex fail").arg(z->fname), true, 0);
                // Also reached by a record that its save pattern held back, so that record uses up
                // its serial and the sheet counts as having posted data.
                ALevel->LastSerialPosted = ALevel->Serial;
                m_run.SomeDataPosted = true;
            }
            z->CloseRecord(false);
            ALevel->MustBeClosed = false;
        } else if (z->IgnoreCurrentRec) {
            Log(QStringLiteral("Zone %1 : IgnoreCurrentRec").arg(z->fname), true, 0);
            z->CloseRecord(false);
        }
        // Applies to every zone of the level, whether or not its record was posted.
        z->isopen = false;
        z->IgnoreCurrentRec = false;
    }
    // The children of the level's last zone lose their values, sticky memory included, so nothing
    // from the old parent's children carries over to the next parent.
    if (lastOfLevel)
        for (TImpZone* c : Zones)
            if (c->fParent == lastOfLevel && c != lastOfLevel)
                for (TImpZoneField* f : c->fFields) {
                    f->Value = QVariant();
                    f->OldValue = QVariant();
                    f->LastLineValue = QVariant();
                    f->LastNonEmptyValue = QVariant();
                }
}

// ---------------------------------------------------------------- the run

void TImpRunState::Reset(impResetEvent ire, impEngine engine)
{
    // These three belong to the whole file. A new sheet must leave StartAtLine and SheetIndex
    // alone, because the sheet loop uses them to find its place.
    if (ire == ireNewFile) {
        SheetIndex = 0;
        AbortFile = false;
        StartAtLine = -1;
    }
    SheetSwitchTriggered = false;
    CurrentSubZone = nullptr;
    // The forward-only stream keeps its place: the sheet loop steps it to
    // the first line of a sub-sheet.
    if (engine != eeStreamReader)
        zsr_lastlinenumber = -1;
    // Set by ProcessTab on the first data line; while it is negative the every-nth-line condition
    // does not match.
    FirstLineNumberAfterHeaders = -1;
    cachedRow = -2;
}

// Run state, zones and levels are reset first, because the header status of a new sheet is worked
// out from them. If no header has to be found, the sheet is ready for data before its first line.
void TImporter::ResetRunTimeData(impResetEvent ire)
{
    m_run.Reset(ire, Engine);
    for (TImpZone* z : Zones)
        z->ResetRunTimeData(ire);
    for (TImpLevel* l : Levels)
        l->ResetRunTimeData(ire);
    if (ire == ireNewTab) {
        UpdateHeaderStatus();
        StartReadingData();
    }
}

// Processes one sheet, or one sub-sheet from StartAtLine on, and leaves its outcome in
// status_lastresult and status_lasterror.
void TImporter::ProcessTab(bool CheckOnly)
{
    Log(IsWorkbook() ? QStringLiteral("Processing tab \"%1\"").arg(status_tabname) : QStringLiteral("Processing file"),
        true, 0);
    m_run.AbortTab = false;
    status_lastresult = prsOk;
    status_lasterror.clear();
    m_run.SomeDataPosted = false;
    currligne = m_run.StartAtLine;
    m_run.StartAtLine = -1;
    Progress(petNewtab);
    ResetRunTimeData(ireNewTab);
    if (MaxLigne > -100) {
        for (;;) {
            ++currligne;
            // Cleared for each line, so a skip applies to one line alone. A skipped line still
            // goes through the end tests below.
            m_run.TransformerAction = itaNone;
            if (!IsWorkbook() && Transformers.Count() > 0) {
                ApplyTransformers(TextLine(currligne));
            } else if (!IsWorkbook() && Engine == eeStreamReader) {
                StreamGetLine(currligne); // keeps the forward-only stream in step
            }
            if (m_run.TransformerAction != itaSkipLine) {
                UpdateHeaderStatus();
                if (m_run.AllGlobalHeadersFound) {
                    if (m_run.FirstLineNumberAfterHeaders < 0) {
                        m_run.FirstLineNumberAfterHeaders = currligne;
                        QStringList valid;
                        for (TImpZone* z : Zones)
                            if (z->isvalid && !z->ZoneIsExcluded)
                                valid << z->fname;
                        Log(QStringLiteral("Headers found, valid zones : ") + valid.join(QStringLiteral(", ")), false,
                            0);
                    }
                    Progress(petNewline);
                    // Only zones without a parent are started here; AnalyzeLine reaches the
                    // others.
                    for (TImpZone* z : Zones)
                        if (!z->fParent) {
                            AnalyzeLine(z);
                            for (TImpZoneField* f : z->fFields)
                                f->LastLineValue = f->Value;
                        }
                    if (m_run.SheetSwitchTriggered) {
                        Log(QStringLiteral("--- SheetSwitch %1 -------------------------").arg(currligne), false, 0);
                        // The records open at the switch belong to the sub-sheet that ends here,
                        // so they are closed before anything is reset.
                        for (TImpZone* z : Zones)
                            if (!z->fParent)
                                CloseLevelAndNone(z->fLevel);
                        Progress(petEndTab);
                        ResetRunTimeData(ireNewTab);
                        m_run.StartAtLine = currligne - 1;
                        m_run.SheetSwitchTriggered = false;
                    }
                } else {
                    SearchHeaders();
                    UpdateHeaderStatus();
                    StartReadingData();
                }
            }
            // The end tests stand after the work, so one line is handled even when MaxLigne is -1.
            if (currligne >= MaxLigne)
                break;
            // MaxHeader is a number of lines: with 10 the search gives up after line index 9.
            if (currligne + 1 == MaxHeader && !m_run.AllGlobalHeadersFound)
                break;
            if (m_run.StartAtLine >= 0 || m_run.AbortTab || m_run.AbortFile || UserAbort || FatalError)
                break;
            if (CheckOnly && m_run.AllGlobalHeadersFound)
                break;
        }
    }
    // No further line will start a new record, so the last records of the sheet have to be closed
    // and posted here.
    if (m_run.AllGlobalHeadersFound) {
        m_run.SomeheadersFound = true;
        for (TImpZone* z : Zones)
            if (!z->fParent)
                CloseLevelAndNone(z->fLevel);
    } else if (OnLog) {
        Log((IsWorkbook() ? QStringLiteral("Onglet ") + status_tabname + QStringLiteral(" - ") : QString())
                + Err_HeadersNotFound.text(),
            false, 0);
        UpdateHeaderStatus();
        for (TImpLevel* l : Levels) {
            bool hasValid = false;
            for (TImpZone* z : Zones)
                if (z->fLevel == l && z->isvalid)
                    hasValid = true;
            if (!hasValid && !isNone(l))
                Log(Err_ZonelessLevel.format({l->fname}), false, 0);
        }
        const QStringList expected = ExpectedHeadersNotFound();
        if (!expected.isEmpty())
            Log(Msg_ExpectedHeaders.format(
                    {QStringLiteral("« ") + expected.join(QStringLiteral(" », « ")) + QStringLiteral(" »")}),
                false, 0);
        DumpZones();
    }
    // The order sets which outcome is reported: an abort hides a fatal error, and both hide
    // missing headers. Nothing imported comes last and keeps a check message that is already
    // there.
    if (UserAbort) {
        status_lastresult = prsUserAbort;
        status_lasterror = Msg_UserInterrupt.format({QString::number(currligne + 1)});
    } else if (FatalError) {
        status_lastresult = prsFatalError;
        status_lasterror = Err_FatalError;
    } else if (!m_run.AllGlobalHeadersFound) {
        status_lastresult = prsHeadersNotFound;
        status_lasterror = Err_HeadersNotFound;
        const QStringList expected = ExpectedHeadersNotFound();
        if (!expected.isEmpty())
            status_lasterror +=
                QStringLiteral(". ")
                + Msg_ExpectedHeaders.format(
                    {QStringLiteral("« ") + expected.join(QStringLiteral(" », « ")) + QStringLiteral(" »")});
    } else if (!m_run.SomeDataPosted) {
        status_lastresult = prsNothingImported;
        if (status_lasterror.isEmpty())
            status_lasterror = Err_NothingImported;
    }
    Progress(petEndTab);
}

// Runs the whole import and returns one result for all files. With CheckOnly each file is followed
// just until a sheet with complete headers is found.
impProcessResultStatus TImporter::DoImport(bool CheckOnly, int AMaxLigne, TImporterLogCallback AOnLog,
                                           TImporterProgressCallback AOnProgress, TImporterPostCallback AOnPost,
                                           TImporterReloadCallback AOnReload, TImporterResaveCallback AOnResave)
{
    OnLog = std::move(AOnLog);
    OnProgress = std::move(AOnProgress);
    OnPost = std::move(AOnPost);
    OnReload = std::move(AOnReload);
    OnResave = std::move(AOnResave);
    UserAbort = false;
    FatalError = false;
    m_run.SomeDataPosted = false;
    status_action = Msg_AnalyzingFile;
    // Its destructor reports the final status and releases the mapping on every way out,
    // exceptions included. Each return must therefore set status_action beforehand.
    struct Closing {
        TImporter* m;
        ~Closing()
        {
            m->Progress(petStatusupdate);
            m->Log(m->status_action, false, 0);
            m->m_run.mmt.reset();
        }
    };
    Progress(petStatusupdate);
    Closing closing{this};
    if (FFilenames.isEmpty()) {
        status_action = Err_NoFilesAdded;
        return prsFatalError;
    }
    // The two fields are given the addresses of the values in m_run, which are then set for each
    // file and each sheet.
    AddGlobalField(QStringLiteral("filename"), iftString, &m_run.fileName);
    AddGlobalField(QStringLiteral("tabname"), iftString, &m_run.tabName);
    m_run.fileName = QString();
    m_run.tabName = QString();
    m_run.currFilenumber = 0;
    for (const QString& file : std::as_const(FFilenames)) {
        if (UserAbort || FatalError)
            break;
        // Set before OpenFile, because the test below reads the outcome of opening from this
        // status.
        status_lastresult = prsOk;
        status_lasterror.clear();
        Progress(petNewfile);
        OpenFile(file);
        m_run.fileName = QFileInfo(file).fileName();
        if (status_lastresult == prsOk) {
            // A file cut inside quotes: its last record is no line and the
            // file is reported damaged, once the lines before are read.
            const QString cut =
                m_run.unterminatedAt > 0
                    ? Msg_UnterminatedQuote.format({QFileInfo(file).fileName(), QString::number(m_run.unterminatedAt)})
                    : QString();
            if (!cut.isEmpty())
                Log(cut, false, 0);
            ResetRunTimeData(ireNewFile);
            if (OnBOFProg) {
                m_run.CurrentZone = nullptr;
                RunScript(OnBOFProg, nullptr, false);
            }
            // The index stays on the same sheet after a sheet switch, and StartAtLine keeps the
            // loop going until the last sub-sheet is done.
            while ((m_run.SheetIndex <= m_run.MaxSheetIndex || m_run.StartAtLine >= 0) && !UserAbort && !FatalError) {
                if (IsWorkbook()) {
                    if (m_run.SheetIndex > m_run.MaxSheetIndex || !m_run.workbook)
                        break;
                    m_run.sheet = &m_run.workbook->sheet(m_run.SheetIndex);
                    MaxLigne = Engine == eeXlsRW ? m_run.sheet->lastRow() : m_run.sheet->lastDataRow();
                    status_tabname = m_run.sheet->name();
                } else {
                    if (Engine == eeMemoryMap)
                        MaxLigne = m_run.mmt ? m_run.mmt->Count() - 1 : -1;
                    else if (Engine == eeStreamReader) {
                        // Counted when the file was opened; read again from its start.
                        m_run.zsr->rewind();
                        // The remembered line has to match the stream's place, so both are cleared
                        // with the rewind.
                        m_run.zsr_lastlinenumber = -1;
                        m_run.zsr_lastline.clear();
                        if (m_run.StartAtLine >= 0) // a sub-sheet: step the stream up to its line
                            for (int i = 0; i <= m_run.StartAtLine; ++i)
                                StreamGetLine(i);
                        MaxLigne = m_run.zsrLineCount - 1;
                    } else
                        MaxLigne = m_run.sl ? m_run.sl->Count() - 1 : -1;
                    status_tabname.clear();
                }
                m_run.tabName = status_tabname;
                // AMaxLigne is a number of lines and MaxLigne an index, so 50 gives 49. With 0 or
                // less the sheet's own end holds.
                if (AMaxLigne > 0)
                    MaxLigne = AMaxLigne - 1;
                ProcessTab(CheckOnly);
                if (CheckOnly && m_run.SomeheadersFound)
                    break;
                // After a sheet switch StartAtLine is set and the same sheet is taken again from
                // there.
                if (m_run.StartAtLine == -1)
                    ++m_run.SheetIndex;
            }
            m_run.mmt.reset();
            if (OnEOFProg) {
                m_run.CurrentZone = nullptr;
                RunScript(OnEOFProg, nullptr, false);
            }
            // Set after the sheets, because ProcessTab overwrites the status for each one and
            // would hide the damage.
            if (!cut.isEmpty() && !CheckOnly && !UserAbort && !FatalError) {
                status_lastresult = prsFileLoadError;
                status_lasterror = cut;
            }
        } else {
            Log(status_lasterror, false, 0);
        }
        Progress(petEndFile);
        Log(QString(), false, 0);
        ++m_run.currFilenumber;
    }
    impProcessResultStatus result;
    if (UserAbort) {
        result = prsUserAbort;
        status_action = Msg_UserInterrupt.format({QString::number(currligne + 1)});
    } else if (FatalError) {
        result = prsFatalError;
        // From here down the last file's load error comes before success. The status is reset for
        // each file, so an earlier file's load error shows in the log and not in the result.
        status_action = Err_FatalError;
    } else if (status_lastresult == prsFileLoadError) {
        result = prsFileLoadError;
        status_action = Err_FileLoadError.text() + QStringLiteral(" : ") + status_lasterror;
    } else if (m_run.SomeheadersFound) {
        // One sheet with complete headers is enough for this result, even if other sheets had
        // none.
        result = prsOk;
        status_action = Msg_ImportFinished;
    } else {
        result = prsHeadersNotFound;
        status_action = Err_HeadersNotFound;
    }
    return result;
}

} // namespace vesk
