/*
 * Turns the zones the importer posts into table rows and reworks them into works, holders, shares
 * and chains. OnImporterPost hands each zone to post, which adds a row, links it to its parents by
 * their current serials and copies the field values. The work's zone closes the group: finishWork
 * looks up holder and share rows already stored under that work's id, so they must be posted
 * before it. After the read, PostImport rescales shares and SelectBestScores chooses among works
 * with the same code. Reset must precede each read, because the chain flag and the complement link
 * field last for a whole read.
 */
#include "CatalogueReading.h"

#include "shell/Ravav32.h"

#include <QRegularExpression>
#include <QTime>

#include <array>

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Err_EmptyPrimaryCode,
                    "Empty code for a \"primary\" key (%s). Please ask technical support to change the keytype to "
                    "\"unique\" in the filter");
VESK_RESOURCESTRING(ImportCatalogues, Info_AdjustingShares, "Ajustement des parts");
} // namespace ImportCatalogues

namespace {

// The comparison is exact, letter case included. A row whose role is in neither this list nor the
// writers' adds nothing to the chain sums and gets no membership, though its keys can still give
// it a chain letter.
bool isPublisherRole(const QString& role)
{
    return role == u"E" || role == u"CE" || role == u"SE" || role == u"ADM";
}

bool isWriterRole(const QString& role)
{
    return role == u"A" || role == u"C" || role == u"CA" || role == u"AC" || role == u"AD" || role == u"AR";
}

using Shares = std::array<double, 6>;

// One chain of a work, numbered from 1, and one membership of a holder in
// a chain (the holder-in-work row it came from, 0 once that row took it).
struct DirtyChain {
    // Also the place in the vector plus one, so chain n is chains[n - 1]; chains must therefore
    // never be removed or reordered.
    int id = 0;
    QString key, key2;
    int memberCount = 0;
    // Totals of the publishers' shares, in the order of ChainShareColumns.
    Shares sums{};
};
struct ChainMember {
    int chainIndex = 0;
    int idAdInOeu = 0;
    QVariant idad;
    Shares shares{};
    QVariant role, controlled;
    // For each share column, the sums of all the chains this holder row belongs to, added up; it
    // is the divisor when the row's share is split.
    Shares chainTotals{};
};

// The chain whose keys match: the first key when it is given, or the
// second when it is given. An empty key matches nothing.
int matchingChain(const std::vector<DirtyChain>& chains, const QString& key, const QString& key2)
{
    // The oldest chain wins when the two keys fit different chains; 0 means no match, which is why
    // ids start at 1.
    for (const DirtyChain& c : chains)
        if ((!key.isEmpty() && c.key == key) || (!key2.isEmpty() && c.key2 == key2))
            return c.id;
    return 0;
}

} // namespace

const std::array<int, 6>& ChainShareColumns()
{
    // The order matters: Shares arrays are indexed by it, and the field names listed in PostImport
    // must follow the same order.
    static const std::array<int, 6> columns{AdInOeu::qpdepsacem, AdInOeu::qpdrmsacem, AdInOeu::qpphonosacem,
                                            AdInOeu::mechowned,  AdInOeu::perfowned,  AdInOeu::syncowned};
    return columns;
}

QString CleanCode(const QString& code)
{
    return StripLeadingZeros(code.trimmed());
}

void CompleteHolderName(CatTable& vAd, int row)
{
    // A name that is already there is kept. Otherwise "DUPONT" and "Jean" give "DUPONT Jean", and
    // a first name alone gives just "Jean", without a leading blank.
    if (!vAd.isBlank(row, Ad::name))
        return;
    if (vAd.isNull(row, Ad::lastname) && vAd.isNull(row, Ad::firstname))
        return;
    QString name = vAd.text(row, Ad::name);
    if (!vAd.isBlank(row, Ad::lastname))
        name = vAd.text(row, Ad::lastname);
    if (!vAd.isNull(row, Ad::firstname)) {
        if (!name.isEmpty())
            name += u' ';
        name += vAd.text(row, Ad::firstname);
    }
    vAd.set(row, Ad::name, name);
}

