/*
 * Lists the publishers of a group with their possible agreements, lets the user settle on one
 * agreement per publisher, and hands those choices to AssociateAgreements. RefreshAgreementsList
 * opens the two queries and copies the publishers into vPublishers; the other steps rely on that
 * having happened. Each change of current row refills vRowAgreements, the short list behind the
 * combo box, and a choice made there is written back into the row. Choices stay in vPublishers
 * until the association button is clicked. Two flags steer this: m_choosing tells a refill from a
 * user's choice, and Interrupted stops a running association.
 */
#include "frameAtelierAssociationDeContrats.h"

#include "GroupsUi.h"

#include "platform/core/Failure.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

using namespace frameAtelierAssociationDeContrats;

namespace {
// Every column is read-only because a row changes only through the combo box below the grid, by
// way of ChooseAgreement.
grid::GridColumn column(const QString& field, const QString& caption, int width = 100, bool visible = true)
{
    grid::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.readOnly = true;
    c.visible = visible;
    return c;
}
} // namespace

// Both queries are bound to the connection here, so DM must exist before the page is created.
// Their SQL is set once, and they are opened in RefreshAgreementsList.
TfrmAtelierAssociationDeContrats::TfrmAtelierAssociationDeContrats(QWidget* parent)
    : TWorkshopPage(parent), qCtrSearch(DM->PgConnection1), qContratsGeneraux(DM->PgConnection1)
{
    setObjectName(QStringLiteral("frmAtelierAssociationDeContrats"));
    qCtrSearch.setSql(PublisherAgreementsSql());
    qContratsGeneraux.setSql(GeneralAgreementsSql(true));
    // RefreshAgreementsList appends its values by position, so its row must follow this field
    // order. idad has to stay first, as ChosenAgreements reads it as field 0.
    vPublishers.addField(QStringLiteral("idad"), db::FieldType::Integer);
    vPublishers.addField(QStringLiteral("nom"), db::FieldType::String, 100);
    vPublishers.addField(QStringLiteral("nboeu"), db::FieldType::Integer);
    vPublishers.addField(QStringLiteral("codeipi"), db::FieldType::String, 20);
    vPublishers.addField(QStringLiteral("nbcontrats"), db::FieldType::Integer);
    vPublishers.addField(QStringLiteral("contrats"), db::FieldType::String);
    vPublishers.addField(QStringLiteral("contrat"), db::FieldType::Integer);
    vPublishers.addField(QStringLiteral("contratname"), db::FieldType::String, 300);
    vPublishers.open();
    // Holds only the agreements offered for the current publisher; vSetAgreementsInitEdit fills
    // the fields in this order.
    vRowAgreements.addField(QStringLiteral("idcg"), db::FieldType::Integer);
    vRowAgreements.addField(QStringLiteral("name"), db::FieldType::String, 300);
    vRowAgreements.addField(QStringLiteral("code"), db::FieldType::String, 20);
    vRowAgreements.open();

    auto* v = new QVBoxLayout(this);
    BCwrClearPROagreements =
        new QPushButton(QStringLiteral("Effacer les liens sous-éditeur <-> contrats généraux"), this);
    BCwrClearPROagreements->setObjectName(QStringLiteral("BCwrClearPROagreements"));
    v->addWidget(BCwrClearPROagreements, 0, Qt::AlignLeft);
    vSetAgreements = new grid::DataGrid(this);
    vSetAgreements->setObjectName(QStringLiteral("vSetAgreements"));
    vSetAgreements->setReadOnly(true);
    // The contrats column is hidden: its text is the raw id list that AgreementIdsOf parses. The
    // chosen id in contrat has no column at all, and the user sees contratname instead.
    vSetAgreements->setColumns({column(QStringLiteral("idad"), QStringLiteral("idAd"), 60),
                                column(QStringLiteral("nom"), QStringLiteral("Nom"), 220),
                                column(QStringLiteral("nboeu"), QStringLiteral("Œuvres"), 60),
                                column(QStringLiteral("codeipi"), QStringLiteral("Code IPI"), 110),
                                column(QStringLiteral("nbcontrats"), QStringLiteral("Nb contrats"), 80),
                                column(QStringLiteral("contrats"), QStringLiteral("Contrats"), 80, false),
                                column(QStringLiteral("contratname"), QStringLiteral("Contrat"), 320)});
    vSetAgreements->setDataSet(&vPublishers);
    v->addWidget(vSetAgreements, 1);
    auto* choice = new QHBoxLayout;
    cbContrat = new grid::LookupCombo(this);
    cbContrat->setObjectName(QStringLiteral("cbContrat"));
    cbContrat->setSource(&vRowAgreements, QStringLiteral("idcg"), {QStringLiteral("name"), QStringLiteral("code")});
    cbContrat->setMinimumWidth(350);
    choice->addWidget(new QLabel(QStringLiteral("Contrat"), this));
    choice->addWidget(cbContrat);
    choice->addStretch();
    v->addLayout(choice);
    auto* buttons = new QHBoxLayout;
    BRefresh = new QPushButton(QStringLiteral("Actualiser"), this);
    BRefresh->setObjectName(QStringLiteral("BRefresh"));
    BCWRFindPROAgreements = new QPushButton(
        QStringLiteral("Associer les contrats généraux aux sous-éditeurs (les lettrages doivent être corrects)"), this);
    BCWRFindPROAgreements->setObjectName(QStringLiteral("BCWRFindPROAgreements"));
    buttons->addWidget(BRefresh);
    buttons->addWidget(BCWRFindPROAgreements);
    buttons->addStretch();
    v->addLayout(buttons);
    pProgress = new QWidget(this);
    auto* ph = new QHBoxLayout(pProgress);
    ph->setContentsMargins(0, 0, 0, 0);
    pb1 = new QProgressBar(pProgress);
    pb1->setObjectName(QStringLiteral("pb1"));
    bInterrupt = new QPushButton(QStringLiteral("Interrompre"), pProgress);
    bInterrupt->setObjectName(QStringLiteral("bInterrupt"));
    ph->addWidget(pb1, 1);
    ph->addWidget(bInterrupt);
    pProgress->hide();
    v->addWidget(pProgress);

    connect(&vPublishers, &db::DataSet::currentRowChanged, this, [this] { vSetAgreementsInitEdit(); });
    // The combo box also reports key changes while vSetAgreementsInitEdit is loading it; without
    // the m_choosing test, merely moving to another row could be stored as a choice.
    connect(cbContrat, &grid::LookupCombo::keyValueChanged, this, [this](const QVariant& k) {
        if (!m_choosing)
            RunGuarded([&] { ChooseAgreement(k); });
    });
    connect(BRefresh, &QPushButton::clicked, this, [this] { RunGuarded([this] { RefreshAgreementsList(); }); });
    // Not wrapped in RunGuarded like its neighbours, because the handler guards the association
    // itself and must still restore the widgets after a failure.
    connect(BCWRFindPROAgreements, &QPushButton::clicked, this, [this] { BCWRFindPROAgreementsClick(); });
    connect(BCwrClearPROagreements, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BCwrClearPROagreementsClick(); }); });
    // Only raises the flag; the association stops when its progress callback next reads it.
    connect(bInterrupt, &QPushButton::clicked, this, [this] { Interrupted = true; });
}

