/*
 * Groups source rows by the values of the row and column fields, accumulates the data fields for
 * each pair of heading paths, then lays the outcome out as headings and cells, and as lines of
 * text. The source is either a borrowed data set or rows handed over; the source accessors hide
 * which. Placement, hidden values and collapsed paths persist between computations, and compute
 * reads them and the source afresh without changing them. String keys made from paths tie it
 * together: figures and collapsed headings are both looked up by them. After a change of source,
 * syncFields must run before its new fields can be placed.
 */
#include "PivotTable.h"

#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

bool numeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// Null sorts before everything else and equals only null. Numbers of different types compare as
// doubles, so 2 comes before 10; values with no common kind compare by their text, where "10"
// comes before "2".
int compareValues(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull()) == 0 ? 0 : (a.isNull() ? -1 : 1);
    if (numeric(a) && numeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    return QString::compare(a.toString(), b.toString());
}

bool lessKey(const QVariantList& a, const QVariantList& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (const int c = compareValues(a[i], b[i]); c != 0)
            return c < 0;
    return a.size() < b.size();
}

// One path of values as a hash key; the types count (1 and '1' differ).
QString pathKey(const QVariantList& values, qsizetype length)
{
    // A null gets type 0, which keeps it apart from an empty string although both have empty text.
    // A length of 0 gives the empty key that grand totals use.
    QString key;
    for (qsizetype i = 0; i < length; ++i) {
        key += QString::number(values[i].isNull() ? 0 : values[i].typeId()) + u':' + PivotTable::text(values[i]);
        key += QChar(0x1f);
    }
    return key;
}

// Running figures of one data field for one pair of paths. The values 2, null, "x" and 4 give a
// sum of 6, a count of 3 and an average of 3, since text counts as a value but not as a number.
struct Acc {
    double sum = 0;
    qint64 count = 0; // non-null values
    qint64 numbers = 0;
    QVariant min, max;
    void add(const QVariant& v)
    {
        if (v.isNull())
            return;
        ++count;
        if (numeric(v)) {
            sum += v.toDouble();
            ++numbers;
        }
        if (min.isNull() || compareValues(v, min) < 0)
            min = v;
        if (max.isNull() || compareValues(v, max) > 0)
            max = v;
    }
    QVariant value(PivotSummary s) const
    {
        switch (s) {
        // Without any number the sum is null rather than 0, so a text field leaves the cell blank;
        // a count can still be 0, when all the values are null.
        case PivotSummary::Sum: return numbers ? QVariant(sum) : QVariant();
        case PivotSummary::Count: return count;
        case PivotSummary::Min: return min;
        case PivotSummary::Max: return max;
        case PivotSummary::Average: return numbers ? QVariant(sum / double(numbers)) : QVariant();
        }
        return {};
    }
};

// Takes each run of equal values at one level and recurses into it, so the keys must be sorted.
// With keys (A,x), (A,y), (B,x), two levels and subtotals, the output is A/x, A/y, A total, B/x, B
// total. If A is collapsed, one heading replaces the first three.
void buildHeadings(const QList<QVariantList>& keys, int level, int depth, const QVariantList& prefix,
                   const QSet<QString>& collapsed, bool subtotals, QList<PivotHeading>& out)
{
    // keys: sorted full keys that start with prefix
    qsizetype i = 0;
    while (i < keys.size()) {
        qsizetype j = i;
        while (j < keys.size() && compareValues(keys[j][level], keys[i][level]) == 0)
            ++j;
        QVariantList path = prefix;
        path << keys[i][level];
        if (level == depth - 1) {
            out << PivotHeading{path, false, false};
        } else if (collapsed.contains(pathKey(path, path.size()))) {
            out << PivotHeading{path, false, true};
        } else {
            buildHeadings(keys.mid(i, j - i), level + 1, depth, path, collapsed, subtotals, out);
            if (subtotals)
                out << PivotHeading{path, true, false};
        }
        i = j;
    }
}

} // namespace

