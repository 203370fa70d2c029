/*
 * Builds the form that ranks work groups and drives its preview. The controls are read into one
 * hitparade::GroupsOptions by options(); BPreviewClick() passes that value to the songbook check,
 * the ranking statement and the report in turn. The check boxes follow hitparade::GroupTypes()
 * index by index, which is how a tick finds its type of right. The report reads its rows from q1,
 * so the query stays open after the preview has been prepared.
 */
#include "HitParadeGroupes.h"

#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"
#include "shell/frameUtilPeriodSelector.h"

#include "platform/grid/LookupCombo.h"
#include "platform/i18n/ResourceString.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

VESK_RESOURCESTRING(HitParadeGroupes, Msg_NoGroup, "Aucun groupe d'oeuvres ne répond à ces critères.");
VESK_RESOURCESTRING(HitParadeGroupes, Err_SongbookWithoutWorks,
                    "Le nombre d'oeuvres de ces recueils est nul ; corrigez-le avant de compter leurs lignes :");

// The queries are bound to the connection here but nothing runs yet; qTags is opened at the end,
// once its combo exists, and q1 gets its text at each preview.
TFHitParadeGroupes::TFHitParadeGroupes(db::Connection& connection, QWidget* parent)
    : QWidget(parent),
      qTags(connection, QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'G' ORDER BY name")),
      q1(connection), m_connection(connection)
{
    setObjectName(QStringLiteral("HitParadeGroupes"));
    setWindowTitle(QStringLiteral("Hit parade des groupes"));
    auto* v = new QVBoxLayout(this);

    auto* period = new QGroupBox(QStringLiteral("Période"), this);
    period->setObjectName(QStringLiteral("gbPeriode"));
    auto* pv = new QVBoxLayout(period);
    frmUtilPeriodSelector1 = new TfrmUtilPeriodSelector(connection, period);
    pv->addWidget(frmUtilPeriodSelector1);
    v->addWidget(period);

    auto* tags = new QGroupBox(QStringLiteral("Tags"), this);
    tags->setObjectName(QStringLiteral("gbTags"));
    auto* tv = new QVBoxLayout(tags);
    cbTags = new grid::LookupCombo(tags);
    cbTags->setSource(&qTags, QStringLiteral("idtag"), {QStringLiteral("name")});
    tv->addWidget(cbTags);
    v->addWidget(tags);

    auto* rights = new QGroupBox(QStringLiteral("Droits"), this);
    rights->setObjectName(QStringLiteral("gbDroits"));
    auto* rg = new QGridLayout(rights);
    const auto& types = hitparade::GroupTypes();
    // Rounds up so that three columns hold every box: 20 types give (20 + 2) / 3 = 7 rows per
    // column. Boxes run down first, so index 7 lands in row 0 of the second column.
    const int perColumn = (int(types.size()) + 2) / 3;
    for (int i = 0; i < int(types.size()); ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(types[size_t(i)].caption), rights);
        c->setObjectName(QStringLiteral("ck") + QLatin1String(types[size_t(i)].code));
        rg->addWidget(c, i % perColumn, i / perColumn);
        // The position in this vector is the type's index in GroupTypes(); options() copies the
        // ticks in the same order.
        ckDroits.push_back(c);
    }
    v->addWidget(rights);

    auto* buttons = new QHBoxLayout;
    BAll = new QPushButton(QStringLiteral("Tous"), this);
    BNone = new QPushButton(QStringLiteral("Aucun"), this);
    BPreview = new QPushButton(QStringLiteral("Aperçu"), this);
    BPreview->setDefault(true);
    BAll->setObjectName(QStringLiteral("BAll"));
    BNone->setObjectName(QStringLiteral("BNone"));
    BPreview->setObjectName(QStringLiteral("BPreview"));
    buttons->addWidget(BAll);
    buttons->addWidget(BNone);
    buttons->addStretch();
    buttons->addWidget(BPreview);
    v->addLayout(buttons);
    connect(BAll, &QPushButton::clicked, this, [this] { BAllClick(); });
    connect(BNone, &QPushButton::clicked, this, [this] { BNoneClick(); });
    connect(BPreview, &QPushButton::clicked, this, [this] { BPreviewClick(); });

    // Opening the tags queries the database, so it runs under ShowFailures like the preview does.
    ShowFailures([this] {
        qTags.open();
        cbTags->setKeyValue(QVariant());
    });
}

void TFHitParadeGroupes::BAllClick()
{
    for (QCheckBox* c : ckDroits)
        c->setChecked(true);
}

void TFHitParadeGroupes::BNoneClick()
{
    for (QCheckBox* c : ckDroits)
        c->setChecked(false);
}

hitparade::GroupsOptions TFHitParadeGroupes::options() const
{
    hitparade::GroupsOptions o;
    o.datemin = frmUtilPeriodSelector1->datemin().date();
    o.datemax = frmUtilPeriodSelector1->datemax().date();
    // A tag counts only when its key is set and its text is still shown; clearing the text drops
    // the filter even if a key remains.
    if (const QVariant k = cbTags->keyValue(); k.isValid() && !k.isNull() && !cbTags->shownText().isEmpty()) {
        o.idtag = k.toInt();
        o.tagName = cbTags->shownText();
    }
    for (QCheckBox* c : ckDroits)
        o.ticked.push_back(c->isChecked());
    return o;
}

bool TFHitParadeGroupes::BPreviewClick()
{
    return ShowFailures([this] {
        // Read once, so that the check, the statement and the report's headings describe the same
        // choices.
        const hitparade::GroupsOptions o = options();
        {
            // The inner block ends the wait cursor before the empty-result message or the preview
            // appears.
            WaitCursor wait;
            q1.close();
            // Must come before the ranking: a ticked songbook line is divided by its number of
            // works, and a zero there would make PostgreSQL fail the whole statement with a
            // division by zero.
            const QStringList songbooks = hitparade::SongbooksWithoutWorks(m_connection, o);
            if (!songbooks.isEmpty()) {
                ShowMessage(Err_SongbookWithoutWorks.text() + u'\n' + songbooks.join(u'\n'), MessageKind::Warning);
                return;
            }
            hitparade::GroupsStatement(o).openOn(q1);
        }
        if (q1.isEmpty()) {
            ShowMessage(Msg_NoGroup.text(), MessageKind::Information);
            return;
        }
        // The report is given q1 itself, hence no close after the preview; the next run closes it
        // first.
        auto rep = hitparade::CreateGroupsReport(q1, o);
        TranslateReport(*rep, QStringLiteral("TFHitParadeGroupes"));
        ShowReport(rep->prepare(), false);
    });
}

} // namespace vesk