// vPublishers is a member and is destroyed before the base class deletes the child widgets, so the
// grid must let go of it while both still exist.
TfrmAtelierAssociationDeContrats::~TfrmAtelierAssociationDeContrats()
{
    vSetAgreements->setDataSet(nullptr);
}

// The list is rebuilt on each entry, so agreements picked earlier but not yet associated are lost.
void TfrmAtelierAssociationDeContrats::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    RefreshAgreementsList();
}

// Needs qContratsGeneraux to be open, with the agreement id as its first field. An id that isn't
// found is returned as text, so 42 shows as "42" rather than as an empty cell.
QString TfrmAtelierAssociationDeContrats::agreementName(int idcg) const
{
    for (int r = 0; r < qContratsGeneraux.rowCount(); ++r)
        if (qContratsGeneraux.valueAt(r, 0).toInt() == idcg)
            return qContratsGeneraux.valueAt(r, qContratsGeneraux.fieldIndex("name")).toString();
    return QString::number(idcg);
}

// Reloads everything from the database and replaces the user's choices with the automatic ones.
// The general agreements must be open before the loop, since agreementName searches them.
void TfrmAtelierAssociationDeContrats::RefreshAgreementsList()
{
    if (!FicheGroupe)
        return;
    qCtrSearch.setParam("idgroupe", FicheGroupe->IdGroupe);
    qCtrSearch.open();
    qContratsGeneraux.open();
    // The grid is detached while the rows are cleared and refilled, and gets the set back once the
    // first row is current.
    vSetAgreements->setDataSet(nullptr);
    vPublishers.clear();
    for (int r = 0; r < qCtrSearch.rowCount(); ++r) {
        const int count = qCtrSearch.valueAt(r, qCtrSearch.fieldNo("nbcontrats")).toInt();
        const QString contracts = qCtrSearch.valueAt(r, qCtrSearch.fieldNo("contrats")).toString();
        // A publisher with a single agreement gets it preselected. With a count of 1 and id 57,
        // contrat becomes 57 and contratname its name; with a count of 3, single is 0 and both
        // stay null until the user chooses.
        const int single = count == 1 ? SingleAgreementOf(contracts) : 0;
        vPublishers.appendRow(
            {qCtrSearch.valueAt(r, qCtrSearch.fieldNo("idad")), qCtrSearch.valueAt(r, qCtrSearch.fieldNo("nom")),
             qCtrSearch.valueAt(r, qCtrSearch.fieldNo("nboeu")), qCtrSearch.valueAt(r, qCtrSearch.fieldNo("codeipi")),
             count, contracts, single > 0 ? QVariant(single) : QVariant(),
             single > 0 ? QVariant(agreementName(single)) : QVariant()});
    }
    vPublishers.first();
    vSetAgreements->setDataSet(&vPublishers);
    // Called directly so that the combo box matches the new rows even if the list is empty or the
    // current row didn't change.
    vSetAgreementsInitEdit();
}