// Hidden values and path keys are built on this text too, so a change of format here also changes
// how rows are filtered and grouped. Doubles follow the default locale.
QString PivotTable::text(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QLocale().toString(v.toDouble(), 'f', 2);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    return v.toString();
}

// The data set is kept by pointer and read at each call, so it must stay alive until another
// source, or null, is set.
void PivotTable::setSource(const db::DataSet* source)
{
    m_source = source;
    m_names.clear();
    m_rows.clear();
}

void PivotTable::setRows(const QStringList& fieldNames, std::vector<std::vector<QVariant>> rows)
{
    m_source = nullptr;
    m_names = fieldNames;
    m_rows = std::move(rows);
}

QStringList PivotTable::sourceFields() const
{
    if (m_source)
        return m_source->isActive() ? m_source->fieldNames() : QStringList();
    return m_names;
}

int PivotTable::sourceRowCount() const
{
    if (m_source)
        return m_source->isActive() ? m_source->rowCount() : 0;
    return int(m_rows.size());
}

QVariant PivotTable::sourceValue(int row, int field) const
{
    if (m_source)
        return m_source->valueAt(row, field);
    return m_rows[size_t(row)][size_t(field)];
}

// A source without fields, such as an inactive data set, empties the whole list and so loses every
// placement.
void PivotTable::syncFields()
{
    const QStringList names = sourceFields();
    // Backwards, so that a removal does not shift the fields still to be checked.
    for (qsizetype i = m_fields.size() - 1; i >= 0; --i)
        if (!names.contains(m_fields[i].field))
            m_fields.removeAt(i);
    for (const QString& n : names)
        if (fieldIndex(n) < 0)
            m_fields << PivotField{n, n, PivotArea::Filter, PivotSummary::Sum, {}};
}

int PivotTable::fieldIndex(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].field == field)
            return i;
    return -1;
}

// The field is taken out before counting, so the position refers to the other fields of the area.
// With A in rows, B in data and C in rows, putting D in rows at 1 skips B and inserts before C. A
// position of -1, or one past the area's end, appends to the whole list, which is also the area's
// end.
void PivotTable::setArea(const QString& field, PivotArea area, int position)
{
    const int at = fieldIndex(field);
    if (at < 0)
        return;
    PivotField f = m_fields.takeAt(at);
    f.area = area;
    // the position counts the fields of that area
    int seen = 0;
    int insertAt = int(m_fields.size());
    for (int i = 0; i < m_fields.size() && position >= 0; ++i)
        if (m_fields[i].area == area) {
            if (seen == position) {
                insertAt = i;
                break;
            }
            ++seen;
        }
    m_fields.insert(insertAt, f);
}

void PivotTable::setSummary(const QString& field, PivotSummary summary)
{
    if (const int at = fieldIndex(field); at >= 0)
        m_fields[at].summary = summary;
}

void PivotTable::setHiddenValues(const QString& field, const QSet<QString>& values)
{
    if (const int at = fieldIndex(field); at >= 0)
        m_fields[at].hidden = values;
}

// Hidden values are included. The sort works on the values before they become text, so 2 precedes
// 10.
QStringList PivotTable::values(const QString& field) const
{
    const int f = int(sourceFields().indexOf(field));
    if (f < 0)
        return {};
    QVariantList all;
    QSet<QString> seen;
    for (int r = 0; r < sourceRowCount(); ++r) {
        const QVariant v = sourceValue(r, f);
        if (!seen.contains(text(v))) {
            seen.insert(text(v));
            all << v;
        }
    }
    std::sort(all.begin(), all.end(), [](const QVariant& a, const QVariant& b) { return compareValues(a, b) < 0; });
    QStringList out;
    for (const QVariant& v : all)
        out << text(v);
    return out;
}

QStringList PivotTable::area(PivotArea a) const
{
    QStringList out;
    for (const PivotField& f : m_fields)
        if (f.area == a)
            out << f.field;
    return out;
}

