/*
 * Loads three check boxes and one masked text from the user's configuration, and writes them back
 * when the page is posted or closed. Two flags decide whether a write happens:
 * PersonalPrefsLoaded, set by OpenFrame, lets Post and Cancel act, and m_cancelled, set by Cancel,
 * keeps OnCloseQuery from posting. An edit by the user clears m_cancelled, so changes made after a
 * cancel are saved on close again.
 */
#include "frameConfigPersonalPreferences.h"

#include "shell/Utils_Registry.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

namespace {
const QString ViewPeriods = QStringLiteral("Period_ViewPeriods");
const QString ViewDates = QStringLiteral("Period_ViewDates");
const QString ViewDistNumber = QStringLiteral("Period_ViewSACEMDistNumber");
const QString MantisToken = QStringLiteral("MantisToken");

// An exception from the read counts as false, so one unreadable setting shows as an unticked box
// and the others still load.
bool readBool(const QString& name)
{
    try {
        return ReadUserConfigBool(name);
    } catch (...) {
        return false;
    }
}
} // namespace

TfrmConfigPersonalPreferences::TfrmConfigPersonalPreferences(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfigPersonalPreferences"));
    auto* v = new QVBoxLayout(this);
    auto* periods = new QGroupBox(QStringLiteral("Period selectors"), this);
    periods->setObjectName(QStringLiteral("gbPeriods"));
    auto* pf = new QFormLayout(periods);
    cViewPeriods = new QCheckBox(QStringLiteral("View periods"), periods);
    cViewDates = new QCheckBox(QStringLiteral("View dates"), periods);
    cViewSACEMDistNumber = new QCheckBox(QStringLiteral("View SACEM distribution number"), periods);
    for (QCheckBox* c : {cViewPeriods, cViewDates, cViewSACEMDistNumber})
        pf->addRow(c);
    v->addWidget(periods);
    auto* other = new QFormLayout;
    eMantisToken = new QLineEdit(this);
    eMantisToken->setObjectName(QStringLiteral("eMantisToken"));
    eMantisToken->setEchoMode(QLineEdit::Password);
    other->addRow(QStringLiteral("Jeton d'API Mantis"), eMantisToken);
    v->addLayout(other);
    v->addStretch();
    // clicked and textEdited come from the user's actions, not from setChecked or setText, so
    // filling the page in OpenFrame leaves m_cancelled as it was.
    for (QCheckBox* c : {cViewPeriods, cViewDates, cViewSACEMDistNumber})
        connect(c, &QCheckBox::clicked, this, [this] { m_cancelled = false; });
    connect(eMantisToken, &QLineEdit::textEdited, this, [this] { m_cancelled = false; });
}

void TfrmConfigPersonalPreferences::OpenFrame()
{
    PersonalPrefsLoaded = true;
    cViewPeriods->setChecked(readBool(ViewPeriods));
    cViewDates->setChecked(readBool(ViewDates));
    cViewSACEMDistNumber->setChecked(readBool(ViewDistNumber));
    QString token;
    try {
        token = ReadUserConfigSecret(MantisToken);
    } catch (...) {}
    eMantisToken->setText(token);
}

void TfrmConfigPersonalPreferences::Post()
{
    // Before OpenFrame the widgets hold only their initial state; posting that would replace the
    // stored settings with unticked boxes and an empty token.
    if (!PersonalPrefsLoaded)
        return;
    // A write that fails is left aside: these are conveniences of one user.
    try {
        WriteUserConfigBool(ViewPeriods, cViewPeriods->isChecked());
        WriteUserConfigBool(ViewDates, cViewDates->isChecked());
        WriteUserConfigBool(ViewDistNumber, cViewSACEMDistNumber->isChecked());
        // kept protected for the user, never in clear
        WriteUserConfigSecret(MantisToken, eMantisToken->text());
    } catch (...) {}
}

void TfrmConfigPersonalPreferences::Cancel()
{
    if (PersonalPrefsLoaded)
        OpenFrame();
    m_cancelled = true;
}

void TfrmConfigPersonalPreferences::OnCloseQuery(bool&)
{
    if (!m_cancelled)
        Post();
}

} // namespace vesk