QVariant DurationOfText(const QString& text)
{
    static const QRegularExpression hms(QStringLiteral("(\\d+):(\\d+):(\\d+)"));
    static const QRegularExpression fraction(QStringLiteral("^0.\\d+"));
    // The pattern is not anchored, so a time inside a longer text is found too. Text such as
    // "3:45" fits neither pattern and gives a null value.
    const QRegularExpressionMatch m = hms.match(text);
    if (m.hasMatch()) {
        // Hours, minutes and seconds that make no time of day leave none.
        const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    if (fraction.match(text).hasMatch()) {
        const double days = StrToFloatOrZero(text);
        // The number is a part of a day: 0.25 is 21600000 ms, thus 06:00:00. The remainder keeps
        // the result within a day, since 0.9999999999 rounds to 86400000 ms, which is no valid
        // time and becomes 00:00:00.
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(std::llround(days * 86400000.0)) % 86400000));
    }
    return {};
}

void CatalogueReader::Reset()
{
    MakeChainsFromDirtyChains = false;
    shCompField = nullptr;
}

void CatalogueReader::OnImporterPost(TImporter* Sender, TImpZone* AZone)
{
    Sender->Log(QStringLiteral("--- Post(%1) ---").arg(AZone->fname), true);
    CatLevel level;
    // Zones of a level the layout does not know leave no row.
    if (!m_layout.levelOf(AZone->fLevel, level))
        return;
    try {
        post(Sender, AZone, level);
    } catch (const std::exception& e) {
        Sender->Log(QStringLiteral("--- EXCEPTION : Post(%1) --- %2").arg(AZone->fname, FailureText(e)));
        throw;
    }
    Sender->Log(QStringLiteral("--- Exit Post(%1) ---").arg(AZone->fname), true);
}