void PivotTable::expandAll()
{
    m_collapsedRows.clear();
    m_collapsedColumns.clear();
}

// Collects the paths present in the source at this moment. With three row fields, a row (2020, 3,
// 5) adds {2020} and {2020, 3}, so opening 2020 afterwards shows 3 still closed under it.
void PivotTable::collapseAll()
{
    expandAll();
    const QStringList names = sourceFields();
    for (bool rows : {true, false}) {
        QList<int> idx;
        for (const QString& f : area(rows ? PivotArea::Row : PivotArea::Column))
            idx << int(names.indexOf(f));
        for (int r = 0; r < sourceRowCount(); ++r) {
            QVariantList path;
            for (qsizetype l = 0; l + 1 < idx.size(); ++l) {
                path << sourceValue(r, idx[l]);
                (rows ? m_collapsedRows : m_collapsedColumns).insert(pathKey(path, path.size()));
            }
        }
    }
}

// The values must have the types found in the headings, since the type is part of the key: a path
// given as text would not match a numeric heading.
void PivotTable::setCollapsed(bool rows, const QVariantList& values, bool collapsed)
{
    QSet<QString>& set = rows ? m_collapsedRows : m_collapsedColumns;
    if (collapsed)
        set.insert(pathKey(values, values.size()));
    else
        set.remove(pathKey(values, values.size()));
}

PivotResult PivotTable::compute() const
{
    PivotResult r;
    const QStringList names = sourceFields();
    QList<int> rowIdx, colIdx, dataIdx;
    QList<PivotSummary> summaries;
    QList<QPair<int, QSet<QString>>> filters;
    for (const PivotField& f : m_fields) {
        const int i = int(names.indexOf(f.field));
        if (i < 0)
            continue;
        // Hidden values filter the rows whatever area the field is in.
        if (!f.hidden.isEmpty())
            filters << QPair{i, f.hidden};
        switch (f.area) {
        case PivotArea::Row:
            rowIdx << i;
            r.rowFields << f.caption;
            break;
        case PivotArea::Column:
            colIdx << i;
            r.columnFields << f.caption;
            break;
        case PivotArea::Data:
            dataIdx << i;
            summaries << f.summary;
            r.dataFields << f.caption;
            break;
        case PivotArea::Filter: break;
        }
    }

    QHash<QString, std::vector<Acc>> acc;
    QList<QVariantList> rowKeys, colKeys;
    QSet<QString> rowSeen, colSeen;
    for (int row = 0; row < sourceRowCount(); ++row) {
        bool kept = true;
        for (const auto& [field, hidden] : std::as_const(filters))
            if (hidden.contains(text(sourceValue(row, field))))
                kept = false;
        if (!kept)
            continue;
        QVariantList rk, ck;
        for (int i : std::as_const(rowIdx))
            rk << sourceValue(row, i);
        for (int i : std::as_const(colIdx))
            ck << sourceValue(row, i);
        if (const QString k = pathKey(rk, rk.size()); !rowSeen.contains(k)) {
            rowSeen.insert(k);
            rowKeys << rk;
        }
        if (const QString k = pathKey(ck, ck.size()); !colSeen.contains(k)) {
            colSeen.insert(k);
            colKeys << ck;
        }
        // Each row is added to every pair of row prefix and column prefix, empty ones included:
        // two row fields and one column field make 3 x 2 = 6 entries. Totals thus come from the
        // rows themselves: with 1 and 2 under x and 9 under y, the total's average is 4, not the
        // 5.25 of averaged averages.
        for (qsizetype i = 0; i <= rk.size(); ++i)
            for (qsizetype j = 0; j <= ck.size(); ++j) {
                std::vector<Acc>& a = acc[pathKey(rk, i) + QChar(0x1e) + pathKey(ck, j)];
                a.resize(size_t(dataIdx.size()));
                for (qsizetype d = 0; d < dataIdx.size(); ++d)
                    a[size_t(d)].add(sourceValue(row, dataIdx[d]));
            }
    }
    std::sort(rowKeys.begin(), rowKeys.end(), lessKey);
    std::sort(colKeys.begin(), colKeys.end(), lessKey);

    const auto headings = [this](const QList<QVariantList>& keys, int depth, const QSet<QString>& collapsed) {
        QList<PivotHeading> out;
        // An area without fields still needs one heading, or there would be no cells. Its empty
        // path finds the total entries, even when grand totals are switched off.
        if (depth == 0) {
            out << PivotHeading{{}, true, false};
            return out;
        }
        buildHeadings(keys, 0, depth, {}, collapsed, showSubtotals && depth > 1, out);
        if (showGrandTotals)
            out << PivotHeading{{}, true, false};
        return out;
    };
    r.rows = headings(rowKeys, int(rowIdx.size()), m_collapsedRows);
    r.columns = headings(colKeys, int(colIdx.size()), m_collapsedColumns);

    const size_t width = size_t(r.columns.size() * dataIdx.size());
    r.cells.assign(size_t(r.rows.size()), std::vector<QVariant>(width));
    for (qsizetype i = 0; i < r.rows.size(); ++i)
        for (qsizetype j = 0; j < r.columns.size(); ++j) {
            // The key must be built exactly as in the accumulation loop. A collapsed heading has
            // the same path as its total, and so the same figures; a pair that no kept row falls
            // under has no entry and stays null.
            const auto it = acc.constFind(pathKey(r.rows[i].values, r.rows[i].values.size()) + QChar(0x1e)
                                          + pathKey(r.columns[j].values, r.columns[j].values.size()));
            if (it == acc.constEnd())
                continue;
            for (qsizetype d = 0; d < dataIdx.size(); ++d)
                r.cells[size_t(i)][size_t(j * dataIdx.size() + d)] = (*it)[size_t(d)].value(summaries[d]);
        }
    return r;
}