// A row can be edited only if it has at least one agreement to offer. The tests run from left to
// right, so no value is read from a closed or empty set.
bool TfrmAtelierAssociationDeContrats::vSetAgreementsEditing() const
{
    return vPublishers.isActive() && !vPublishers.isEmpty() && vPublishers.value("nbcontrats").toInt() > 0;
}

// Prepares the combo box for the current row. The flag must be up before the list or the key is
// touched and come down last, otherwise loading the stored key would pass through ChooseAgreement.
void TfrmAtelierAssociationDeContrats::vSetAgreementsInitEdit()
{
    m_choosing = true;
    vRowAgreements.clear();
    if (vSetAgreementsEditing()) {
        // Only ids that also occur among the general agreements are offered, in the order of that
        // query. With a list of 57 and 61 where only 61 is a general agreement, the box holds one
        // line.
        const QList<int> ids = AgreementIdsOf(vPublishers.text("contrats"));
        for (int r = 0; r < qContratsGeneraux.rowCount(); ++r)
            if (ids.contains(qContratsGeneraux.valueAt(r, 0).toInt()))
                vRowAgreements.appendRow({qContratsGeneraux.valueAt(r, 0),
                                          qContratsGeneraux.valueAt(r, qContratsGeneraux.fieldIndex("name")),
                                          qContratsGeneraux.valueAt(r, qContratsGeneraux.fieldIndex("code"))});
    }
    cbContrat->setSource(&vRowAgreements, QStringLiteral("idcg"), {QStringLiteral("name"), QStringLiteral("code")});
    // Shows the row's stored choice, which is null for a publisher still undecided; an empty set
    // is caught first because it has no row to read.
    cbContrat->setKeyValue(vPublishers.isEmpty() ? QVariant() : vPublishers.value("contrat"));
    cbContrat->setEnabled(vSetAgreementsEditing());
    m_choosing = false;
}