void CatalogueReader::post(TImporter* sender, TImpZone* zone, CatLevel level)
{
    // The serial is read when the zone is posted, so a child row is tied to whichever parent the
    // importer is numbering at that moment.
    auto serial = [this](CatLevel l) { return m_layout.level(l)->Serial; };
    CatTable* table = nullptr;
    int row = -1;
    switch (level) {
    case CatLevel::Work:
        table = &m_tables.vOeu;
        row = table->append();
        table->set(row, Oeu::id, serial(CatLevel::Work));
        table->set(row, Oeu::importthis, true);
        table->set(row, Oeu::KeepByScore, true);
        break;
    case CatLevel::Shareholder:
        table = &m_tables.vAd;
        row = table->append();
        table->set(row, Ad::idad, serial(CatLevel::Shareholder));
        table->set(row, Ad::idoeu, serial(CatLevel::Work));
        break;
    case CatLevel::ShInWork:
        table = &m_tables.vAdInOeu;
        row = table->append();
        table->set(row, AdInOeu::id, serial(CatLevel::ShInWork));
        table->set(row, AdInOeu::idad, serial(CatLevel::Shareholder));
        table->set(row, AdInOeu::idoeu, serial(CatLevel::Work));
        break;
    case CatLevel::ShInTerritory:
        table = &m_tables.vAdInTerr;
        row = table->append();
        table->set(row, AdInTerr::id, double(serial(CatLevel::ShInTerritory)));
        table->set(row, AdInTerr::idad, serial(CatLevel::Shareholder));
        table->set(row, AdInTerr::idoeu, serial(CatLevel::Work));
        table->set(row, AdInTerr::idadinoeu, serial(CatLevel::ShInWork));
        break;
    case CatLevel::ShChains:
        table = &m_tables.vAdChains;
        row = table->append();
        table->set(row, AdChains::id, serial(CatLevel::ShChains));
        table->set(row, AdChains::idad, serial(CatLevel::Shareholder));
        table->set(row, AdChains::idoeu, serial(CatLevel::Work));
        table->set(row, AdChains::IdAdInOeu, serial(CatLevel::ShInWork));
        break;
    case CatLevel::Phono:
        table = &m_tables.vPhono;
        row = table->append();
        table->set(row, Phono::id, serial(CatLevel::Phono));
        table->set(row, Phono::idoeu, serial(CatLevel::Work));
        break;
    case CatLevel::Message:
        table = &m_tables.vMessages;
        row = table->append();
        table->set(row, Messages::id, serial(CatLevel::Message));
        table->set(row, Messages::idoeu, serial(CatLevel::Work));
        break;
    case CatLevel::ShComplement:
        // Complements carry no ids: they wait here until the next work is finished, which applies
        // them to its holders and empties the table.
        table = &m_tables.vshComp;
        row = table->append();
        break;
    }
    // A row whose filling fails does not stay half made.
    try {
        for (TImpZoneField* zf : zone->fFields) {
            // Fields without a value are skipped, so their columns keep what the switch above gave
            // them, or nothing.
            if (!zf->Value.isValid() || zf->Value.isNull() || !zf->fFieldDef || !zf->fFieldDef->fFieldLink)
                continue;
            auto* field = static_cast<TInternalField*>(zf->fFieldDef->fFieldLink);
            // One such field is enough to have chains built for each work finished from then on,
            // until Reset.
            if (field->fname == u"dirtychain" && zf->WasOnceValid)
                MakeChainsFromDirtyChains = true;
            table->set(row, field->flink, zf->Value);
            sender->Log(QStringLiteral("  %1: %2").arg(field->fname, table->text(row, field->flink)), true);
        }
        // Runs after the copy because these steps rework the values just stored. Codes left empty
        // by the cleaning become null, so that later null tests see them as missing.
        switch (level) {
        case CatLevel::Work: finishWork(sender, zone, row); break;
        case CatLevel::Shareholder:
            CompleteHolderName(*table, row);
            for (int c : {int(Ad::shcode1), int(Ad::shcode2)}) {
                const QString code = CleanCode(table->text(row, c));
                table->set(row, c, code.isEmpty() ? QVariant() : QVariant(code));
            }
            break;
        case CatLevel::ShComplement:
            for (int c : {int(ShComp::shcode1bis), int(ShComp::shcode2bis), int(ShComp::linkfieldvalue)}) {
                const QString code = CleanCode(table->text(row, c));
                table->set(row, c, code.isEmpty() ? QVariant() : QVariant(code));
            }
            break;
        default: break;
        }
    } catch (...) {
        // Only the row added by this call is taken out, and only while it is still the last; rows
        // already posted to other tables stay.
        if (row == table->rowCount() - 1)
            table->removeLast();
        throw;
    }
}

void CatalogueReader::CleanWorkCodeField(int row, int column, bool checkPrimary)
{
    CatTable& w = m_tables.vOeu;
    const QString code = CleanCode(w.text(row, column));
    w.set(row, column, code.isEmpty() ? QVariant() : QVariant(code));
    if (!checkPrimary || !code.isEmpty())
        return;
    // An empty code is refused only for a primary key field that does not allow it. The exception
    // passes through post, which removes the work's row, and then through OnImporterPost, which
    // logs it.
    for (const auto& field : m_layout.work())
        if (field->flink == column && field->fKeyType == ktPrimary && !field->allowemptypkey)
            throw EImporterException(ImportCatalogues::Err_EmptyPrimaryCode.format({field->fname}));
}

void CatalogueReader::finishWork(TImporter* sender, TImpZone* zone, int row)
{
    CatTable& w = m_tables.vOeu;
    if (!sender->status_tabname.isEmpty())
        w.set(row, Oeu::Onglet, sender->status_tabname);
    for (int c :
         {int(Oeu::workcode1), int(Oeu::workcode2), int(Oeu::workcode3), int(Oeu::workcode4), int(Oeu::workcode5),
          int(Oeu::workcode6), int(Oeu::workcode7), int(Oeu::workcode8), int(Oeu::workcode9)})
        CleanWorkCodeField(row, c, zone->ZoneIsActive);
    w.set(row, Oeu::duree, DurationOfText(w.text(row, Oeu::duration)));
    if (!m_tables.vshComp.isEmpty())
        applyComplement(row);
    if (MakeChainsFromDirtyChains)
        BuildChainsFromDirtyChains(w.integer(row, Oeu::id));
    // Emptied even when no holder matched, so that a complement never reaches the holders of a
    // later work.
    m_tables.vshComp.clear();
}

