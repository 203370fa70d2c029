#pragma once
// What a list window's search panel adds to its list statement: conditions,
// common table expressions, joins and bound parameters, in the order the
// panel's rows add them. Built without the frame, so that a search can be
// turned into SQL and checked without a window; the window hands the pieces
// to its frame (or to any statement builder with the same four operations).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vesk {

struct ListFilter {
    struct Join {
        QString text;
        bool toWith = false; // also inside the list's key selection
    };
    QStringList wheres;
    QStringList withs;
    QList<Join> joins;
    QList<QPair<QString, QVariant>> params;

    void AddWhere(const QString& s) { wheres << s; }
    void AddWith(const QString& s) { withs << s; }
    // A join already there (compared without case) is not added twice.
    void AddJoin(const QString& s, bool AddToWith = false)
    {
        for (Join& j : joins)
            if (j.text.compare(s, Qt::CaseInsensitive) == 0) {
                j.toWith = j.toWith || AddToWith;
                return;
            }
        joins << Join{s, AddToWith};
    }
    void AddParam(const QString& name, const QVariant& value) { params << qMakePair(name, value); }
    bool isEmpty() const { return wheres.isEmpty() && withs.isEmpty() && joins.isEmpty(); }
};

// Hands the pieces to a frame or builder (AddWhere, AddWith, AddJoin, AddParam).
template<typename Sink> void ApplyListFilter(Sink& sink, const ListFilter& filter)
{
    for (const QString& w : filter.withs)
        sink.AddWith(w);
    for (const ListFilter::Join& j : filter.joins)
        sink.AddJoin(j.text, j.toWith);
    for (const QString& w : filter.wheres)
        sink.AddWhere(w);
    for (const auto& p : filter.params)
        sink.AddParam(p.first, p.second);
}

// The keys of a selection as the frame gives them ("12,5,40"); anything
// that is not an integer is left out.
inline QList<int> KeysOfSelection(const QString& selection)
{
    QList<int> keys;
    for (const QString& k : selection.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = k.trimmed().toInt(&ok);
        if (ok)
            keys << v;
    }
    return keys;
}

// Keys as the text of an "IN (&list)" macro: integers only, joined by ",".
inline QString KeyListMacro(const QList<int>& keys)
{
    QStringList parts;
    for (int k : keys)
        parts << QString::number(k);
    return parts.join(u',');
}

} // namespace vesk