QList<QStringList> PivotAsText(const PivotResult& r)
{
    QList<QStringList> out;
    const int depth = int(std::max<qsizetype>(1, r.rowFields.size()));
    const int nd = int(r.dataFields.size());
    const auto headingText = [](const PivotHeading& h, int level) -> QString {
        if (h.total && h.values.isEmpty())
            return level == 0 ? QStringLiteral("Total général") : QString();
        // A heading is written only at its deepest level: A/x gives an empty cell then "x", and
        // the total of A gives "A Total" then an empty cell.
        if (level < h.level() - 1)
            return QString();
        if (level == h.level() - 1)
            return PivotTable::text(h.values[level]) + (h.total ? QStringLiteral(" Total") : QString());
        return QString();
    };
    // heading lines: one per column field, one for the data fields when several
    const int lines = std::max(1, int(r.columnFields.size()) + (nd > 1 ? 1 : 0));
    // Two column fields and two data fields give three lines. A single data field has its caption
    // written only when there are no column fields.
    for (int line = 0; line < lines; ++line) {
        QStringList l;
        for (int c = 0; c < depth; ++c)
            l << (line == lines - 1 ? r.rowFields.value(c) : QString());
        for (const PivotHeading& h : r.columns)
            for (int d = 0; d < nd; ++d) {
                if (nd > 1 && line == lines - 1)
                    l << r.dataFields[d];
                else if (r.columnFields.isEmpty())
                    l << (nd == 1 ? r.dataFields[0] : QString());
                else
                    l << headingText(h, line);
            }
        out << l;
    }
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        QStringList l;
        for (int c = 0; c < depth; ++c)
            l << (r.rowFields.isEmpty() ? (c == 0 ? QStringLiteral("Total général") : QString())
                                        : headingText(r.rows[i], c));
        for (const QVariant& v : r.cells[size_t(i)])
            l << PivotTable::text(v);
        out << l;
    }
    return out;
}

} // namespace vesk