TInternalField* CatalogueReader::FindComplementLinkField(const QString& name) const
{
    return m_layout.shareholder().find(name);
}

void CatalogueReader::applyComplement(int workRow)
{
    CatTable& comp = m_tables.vshComp;
    CatTable& ad = m_tables.vAd;
    // The field named by the first complement met stays the link for the
    // whole read.
    if (!shCompField)
        shCompField = FindComplementLinkField(comp.text(comp.rowCount() - 1, ShComp::linkfieldname));
    if (!shCompField)
        return;
    const int linkColumn = ad.columnIndex(shCompField->fname);
    if (linkColumn < 0)
        return;
    const QList<int> holders = ad.rowsWhere(Ad::idoeu, m_tables.vOeu.integer(workRow, Oeu::id));
    const std::pair<int, int> replaced[] = {{ShComp::lastnamebis, Ad::lastname},
                                            {ShComp::firstnamebis, Ad::firstname},
                                            {ShComp::namebis, Ad::name},
                                            {ShComp::shcode1bis, Ad::shcode1},
                                            {ShComp::shcode2bis, Ad::shcode2}};
    // Complements are applied in the order they were read, so for one holder a later value
    // replaces an earlier one. If the link column is itself among those replaced, the next
    // complement is compared with the new value.
    for (int c = 0; c < comp.rowCount(); ++c)
        for (int h : holders) {
            // Nulls are ruled out first; otherwise a holder without a link value would match a
            // complement without one.
            if (ad.isNull(h, linkColumn) || comp.isNull(c, ShComp::linkfieldvalue)
                || ad.text(h, linkColumn) != comp.text(c, ShComp::linkfieldvalue))
                continue;
            for (const auto& [from, to] : replaced)
                if (!comp.isBlank(c, from))
                    ad.set(h, to, comp.at(c, from));
            CompleteHolderName(ad, h);
        }
}

