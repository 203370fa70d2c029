#pragma once
// One column's condition of the filter row. Texts are compared without
// regard to case; the operand is read in the value's own type (numbers with
// the locale's decimal comma, dates as dd/MM/yyyy) so that "<" and "between"
// compare numbers and dates, not their texts.

#include <QLocale>
#include <QString>
#include <QVariant>

namespace vesk::grid {

// Like: the operand is a LIKE pattern ("%" any run of characters, "_" one
// character) matched against the whole text, case aside.
enum class FilterOp { Contains, Equals, StartsWith, Less, Greater, Between, Empty, NotEmpty, Like };

// The operator's name as the filter row's menu shows it.
QString filterOpCaption(FilterOp op);

struct ColumnFilter {
    FilterOp op = FilterOp::Contains;
    QString operand;  // for Between: the lower bound
    QString operand2; // for Between: the upper bound

    // A condition that needs an operand and has none lets every row pass.
    bool isActive() const;
    // `display` is the cell's text, which Contains and StartsWith look at.
    bool accepts(const QVariant& value, const QString& display, const QLocale& locale = QLocale()) const;

    friend bool operator==(const ColumnFilter&, const ColumnFilter&) = default;
};

} // namespace vesk::grid
