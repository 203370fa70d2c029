/*
 * Lets the user choose a date range in three ways: a period from the database, a pair of
 * distribution numbers, or the dates themselves. The two date edits hold the only result; the
 * combo and the spin boxes merely write into them through their change handlers, so the latest
 * change wins. datemin() and datemax() read the edits and turn "no date" into the widest bound.
 */
#include "frameUtilPeriodSelector.h"

#include "Utils_Registry.h"
#include "Utils_SACEM.h"

#include "platform/grid/LookupCombo.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

namespace {
// The edits show the zero date of the program for "no date".
QDateEdit* dateEdit(QWidget* parent)
{
    auto* e = new QDateEdit(parent);
    e->setCalendarPopup(true);
    // The same limits serve as the open bounds in datemin() and datemax().
    e->setMinimumDate(QDate(100, 1, 1));
    e->setMaximumDate(QDate(9999, 12, 31));
    e->setDate(ZeroDate());
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}
} // namespace

TfrmUtilPeriodSelector::TfrmUtilPeriodSelector(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qPeriodes(connection)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* period = new QFormLayout;
    EPeriode = new grid::LookupCombo(this);
    EPeriode->setDropDownRows(30);
    auto* lPeriode = new QLabel(QStringLiteral("Période"), this);
    lPeriode->setObjectName(QStringLiteral("lPeriode"));
    period->addRow(lPeriode, EPeriode);
    v->addLayout(period);

    lgSACEMDist = new QGroupBox(QStringLiteral("Répartitions SACEM"), this);
    lgSACEMDist->setObjectName(QStringLiteral("lgSACEMDist"));
    auto* dist = new QHBoxLayout(lgSACEMDist);
    ERepartMin = new QSpinBox(lgSACEMDist);
    ERepartMax = new QSpinBox(lgSACEMDist);
    // A QSpinBox stops at 99 by default, well below the first number of 1983, which is 501.
    for (QSpinBox* s : {ERepartMin, ERepartMax})
        s->setRange(0, 99999);
    dist->addWidget(ERepartMin);
    auto* lRepartA = new QLabel(QStringLiteral("à"), lgSACEMDist);
    lRepartA->setObjectName(QStringLiteral("lRepartA"));
    dist->addWidget(lRepartA);
    dist->addWidget(ERepartMax);
    v->addWidget(lgSACEMDist);

    lgDates = new QGroupBox(this);
    auto* dates = new QHBoxLayout(lgDates);
    EDateMin = dateEdit(lgDates);
    EDateMax = dateEdit(lgDates);
    auto* lDateDu = new QLabel(QStringLiteral("Date du"), lgDates);
    lDateDu->setObjectName(QStringLiteral("lDateDu"));
    dates->addWidget(lDateDu);
    dates->addWidget(EDateMin);
    auto* lDateAu = new QLabel(QStringLiteral("au"), lgDates);
    lDateAu->setObjectName(QStringLiteral("lDateAu"));
    dates->addWidget(lDateAu);
    dates->addWidget(EDateMax);
    v->addWidget(lgDates);

    // The preferences are read once, at construction, and throw if RegistryPrefix is still empty.
    // Hiding a group changes only the display: hidden date edits still supply the range.
    lgDates->setVisible(ReadUserConfigBool(QStringLiteral("Period_ViewDates")));
    lgSACEMDist->setVisible(ReadUserConfigBool(QStringLiteral("Period_ViewSACEMDistNumber")));

    qPeriodes.setSql(
        QStringLiteral("SELECT idperiode, datemin, datemax, subtitle_lo FROM periodes ORDER BY idperiode DESC"));
    // Without a connection the query stays closed, and the isActive test in
    // EPeriodePropertiesChange then leaves the dates alone.
    if (connection.isConnected())
        qPeriodes.open();
    EPeriode->setSource(&qPeriodes, QStringLiteral("idperiode"), {QStringLiteral("subtitle_lo")});

    // Connected last, so that filling the controls above triggers no handler and both dates start
    // as "no date".
    connect(EPeriode, &grid::LookupCombo::keyValueChanged, this, [this] { EPeriodePropertiesChange(); });
    connect(ERepartMin, &QSpinBox::valueChanged, this, [this] { ERepartMinPropertiesChange(); });
    connect(ERepartMax, &QSpinBox::valueChanged, this, [this] { ERepartMaxPropertiesChange(); });
}

void TfrmUtilPeriodSelector::EPeriodePropertiesChange()
{
    const QVariant key = EPeriode->keyValue();
    if (key.isNull() || !qPeriodes.isActive())
        return;
    // The new key is looked up in the combo's own query, and the dates are taken from the row
    // found. When no row matches, the edits keep their dates.
    if (qPeriodes.locate({QStringLiteral("idperiode")}, {key})) {
        EDateMin->setDate(qPeriodes.value(u"datemin").toDate());
        EDateMax->setDate(qPeriodes.value(u"datemax").toDate());
    }
}

void TfrmUtilPeriodSelector::ERepartMinPropertiesChange()
{
    // The first day of the quarter: 501 gives 1 January 1983. Below 150 the result is the zero
    // date, which removes the lower bound.
    EDateMin->setDate(repartsacemtodate(ERepartMin->value()));
}

void TfrmUtilPeriodSelector::ERepartMaxPropertiesChange()
{
    // The last day of the quarter, so 501 to 504 covers 1 January to 31 December 1983.
    EDateMax->setDate(RepartEndDate(ERepartMax->value()));
}

QDateTime TfrmUtilPeriodSelector::datemin() const
{
    const QDate d = EDateMin->date();
    // The zero date and anything before it count as no lower bound, so a real date that early
    // cannot be used as a limit.
    if (!d.isValid() || d <= ZeroDate())
        return QDateTime(QDate(100, 1, 1), QTime(0, 0));
    return QDateTime(d, QTime(0, 0));
}

QDateTime TfrmUtilPeriodSelector::datemax() const
{
    const QDate d = EDateMax->date();
    // The same test as in datemin(), here opening the range up to the last moment of the year
    // 9999.
    if (!d.isValid() || d <= ZeroDate())
        return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    return QDateTime(d, QTime(0, 0));
}

} // namespace vesk