// Splits a writer's share over its chains in proportion to what the publishers hold in each. Say
// the publishers have 50 in chain 1 and 30 in chain 2, and a writer with 40 has memberships naming
// 1, then 2. Its own row goes to chain 2, the last found, with 40 * 30 / 80 = 15, and a new row in
// chain 1 gets 40 * 50 / 80 = 25, so the 40 is kept.
void CatalogueReader::BuildChainsFromDirtyChains(int workId)
{
    CatTable& siw = m_tables.vAdInOeu;
    const CatTable& links = m_tables.vAdChains;
    const std::array<int, 6>& shareCols = ChainShareColumns();
    std::vector<DirtyChain> chains;
    std::vector<ChainMember> members;
    // Taken before any row is added, so the rows appended at the end are not processed again.
    const QList<int> rows = siw.rowsWhere(AdInOeu::idoeu, workId);

    auto sharesOf = [&](int row) {
        Shares s{};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = siw.real(row, shareCols[i]);
        return s;
    };
    // The chain of a holder-in-work row: its own keys, then the chains its
    // chain memberships name (the last one found wins); a row with keys
    // that match no chain starts a new one.
    auto findOrAdd = [&](int row, bool addMembers, bool useLinks) {
        const QString key = siw.text(row, AdInOeu::DirtyChain), key2 = siw.text(row, AdInOeu::DirtyChain2);
        int result = (key.isEmpty() && key2.isEmpty()) ? 0 : matchingChain(chains, key, key2);
        if (useLinks)
            for (int l : links.rowsWhere(AdChains::IdAdInOeu, siw.integer(row, AdInOeu::id, -1))) {
                const int n =
                    matchingChain(chains, links.text(l, AdChains::DirtyChain), links.text(l, AdChains::DirtyChain2));
                if (n == 0)
                    continue;
                if (addMembers) {
                    ChainMember m;
                    m.chainIndex = n;
                    m.idAdInOeu = siw.integer(row, AdInOeu::id);
                    m.idad = siw.at(row, AdInOeu::idad);
                    // The shares are copied before the writer's own row is reduced; the last loop
                    // needs the full 40 of the example, not the 15.
                    m.shares = sharesOf(row);
                    m.role = siw.at(row, AdInOeu::role);
                    m.controlled = siw.at(row, AdInOeu::controlled);
                    members.push_back(m);
                    ++chains[size_t(n - 1)].memberCount;
                }
                result = n;
            }
        if (result != 0 || (key.isEmpty() && key2.isEmpty()))
            return result;
        DirtyChain c;
        c.id = int(chains.size()) + 1;
        c.key = key;
        c.key2 = key2;
        chains.push_back(c);
        return c.id;
    };

    // Publishers give the chains their shares; writers say which chains
    // they belong to.
    for (int r : rows)
        if (isPublisherRole(siw.text(r, AdInOeu::role))) {
            // All publishers are handled before the first writer, so the chains they start can be
            // found by the writers' memberships. A publisher without keys gets 0 and gives its
            // shares to no chain.
            const int g = findOrAdd(r, true, false);
            if (g > 0) {
                const Shares s = sharesOf(r);
                for (size_t i = 0; i < s.size(); ++i)
                    chains[size_t(g - 1)].sums[i] += s[i];
            }
        }
    for (int r : rows)
        if (isWriterRole(siw.text(r, AdInOeu::role)))
            findOrAdd(r, true, true);

    // Letters, and each writer's share of its own chain.
    for (int r : rows) {
        const bool publisher = isPublisherRole(siw.text(r, AdInOeu::role));
        const int g = findOrAdd(r, false, !publisher);
        if (g <= 0)
            continue;
        // Chain 1 becomes "A", chain 2 "B" and so on.
        siw.set(r, AdInOeu::chain, QString(QChar(64 + g)));
        if (publisher || members.empty())
            continue;
        const int id = siw.integer(r, AdInOeu::id);
        Shares totals{};
        int count = 0;
        ChainMember* own = nullptr;
        for (ChainMember& m : members)
            if (m.idAdInOeu == id) {
                for (size_t i = 0; i < totals.size(); ++i)
                    totals[i] += chains[size_t(m.chainIndex - 1)].sums[i];
                ++count;
                if (!own && m.chainIndex == g)
                    own = &m;
            }
        for (ChainMember& m : members)
            if (m.idAdInOeu == id)
                m.chainTotals = totals;
        if (!own)
            continue;
        // With a single membership there is nothing to split and the share stays as read. A column
        // in which the publishers' total is 0 is left alone too, which avoids a division by zero.
        if (count > 1)
            for (size_t i = 0; i < totals.size(); ++i)
                if (totals[i] > 0)
                    siw.set(r, shareCols[i],
                            Round2(siw.real(r, shareCols[i]) * chains[size_t(g - 1)].sums[i] / totals[i]));
        // Marks the membership as served, so the last loop makes no second row for it. It must
        // follow the loops above, which find memberships by this id.
        own->idAdInOeu = 0;
    }

    // The other chains of a writer get rows of their own.
    for (const ChainMember& m : members) {
        if (m.idAdInOeu <= 0)
            continue;
        const DirtyChain& c = chains[size_t(m.chainIndex - 1)];
        const int r = siw.append();
        siw.set(r, AdInOeu::role, m.role);
        siw.set(r, AdInOeu::controlled, m.controlled);
        siw.set(r, AdInOeu::idad, m.idad);
        siw.set(r, AdInOeu::idoeu, workId);
        siw.set(r, AdInOeu::chain, QString(QChar(64 + c.id)));
        // Columns without a publishers' total stay unset here, while the writer's own row keeps
        // its full share.
        for (size_t i = 0; i < shareCols.size(); ++i)
            if (m.chainTotals[i] > 0)
                siw.set(r, shareCols[i], Round2(m.shares[i] * c.sums[i] / m.chainTotals[i]));
    }
}