// Writes id and name together so that the visible name always belongs to the id used later. A null
// or invalid key clears both, which withdraws the publisher from the association.
void TfrmAtelierAssociationDeContrats::ChooseAgreement(const QVariant& idcg)
{
    if (!vSetAgreementsEditing())
        return;
    vPublishers.edit();
    const bool none = !idcg.isValid() || idcg.isNull();
    vPublishers.setValue("contrat", none ? QVariant() : idcg);
    vPublishers.setValue("contratname", none ? QVariant() : QVariant(agreementName(idcg.toInt())));
    vPublishers.post();
}

// Maps publisher id to agreement id, leaving out rows without a positive choice. Rows 10 with 57,
// 11 with null and 12 with 61 give 10 to 57 and 12 to 61. If a publisher id occurred twice, the
// later row would win.
QHash<int, int> TfrmAtelierAssociationDeContrats::ChosenAgreements() const
{
    QHash<int, int> map;
    for (int r = 0; r < vPublishers.rowCount(); ++r) {
        const QVariant c = vPublishers.valueAt(r, vPublishers.fieldIndex("contrat"));
        if (!c.isNull() && c.toInt() > 0)
            map.insert(vPublishers.valueAt(r, 0).toInt(), c.toInt());
    }
    return map;
}

// Runs in the user interface thread and stays responsive only through the progress callback. The
// association button is disabled meanwhile, so that a second click can't start a nested run.
void TfrmAtelierAssociationDeContrats::BCWRFindPROAgreementsClick()
{
    if (!FicheGroupe)
        return;
    pProgress->show();
    BCWRFindPROAgreements->setEnabled(false);
    // Must be reset for each run, or an earlier interruption would stop this one at its first
    // progress call.
    Interrupted = false;
    AssociationResult result;
    const bool done = RunGuarded([&] {
        // The choices are collected once, before the work starts, so a change made in the grid
        // during the run doesn't affect it.
        result = AssociateAgreements(DM->PgConnection1, FicheGroupe->IdGroupe, ChosenAgreements(),
                                     [this](int position, int count) {
                                         // The maximum is set before the value because a progress
                                         // bar ignores values outside its range. Position 3 of 120
                                         // reads "3/120".
                                         pb1->setMaximum(count);
                                         pb1->setValue(position);
                                         pb1->setFormat(QStringLiteral("%1/%2").arg(position).arg(count));
                                         // Lets the bar repaint and delivers a click on the
                                         // interrupt button, which can change the flag returned
                                         // just below.
                                         QCoreApplication::processEvents();
                                         return !Interrupted;
                                     });
    });
    // Restored before done is tested, so a failed run also hides the bar and frees the button.
    // Only a completed call goes on to report its result.
    pProgress->hide();
    BCWRFindPROAgreements->setEnabled(true);
    if (!done)
        return;
    // An interrupted run gets a message without a figure; a full run shows the number of
    // associations as a notification.
    if (result.interrupted)
        ShowMessage(Msg_AssociationCancelled.text(), MessageKind::Information);
    else
        Prompter::current().notify(Title_Association.text(),
                                   Msg_AgreementsAssociated.format({QString::number(result.associated)}));
}

// Asks only when a sheet is present and goes on only after Yes. The rows and choices in the grid
// stay as they are, since the list isn't reloaded here.
void TfrmAtelierAssociationDeContrats::BCwrClearPROagreementsClick()
{
    if (!FicheGroupe
        || Ask(Ask_ClearPROAgreements.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    DetachAgreements(DM->PgConnection1, FicheGroupe->IdGroupe);
}

} // namespace vesk
