/*
 * Lays out the page's buttons and options and turns each click into one bulk change on the shares
 * or royalties of the current group's works. FrameEnter must store the sheet first, because its
 * IdGroupe tells every handler which group to change, and without a sheet the handlers return at
 * once. Handlers whose rule needs only the group and a log go through run; the split and the
 * normalisation read extra inputs and make their own call. The two column choosers carry column
 * names as item data and are refilled when the language changes.
 */
#include "frameAtelierActionsSurTaux.h"

#include "GroupsUi.h"

#include "platform/i18n/Translations.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/ShareTypes.h"
#include "shell/Utils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

using namespace frameAtelierActionsSurTaux;

TfrmAtelierActionsSurTaux::TfrmAtelierActionsSurTaux(QWidget* parent) : TWorkshopPage(parent)
{
    setObjectName(QStringLiteral("frmAtelierActionsSurTaux"));
    auto* v = new QVBoxLayout(this);
    // The page is only the first parent: adding a button to a layout inside a group box reparents
    // it to that box.
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* copyright = new QGroupBox(QStringLiteral("Copyright"), this);
    auto* cv = new QVBoxLayout(copyright);
    BActionOeuOwnedColl = button("BActionOeuOwnedColl", QStringLiteral("Déduire les % owned à partir des taux SACEM"));
    BActionOeuCopyOwnedToCollectable =
        button("BActionOeuCopyOwnedToCollectable", QStringLiteral("Recopier les % owned dans les zones % collectable"));
    BActionOeuCopyOwnedToCollectableIfEmpty = button(
        "BActionOeuCopyOwnedToCollectableIfEmpty",
        QStringLiteral(
            "Recopier les % owned dans les zones % collectable seulement pour les AD dont le collectable est vide"));
    bCopyOwnedToCollectableForNotControlled =
        button("bCopyOwnedToCollectableForNotControlled",
               QStringLiteral("Recopier les % owned dans les zones % collectable seulement pour les AD non contrôlés"));
    BReporterPartsSE =
        button("BReporterPartsSE", QStringLiteral("Reporter les parts des SE/ES/ADM sur les E/CE du même lettrage"));
    for (QPushButton* b :
         {BActionOeuOwnedColl, BActionOeuCopyOwnedToCollectable, BActionOeuCopyOwnedToCollectableIfEmpty,
          bCopyOwnedToCollectableForNotControlled, BReporterPartsSE})
        cv->addWidget(b, 0, Qt::AlignLeft);

    auto* split =
        new QGroupBox(QStringLiteral("Modifier la répartition des parts entre créateurs et éditeurs"), copyright);
    auto* sf = new QFormLayout(split);
    togActionOeuModifRepartControlled = new QCheckBox(split);
    togActionOeuModifRepartControlled->setObjectName(QStringLiteral("togActionOeuModifRepartControlled"));
    cbActionOeuModifRepartSrc = new QComboBox(split);
    cbActionOeuModifRepartSrc->setObjectName(QStringLiteral("cbActionOeuModifRepartSrc"));
    cbActionOeuModifRepartDest = new QComboBox(split);
    cbActionOeuModifRepartDest->setObjectName(QStringLiteral("cbActionOeuModifRepartDest"));
    // Up to 20 share columns show in the popup before it has to scroll.
    for (QComboBox* c : {cbActionOeuModifRepartSrc, cbActionOeuModifRepartDest})
        c->setMaxVisibleItems(20);
    EActionOeuModifRepartShareCreators = new QDoubleSpinBox(split);
    EActionOeuModifRepartShareCreators->setObjectName(QStringLiteral("EActionOeuModifRepartShareCreators"));
    // The value is a percentage, so 62.5 % reaches SplitCreatorsPublishers as 62.5 and not as
    // 0.625.
    EActionOeuModifRepartShareCreators->setRange(0, 100);
    EActionOeuModifRepartShareCreators->setDecimals(2);
    EActionOeuModifRepartShareCreators->setSuffix(QStringLiteral(" %"));
    BActionOeuModifierRepartCreateursEditeurs = new QPushButton(QStringLiteral("Appliquer"), split);
    BActionOeuModifierRepartCreateursEditeurs->setObjectName(
        QStringLiteral("BActionOeuModifierRepartCreateursEditeurs"));
    sf->addRow(QString(), togActionOeuModifRepartControlled);
    sf->addRow(QStringLiteral("Types de droits \"source\""), cbActionOeuModifRepartSrc);
    sf->addRow(QStringLiteral("Types de droits \"destination\""), cbActionOeuModifRepartDest);
    sf->addRow(QStringLiteral("Part allouée aux créateurs"), EActionOeuModifRepartShareCreators);
    sf->addRow(QString(), BActionOeuModifierRepartCreateursEditeurs);
    cv->addWidget(split);

    auto* norm = new QGroupBox(QStringLiteral("Normaliser les parts owned/coll"), copyright);
    auto* nh = new QHBoxLayout(norm);
    // The group is exclusive by default, so checking one radio button unchecks the others and
    // BNormalizeClick has exactly one choice to read.
    auto* normGroup = new QButtonGroup(norm);
    rbNormOwnedColl = new QRadioButton(QStringLiteral("Owned + collectable"), norm);
    rbNormOwnedColl->setObjectName(QStringLiteral("rbNormOwnedColl"));
    rbNormDepDrmPhono = new QRadioButton(QStringLiteral("DEP + DRM + Phono"), norm);
    rbNormDepDrmPhono->setObjectName(QStringLiteral("rbNormDepDrmPhono"));
    rbNormAll = new QRadioButton(QStringLiteral("Tous"), norm);
    rbNormAll->setObjectName(QStringLiteral("rbNormAll"));
    for (QRadioButton* rb : {rbNormOwnedColl, rbNormDepDrmPhono, rbNormAll}) {
        normGroup->addButton(rb);
        nh->addWidget(rb);
    }
    rbNormOwnedColl->setChecked(true);
    BNormalize = new QPushButton(QStringLiteral("Normaliser"), norm);
    BNormalize->setObjectName(QStringLiteral("BNormalize"));
    nh->addWidget(BNormalize);
    nh->addStretch();
    cv->addWidget(norm);
    v->addWidget(copyright);

    auto* royalties = new QGroupBox(QStringLiteral("Royalties"), this);
    auto* rv = new QVBoxLayout(royalties);
    bDeleteAllRoyalties = button("bDeleteAllRoyalties", QStringLiteral("Supprimer les royalties"));
    bDeleteAllRoyalties->setToolTip(QStringLiteral("Supprimer les royalties de toutes les oeuvres du groupe"));
    rv->addWidget(bDeleteAllRoyalties, 0, Qt::AlignLeft);
    v->addWidget(royalties);
    v->addStretch();

    // The caption itself states the scope: checked means controlled parties only, unchecked means
    // all. toggled fires only on a change, so the text has to be set once by hand for the initial
    // state.
    auto toggleText = [this] {
        togActionOeuModifRepartControlled->setText(togActionOeuModifRepartControlled->isChecked()
                                                       ? QStringLiteral("Seulement pour les acteurs contrôlés")
                                                       : QStringLiteral("Pour tous les acteurs"));
    };
    toggleText();
    connect(togActionOeuModifRepartControlled, &QCheckBox::toggled, this, toggleText);
    // Buttons enter their handlers through RunGuarded. The handlers don't guard themselves, so
    // code that calls a Click method directly has to deal with failures on its own.
    auto on = [this](QPushButton* b, void (TfrmAtelierActionsSurTaux::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(BActionOeuOwnedColl, &TfrmAtelierActionsSurTaux::BActionOeuOwnedCollClick);
    on(BActionOeuCopyOwnedToCollectable, &TfrmAtelierActionsSurTaux::BActionOeuCopyOwnedToCollectableClick);
    on(BActionOeuCopyOwnedToCollectableIfEmpty,
       &TfrmAtelierActionsSurTaux::BActionOeuCopyOwnedToCollectableIfEmptyClick);
    on(bCopyOwnedToCollectableForNotControlled,
       &TfrmAtelierActionsSurTaux::bCopyOwnedToCollectableForNotControlledClick);
    on(BReporterPartsSE, &TfrmAtelierActionsSurTaux::BReporterPartsSEClick);
    on(BActionOeuModifierRepartCreateursEditeurs,
       &TfrmAtelierActionsSurTaux::BActionOeuModifierRepartCreateursEditeursClick);
    on(BNormalize, &TfrmAtelierActionsSurTaux::BNormalizeClick);
    on(bDeleteAllRoyalties, &TfrmAtelierActionsSurTaux::bDeleteAllRoyaltiesClick);
    // activated is emitted for a user's choice only, so the setCurrentIndex calls in fillChoosers
    // never copy a source into the destination.
    connect(cbActionOeuModifRepartSrc, &QComboBox::activated, this,
            [this] { cbActionOeuModifRepartSrcPropertiesCloseUp(); });
    fillChoosers();
}

// Only the pointer is kept; the page doesn't delete the sheet, and there is nothing to load on
// entry.
void TfrmAtelierActionsSurTaux::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
}

// Rebuilds both choosers and keeps what was selected. The column list and ShareTypeNames are read
// with the same index, so they must stay in the same order, and ShareTypeNames must have at least
// as many entries as SplitColumns returns.
void TfrmAtelierActionsSurTaux::fillChoosers()
{
    const QString language = i18n::Translations::instance().language();
    const QStringList columns = SplitColumns();
    for (QComboBox* c : {cbActionOeuModifRepartSrc, cbActionOeuModifRepartDest}) {
        // The selection is remembered by column name, since clear drops the index. On the first
        // call the box is empty and this variant is invalid.
        const QVariant kept = c->currentData();
        c->clear();
        // Without a data module or an open connection the untranslated type name is shown; the
        // item data is the column name in both cases.
        for (int i = 0; i < columns.size(); ++i)
            c->addItem(DM && DM->PgConnection1.isConnected()
                           ? GetTranslation(language, QStringLiteral("TypeOfRights_Copyright"), ShareTypeNames[i])
                           : ShareTypeNames[i],
                       columns[i]);
        // A combo box selects its first item when it is filled from empty, so -1 must be set
        // explicitly to leave the choice open. findData also gives -1 if the remembered column is
        // no longer listed.
        c->setCurrentIndex(kept.isValid() ? c->findData(kept) : -1);
    }
}

void TfrmAtelierActionsSurTaux::LanguageChanged()
{
    fillChoosers();
}

// Shared path for the rules that need nothing but connection, group and log. The action's return
// value is dropped, so the user sees no figure from here. The wait cursor object lives until the
// function returns.
void TfrmAtelierActionsSurTaux::run(qint64 (*action)(db::Connection&, int, const ActionLog&))
{
    if (!FicheGroupe)
        return;
    WaitCursor wait;
    action(DM->PgConnection1, FicheGroupe->IdGroupe, sheetLog());
}

// This handler and the four after it differ only in the rule function they hand to run, whose
// signature must match run's parameter exactly.
void TfrmAtelierActionsSurTaux::BActionOeuOwnedCollClick()
{
    run(DeduceOwnedShares);
}
void TfrmAtelierActionsSurTaux::BActionOeuCopyOwnedToCollectableClick()
{
    run(CopyOwnedToCollected);
}
void TfrmAtelierActionsSurTaux::BActionOeuCopyOwnedToCollectableIfEmptyClick()
{
    run(CopyOwnedToEmptyCollected);
}
void TfrmAtelierActionsSurTaux::bCopyOwnedToCollectableForNotControlledClick()
{
    run(CopyOwnedToCollectedForUncontrolled);
}
void TfrmAtelierActionsSurTaux::BReporterPartsSEClick()
{
    run(CarryOverSubPublisherShares);
}

// Proposes the source column as destination, but only while no destination is chosen. Picking
// source index 2 with destination at -1 sets the destination to 2; a later source change to 4
// leaves it at 2. Copying the index works because fillChoosers gives both boxes the same items in
// the same order.
void TfrmAtelierActionsSurTaux::cbActionOeuModifRepartSrcPropertiesCloseUp()
{
    if (cbActionOeuModifRepartDest->currentIndex() < 0)
        cbActionOeuModifRepartDest->setCurrentIndex(cbActionOeuModifRepartSrc->currentIndex());
}

// Can't use run, because the rule also takes two columns, a percentage and a scope.
void TfrmAtelierActionsSurTaux::BActionOeuModifierRepartCreateursEditeursClick()
{
    if (!FicheGroupe)
        return;
    // An index of -1 has no item data and would pass an empty column name on to the rule, so both
    // boxes must hold a choice first.
    if (cbActionOeuModifRepartSrc->currentIndex() < 0 || cbActionOeuModifRepartDest->currentIndex() < 0) {
        ShowMessage(Err_ChooseSplitColumns.text(), MessageKind::Warning);
        return;
    }
    WaitCursor wait;
    // The last argument is the opposite of the check box: unchecked, "Pour tous les acteurs",
    // passes true, and checked passes false.
    SplitCreatorsPublishers(
        DM->PgConnection1, FicheGroupe->IdGroupe, cbActionOeuModifRepartSrc->currentData().toString(),
        cbActionOeuModifRepartDest->currentData().toString(), EActionOeuModifRepartShareCreators->value(),
        !togActionOeuModifRepartControlled->isChecked());
}

// The sheet is tested before the question, so nobody is asked to confirm an action that can't run.
// Any answer but Yes leaves the shares as they are.
void TfrmAtelierActionsSurTaux::BNormalizeClick()
{
    if (!FicheGroupe
        || Ask(Ask_NormalizeShares.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    // The first radio button is never tested: it is checked from the start and the group is
    // exclusive, so it is what remains when the other two are off. A fourth option would need its
    // own test here, or it would normalise owned and collected shares.
    const NormalizeSet set = rbNormAll->isChecked()           ? NormalizeSet::All
                             : rbNormDepDrmPhono->isChecked() ? NormalizeSet::DepDrmPhono
                                                              : NormalizeSet::OwnedCollected;
    WaitCursor wait;
    NormalizeShares(DM->PgConnection1, FicheGroupe->IdGroupe, set, sheetLog());
}

// The question comes before run, so the wait cursor appears only once the user has confirmed the
// deletion.
void TfrmAtelierActionsSurTaux::bDeleteAllRoyaltiesClick()
{
    if (!FicheGroupe
        || Ask(askDeleteAllRoyalties.text(), {Answer::Yes, Answer::No}, MessageKind::Warning) != Answer::Yes)
        return;
    run(DeleteRoyalties);
}

} // namespace vesk