// Rescales the columns marked in the filter so that each work's shares add up to about 100 after
// rounding: 30 and 20 have a total of 50 and become 60 and 40. Without a marked column nothing is
// touched and no status is shown.
void CatalogueReader::PostImport(const TImporter& importer, const std::function<void(int, int)>& step,
                                 const std::function<void(const QString&)>& status)
{
    static const QStringList shareNames{"qpdepsacem", "qpdrmsacem", "qpphonosacem",
                                        "mechowned",  "perfowned",  "syncowned"};
    std::array<bool, 6> marked{};
    bool any = false;
    for (TImpZone* zone : importer.Zones)
        for (TImpZoneField* zf : zone->fFields)
            for (TImpHelper* h : zf->fHelpers)
                if (h->fType == htUserDefined && h->fUDName.compare(u"adjustsharesto100", Qt::CaseInsensitive) == 0
                    && zf->fFieldDef) {
                    const int i = int(shareNames.indexOf(zf->fFieldDef->fname));
                    if (i >= 0)
                        any = marked[size_t(i)] = true;
                }
    if (!any)
        return;
    // The destructor clears the status text even when a step throws.
    struct StatusCleared {
        const std::function<void(const QString&)>& status;
        ~StatusCleared()
        {
            if (status)
                status(QString());
        }
    } cleared{status};
    if (status)
        status(ImportCatalogues::Info_AdjustingShares);
    CatTable& siw = m_tables.vAdInOeu;
    const std::array<int, 6>& cols = ChainShareColumns();
    const int count = siw.rowCount();
    // Totals per work, in single precision as they always were.
    QHash<int, std::array<float, 6>> totals;
    // The totals must be complete before the first share is rewritten, so there are two passes.
    // Progress covers both: with 10 rows it runs from 1 to 10, then from 11 to 20, out of 20.
    for (int r = 0; r < count; ++r) {
        if (step)
            step(r + 1, 2 * count);
        std::array<float, 6>& t = totals[siw.integer(r, AdInOeu::idoeu)];
        for (size_t i = 0; i < cols.size(); ++i)
            t[i] += float(siw.real(r, cols[i]));
    }
    for (int r = 0; r < count; ++r) {
        if (step)
            step(count + r + 1, 2 * count);
        const std::array<float, 6>& t = totals[siw.integer(r, AdInOeu::idoeu)];
        // Null shares stay null, and a total of 0 or less leaves the column as it was for that
        // work.
        for (size_t i = 0; i < cols.size(); ++i)
            if (marked[i] && t[i] > 0 && !siw.isNull(r, cols[i]))
                siw.set(r, cols[i], Round2(siw.real(r, cols[i]) * 100.0 / double(t[i])));
    }
}

void CatalogueReader::SelectBestScores()
{
    const TInternalField* key = m_layout.scoreKeyField;
    // Without a work code as score key, each work keeps the KeepByScore mark that post gave it.
    if (!key || !WorkCodeFieldNames().contains(key->fname))
        return;
    CatTable& w = m_tables.vOeu;
    // vOeu is in id order: works are added as the importer numbers them.
    int start = 0;
    while (start < w.rowCount()) {
        const QString code = w.text(start, key->flink);
        int end = start + 1;
        // Only neighbouring rows form a group; the same code met again after a different one
        // starts a new group with its own best work.
        while (end < w.rowCount() && w.text(end, key->flink) == code)
            ++end;
        int best = start;
        // The comparison is strict, so the first of equal scores wins: with 3, 5 and 5 the second
        // row is kept.
        for (int r = start + 1; r < end; ++r)
            if (w.integer(r, Oeu::score) > w.integer(best, Oeu::score))
                best = r;
        for (int r = start; r < end; ++r)
            w.set(r, Oeu::KeepByScore, r == best);
        start = end;
    }
}

} // namespace vesk
