#include "Utils_SACEM.h"

namespace vesk {

namespace {
// Quarters counted from the first one of 1983; floor division counts the old
// numbers back (500 is the last quarter of 1982).
int floorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
int yearOf(int n)
{
    return 1983 + floorDiv(n - 501, 4);
}
int quarterOf(int n)
{
    return (n - 501) - floorDiv(n - 501, 4) * 4 + 1;
}
} // namespace

int RepartToYear(int n)
{
    return n < 501 ? 0 : yearOf(n);
}

QString RepartLabel(int n)
{
    if (n <= 149)
        return QStringLiteral("Ant.");
    if (n < 501)
        return QStringLiteral("Pre 1983");
    return QStringLiteral("Q%1/%2").arg(quarterOf(n)).arg(yearOf(n));
}

QDate repartsacemtodate(int n)
{
    if (n < 150)
        return ZeroDate();
    return QDate(yearOf(n), (quarterOf(n) - 1) * 3 + 1, 1);
}

QDate RepartEndDate(int n)
{
    if (n < 150)
        return ZeroDate();
    return repartsacemtodate(n).addMonths(3).addDays(-1);
}

} // namespace vesk
