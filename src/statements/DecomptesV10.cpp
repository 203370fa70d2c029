// The statements window: its areas, the calculation options and the
// computation in its background task.
#include "DecomptesV10.h"

#include "platform/core/Failure.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataSetModel.h"
#include "platform/grid/LookupCombo.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FormLanguage.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace DecomptesV10 {
VESK_RESOURCESTRING(DecomptesV10, Caption, "Décomptes de royalties");
VESK_RESOURCESTRING(DecomptesV10, Err_MustChooseTypeOfRights, "Vous devez cocher au moins un type de droits");
VESK_RESOURCESTRING(DecomptesV10, Msg_Calculating, "Calcul en cours...");
VESK_RESOURCESTRING(DecomptesV10, Msg_EstimateComputed, "Calcul de l'estimation");
VESK_RESOURCESTRING(DecomptesV10, Msg_VerificationsComputed, "Calcul des vérifications");
VESK_RESOURCESTRING(DecomptesV10, Msg_SeveralCurrencies, "ATTENTION : plusieurs devises trouvées !");
VESK_RESOURCESTRING(DecomptesV10, button_Clear, "Effacer");
VESK_RESOURCESTRING(DecomptesV10, button_SACEM, "SACEM");
VESK_RESOURCESTRING(DecomptesV10, button_Directs, "Directs");
VESK_RESOURCESTRING(DecomptesV10, button_Etranger, "Etrangers");
VESK_RESOURCESTRING(DecomptesV10, button_All, "Tous");
VESK_RESOURCESTRING(DecomptesV10, Col_Name, "Nom");
// These three follow the positions of ECalculationDAZ: the language change rewrites its items by
// index, so a new choice has to be added both to the list in buildOptions and to the one in the
// language handler.
VESK_RESOURCESTRING(DecomptesV10, Txt_ZeroNone, "Non");
VESK_RESOURCESTRING(DecomptesV10, Txt_ZeroOnly, "Seulement les décomptes à zéro");
VESK_RESOURCESTRING(DecomptesV10, Txt_ZeroAll, "Tous");
VESK_RESOURCESTRING(DecomptesV10, Hint_UnselectAllTypesOfRights, "Décocher tous les types de droits");
VESK_RESOURCESTRING(DecomptesV10, Hint_SelectLocalSocietyRights, "Cocher les droits SACEM");
VESK_RESOURCESTRING(DecomptesV10, Hint_SelectLocalDirectRights, "Cocher les droits directs");
VESK_RESOURCESTRING(DecomptesV10, Hint_SelectForeignRights, "Cocher les droits étrangers");
VESK_RESOURCESTRING(DecomptesV10, Hint_SelectAllTypesOfRights, "Cocher tous les types de droits");
} // namespace DecomptesV10

using namespace DecomptesV10;

namespace {} // namespace

// --- the list of types to tick --------------------------------------------------

class CheckListCombo : public QComboBox {
public:
    // The combo fills its own model with checkable items. A press toggles the item, and each
    // change of a tick repaints the closed box, whose text is made from the ticks.
    explicit CheckListCombo(QWidget* parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
    {
        setModel(m_model);
        setMaxVisibleItems(30);
        // A click on an item ticks or unticks it and leaves the list open.
        connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
            QStandardItem* item = m_model->itemFromIndex(index);
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            // The mouse release that follows the press makes the combo close its list; this flag
            // tells hidePopup to ignore that one call.
            m_keepOpen = true;
        });
        connect(m_model, &QStandardItemModel::itemChanged, this, [this] { update(); });
    }
    // Replaces the whole list, with nothing ticked: a caller that wants the ticks kept reads them
    // before and sets them again after, as fillTypes does. The two lists are parallel, the long
    // texts for the open list and the short ones for the closed box.
    void setItems(const QStringList& longTexts, const QStringList& shortTexts)
    {
        m_model->clear();
        m_short = shortTexts;
        for (const QString& t : longTexts) {
            auto* item = new QStandardItem(t);
            item->setCheckable(true);
            item->setCheckState(Qt::Unchecked);
            m_model->appendRow(item);
        }
        update();
    }
    int itemCount() const { return m_model->rowCount(); }
    bool isTicked(int i) const { return m_model->item(i)->checkState() == Qt::Checked; }
    // Positions outside the list are ignored, which lets a caller pass a range wider than the
    // list, such as 0 to 99 for everything.
    void setTicked(int i, bool on)
    {
        if (i >= 0 && i < m_model->rowCount())
            m_model->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Joins the short texts of the ticked items in list order: with A, B and C, the first and
    // third ticked, it gives "A, C". A position without a short text adds an empty one, as value()
    // does not fail beyond the end.
    QString summary() const
    {
        QStringList t;
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (isTicked(i))
                t << m_short.value(i);
        return t.isEmpty() ? QStringLiteral("Aucun") : t.join(QStringLiteral(", "));
    }
    // Skips one closing after a press on an item, then clears the flag, so that the next request
    // to close, such as a click outside the list, goes through.
    void hidePopup() override
    {
        if (m_keepOpen) {
            m_keepOpen = false;
            return;
        }
        QComboBox::hidePopup();
    }

protected:
    // The stock painting would show the current item's text. Here the style option gets the
    // summary instead, and the frame and the label are then drawn by the style as usual.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionComboBox o;
        initStyleOption(&o);
        o.currentText = summary();
        p.drawComplexControl(QStyle::CC_ComboBox, o);
        p.drawControl(QStyle::CE_ComboBoxLabel, o);
    }

private:
    QStandardItemModel* m_model;
    QStringList m_short;
    bool m_keepOpen = false;
};

// --- the window ------------------------------------------------------------------

TFDecomptesV10::TFDecomptesV10(QWidget* parent)
    : QWidget(parent), qPeriodes(DM->PgConnection1), qEstim(DM->PgConnection1), EstimRows(this), qbm(DM->PgConnection1),
      qVerifsGlobal(DM->PgConnection1), qSocietes(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FDecomptesV10"));
    // Closing deletes the object, so nothing may keep using the window once closeEvent has
    // accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);

    auto* root = new QVBoxLayout(this);
    root->addWidget(buildOptions());

    Tabs = new QTabWidget(this);
    tabEstimation = buildEstimateTab();
    tabVerifs = buildVerifsTab();
    tabJournal = new QWidget(this);
    tabJournal->setObjectName(QStringLiteral("tabJournal"));
    auto* jl = new QVBoxLayout(tabJournal);
    m1 = new QPlainTextEdit(tabJournal);
    m1->setObjectName(QStringLiteral("m1"));
    m1->setReadOnly(true);
    jl->addWidget(m1);
    tabDetail = buildDetailTab();
    tabDetail->setObjectName(QStringLiteral("tabDetail"));
    tabEstimation->setObjectName(QStringLiteral("tabEstimation"));
    tabVerifs->setObjectName(QStringLiteral("tabVerifs"));
    tabJournal->setObjectName(QStringLiteral("tabJournal"));
    Tabs->addTab(tabDetail, QStringLiteral("Détail des droits"));
    // Index 0 is tabDetail because it was added first; a tab inserted before it would be hidden in
    // its place.
    Tabs->setTabVisible(0, false);
    Tabs->addTab(tabEstimation, QStringLiteral("Estimation"));
    Tabs->addTab(tabVerifs, QStringLiteral("Vérifications"));
    Tabs->addTab(tabJournal, QStringLiteral("Journal"));
    tabPrintOptions = buildPrintOptionsTab();
    tabExportOptions = buildExportOptionsTab();
    tabPrintOptions->setObjectName(QStringLiteral("tabPrintOptions"));
    tabExportOptions->setObjectName(QStringLiteral("tabExportOptions"));
    Tabs->addTab(tabPrintOptions, QStringLiteral("Options d'impression"));
    Tabs->addTab(tabExportOptions, QStringLiteral("Options d'export"));
    root->addWidget(Tabs, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // A failure here is shown but does not stop the window from opening. CalculationTask then
    // stays null, and bCalculateClick calls ensureTask again.
    ShowFailures([this] { ensureTask(); });
    fillTypes();
    ShowFailures([this] {
        // The window runs the period SQL of the data module in a query of its own, so moving to
        // another period here does not move the record of DM->qPeriodes.
        qPeriodes.setSql(DM->qPeriodes.sql());
        qPeriodes.open();
        qPeriodes.first();
        // The list's fields are known once it is open.
        ECalculationOptionsPeriod->setSource(&qPeriodes, QStringLiteral("idperiode"),
                                             {QStringLiteral("subtitle_lo"), QStringLiteral("dates")});
        // The first period is chosen at opening. With no row the key is null, and PeriodMin and
        // PeriodMax give invalid dates, which bCalculateClick refuses.
        ECalculationOptionsPeriod->setKeyValue(qPeriodes.isEmpty() ? QVariant() : qPeriodes.value(u"idperiode"));
    });
    ShowFailures([this] {
        qSocietes.setSql(QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
        qSocietes.open();
        LOsoc->setSource(&qSocietes, QStringLiteral("idsociete"), {QStringLiteral("nom")});
    });
    // the lists' column under its caption, not its field's name
    auto captionLists = [this] {
        for (grid::LookupCombo* c : {LOsoc, lcbGroupesOeuvres})
            if (auto* m = qobject_cast<grid::DataSetModel*>(c->model()))
                m->setColumnCaption(QStringLiteral("nom"), Col_Name);
    };
    captionLists();
    lWarningDevises->hide();
    Tabs->setCurrentWidget(tabEstimation);
    // Reapplies the texts that this constructor and buildOptions took from the resource strings.
    // The captions and hints match TypeButtons by position, so their order must be the one
    // buildOptions uses.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this, captionLists] {
        const QString captions[] = {button_Clear, button_SACEM, button_Directs, button_Etranger, button_All};
        const QString hints[] = {Hint_UnselectAllTypesOfRights, Hint_SelectLocalSocietyRights,
                                 Hint_SelectLocalDirectRights, Hint_SelectForeignRights, Hint_SelectAllTypesOfRights};
        for (int i = 0; i < TypeButtons.size(); ++i) {
            TypeButtons[i]->setText(captions[i]);
            TypeButtons[i]->setToolTip(hints[i]);
        }
        fillTypes();
        captionLists();
        // the zero statements' choices, the one chosen kept
        const QString choices[] = {Txt_ZeroNone, Txt_ZeroOnly, Txt_ZeroAll};
        // Renaming the items in place keeps the current index; clearing and refilling the combo
        // would lose the choice.
        for (int i = 0; i < ECalculationDAZ->count(); ++i)
            ECalculationDAZ->setItemText(i, choices[i]);
    });
    NameFormLabels(this, QStringLiteral("lbl"));
    ShowMoreOptions(false);
    // Gives the window its idle look, with "Calculer" shown and "Interrompre" hidden. It comes
    // after the tabs are built because it also shows and hides the estimate and verification
    // panels, which must exist by then.
    LeaveCalculatingState();
    resize(1150, 720);
}

TFDecomptesV10::~TFDecomptesV10()
{
    // The task's thread ends before the window's objects go.
    CalculationTask.reset();
}

QWidget* TFDecomptesV10::buildOptions()
{
    auto* area = new QWidget(this);
    auto* h = new QHBoxLayout(area);
    h->setContentsMargins(0, 0, 0, 0);

    auto* left = new QWidget(area);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* options = new QWidget(left);
    options->setObjectName(QStringLiteral("vgCalculationOptions"));
    m_options = new QFormLayout(options);
    m_options->setLabelAlignment(Qt::AlignLeft);

    auto* period = new QWidget(options);
    period->setObjectName(QStringLiteral("ECalculationOptionsPeriodBox"));
    auto* ph = new QHBoxLayout(period);
    ph->setContentsMargins(0, 0, 0, 0);
    ECalculationOptionsPeriod = new grid::LookupCombo(period);
    ECalculationOptionsPeriod->setObjectName(QStringLiteral("ECalculationOptionsPeriod"));
    ECalculationOptionsPeriod->setDropDownRows(20);
    ECalculationOptionsPeriod->setMinimumWidth(160);
    // Moves qPeriodes to the chosen row, because PeriodMin, PeriodMax and PeriodSubtitle read the
    // current record and not the combo. A null key leaves the record where it is.
    connect(ECalculationOptionsPeriod, &grid::LookupCombo::keyValueChanged, this, [this](const QVariant& key) {
        if (!key.isNull())
            qPeriodes.locate({QStringLiteral("idperiode")}, {key});
        // The messages printed at the end of the statements are the period's.
        if (MMessage && qPeriodes.isActive() && !qPeriodes.isEmpty()) {
            // A message column absent from the query gives an empty text instead of a read of an
            // unknown field. Choosing another period overwrites what was typed in the two editors.
            MMessage->setPlainText(qPeriodes.fieldIndex(u"messagedecompte") >= 0 ? qPeriodes.text(u"messagedecompte")
                                                                                 : QString());
            mMessageEn->setPlainText(
                qPeriodes.fieldIndex(u"messagedecompte_en") >= 0 ? qPeriodes.text(u"messagedecompte_en") : QString());
        }
    });
    auto* refresh = new QPushButton(ui::ImageList::general().icon(ui::ImageList::Refresh), QString(), period);
    refresh->setObjectName(QStringLiteral("bRefreshPeriods"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setFixedWidth(24);
    connect(refresh, &QPushButton::clicked, this, [this] {
        ShowFailures([this] {
            // The key is taken before the refresh and set again after it, so that reloading the
            // rows does not change the chosen period.
            const QVariant key = ECalculationOptionsPeriod->keyValue();
            qPeriodes.refresh();
            ECalculationOptionsPeriod->setKeyValue(key);
        });
    });
    ph->addWidget(ECalculationOptionsPeriod, 1);
    ph->addWidget(refresh);
    m_options->addRow(QStringLiteral("Période"), period);

    ECalculationOptionsTypesOfRights = new CheckListCombo(options);
    ECalculationOptionsTypesOfRights->setObjectName(QStringLiteral("ECalculationOptionsTypesOfRights"));
    m_options->addRow(QStringLiteral("Types de droits"), ECalculationOptionsTypesOfRights);
    // The rows listed in m_moreRows are those ShowMoreOptions folds away; a row left out of it,
    // like the period, stays visible in both states.
    m_moreRows << ECalculationOptionsTypesOfRights;

    auto* buttons = new QWidget(options);
    auto* bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(0, 0, 0, 0);
    const QString captions[] = {button_Clear, button_SACEM, button_Directs, button_Etranger, button_All};
    const QString hints[] = {Hint_UnselectAllTypesOfRights, Hint_SelectLocalSocietyRights, Hint_SelectLocalDirectRights,
                             Hint_SelectForeignRights, Hint_SelectAllTypesOfRights};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(captions[i], buttons);
        b->setToolTip(hints[i]);
        if (i == 0)
            b->setIcon(ui::ImageList::general().icon(ui::ImageList::Delete));
        TypeButtons << b;
        bh->addWidget(b);
    }
    bh->addStretch(1);
    // Both ends are included: range(3, 6) gives 3, 4, 5 and 6.
    auto range = [](int from, int to) {
        QList<int> l;
        for (int i = from; i <= to; ++i)
            l << i;
        return l;
    };
    // The ranges are positions in the list of types, so they depend on the order in which
    // LoadCalculationTypes returns them. 99 just reaches past the end, as setTicked drops
    // positions that do not exist.
    connect(TypeButtons[0], &QPushButton::clicked, this, [this, range] { SetTypesTicked(range(0, 99), false); });
    // The three group buttons add ticks and remove none: from an empty list, "SACEM" then
    // "Directs" leaves positions 0 to 6 ticked. To get one group alone, the user clears the list
    // first.
    connect(TypeButtons[1], &QPushButton::clicked, this, [this, range] { SetTypesTicked(range(0, 2), true); });
    connect(TypeButtons[2], &QPushButton::clicked, this, [this, range] { SetTypesTicked(range(3, 6), true); });
    connect(TypeButtons[3], &QPushButton::clicked, this, [this, range] { SetTypesTicked(range(7, 13), true); });
    connect(TypeButtons[4], &QPushButton::clicked, this, [this, range] { SetTypesTicked(range(0, 99), true); });
    m_options->addRow(QString(), buttons);
    m_moreRows << buttons;

    ECalculationOptionsIgnorePrivateCopy = new QCheckBox(options);
    ECalculationOptionsIgnorePrivateCopy->setObjectName(QStringLiteral("ECalculationOptionsIgnorePrivateCopy"));
    m_options->addRow(QStringLiteral("Ignorer la copie privée SACEM"), ECalculationOptionsIgnorePrivateCopy);
    m_moreRows << ECalculationOptionsIgnorePrivateCopy;

    ECalculationDAZ = new QComboBox(options);
    ECalculationDAZ->setObjectName(QStringLiteral("ECalculationDAZ"));
    ECalculationDAZ->addItems({Txt_ZeroNone, Txt_ZeroOnly, Txt_ZeroAll});
    m_options->addRow(QStringLiteral("Décomptes à zéro"), ECalculationDAZ);
    m_moreRows << ECalculationDAZ;
    lv->addWidget(options);

    auto* links = new QHBoxLayout;
    lMoreOptions = new QLabel(QStringLiteral("<a href=\"more\">Plus d'options</a>"), left);
    lMoreOptions->setObjectName(QStringLiteral("lMoreOptions"));
    lLessOptions = new QLabel(QStringLiteral("<a href=\"less\">Moins d'options</a>"), left);
    lLessOptions->setObjectName(QStringLiteral("lLessOptions"));
    connect(lMoreOptions, &QLabel::linkActivated, this, [this] { ShowMoreOptions(true); });
    connect(lLessOptions, &QLabel::linkActivated, this, [this] { ShowMoreOptions(false); });
    links->addWidget(lMoreOptions);
    links->addWidget(lLessOptions);
    links->addStretch(1);
    bReloadCode = new QPushButton(ui::ImageList::general().icon(ui::ImageList::Search), QString(), left);
    bReloadCode->setObjectName(QStringLiteral("bReloadCode"));
    bReloadCode->setToolTip(QStringLiteral("Rechercher le code du calcul des décomptes"));
    connect(bReloadCode, &QPushButton::clicked, this, [] { ShowFailures([] { DM->ReloadCode(); }); });
    bReload = new QPushButton(QStringLiteral("Reload"), left);
    bReload->setObjectName(QStringLiteral("bReload"));
    connect(bReload, &QPushButton::clicked, this, [this] { bReloadClick(); });
    links->addWidget(bReloadCode);
    links->addWidget(bReload);
    lv->addLayout(links);
    h->addWidget(left, 1);

    // Beside the options: "Calculer", or, while it runs, "Interrompre",
    // the status and the bar.
    m_notCalculating = new QWidget(area);
    m_notCalculating->setObjectName(QStringLiteral("m_notCalculating"));
    auto* nv = new QVBoxLayout(m_notCalculating);
    bCalculate = new QPushButton(QStringLiteral("Calculer"), m_notCalculating);
    bCalculate->setObjectName(QStringLiteral("bCalculate"));
    bCalculate->setMinimumSize(120, 40);
    connect(bCalculate, &QPushButton::clicked, this, [this] { bCalculateClick(); });
    nv->addWidget(bCalculate);
    nv->addStretch(1);
    m_calculating = new QWidget(area);
    m_calculating->setObjectName(QStringLiteral("m_calculating"));
    auto* cv = new QVBoxLayout(m_calculating);
    bInterrupt = new QPushButton(QStringLiteral("Interrompre"), m_calculating);
    bInterrupt->setObjectName(QStringLiteral("bInterrupt"));
    bInterrupt->setMinimumSize(120, 40);
    connect(bInterrupt, &QPushButton::clicked, this, [this] { bInterruptClick(); });
    lCalculationStatus = new QLabel(m_calculating);
    lCalculationStatus->setObjectName(QStringLiteral("lCalculationStatus"));
    pbcalcul = new QProgressBar(m_calculating);
    pbcalcul->setObjectName(QStringLiteral("pbcalcul"));
    // The bar counts steps of the computation. OnTaskMessage moves it, while the text on it is the
    // elapsed time written by Timer1Timer.
    pbcalcul->setRange(0, statements::kCalculationSteps);
    pbcalcul->setMinimumWidth(220);
    cv->addWidget(bInterrupt);
    cv->addWidget(lCalculationStatus);
    cv->addWidget(pbcalcul);
    cv->addStretch(1);
    h->addWidget(m_notCalculating);
    h->addWidget(m_calculating);
    return area;
}

// Reloads the types in the current language and rebuilds the list, at opening and at each language
// change. The ticks are read first, as setItems drops them, and are carried over by position,
// which holds as long as the types come in the same order in each language.
void TFDecomptesV10::fillTypes()
{
    QList<int> ticked = TickedTypes();
    // An empty TypesOfRights marks the first load, which ticks everything. It has to be tested
    // before the load fills the list. If that load fails, the list stays empty and the next call
    // still counts as the first.
    const bool first = TypesOfRights.isEmpty();
    ShowFailures([this] {
        const QString language = i18n::Translations::instance().language();
        // If the load throws, the assignment does not take place: the former types stay and the
        // list is rebuilt from them with the same ticks.
        TypesOfRights = statements::LoadCalculationTypes(DM->PgConnection1, language);
    });
    QStringList longs, shorts;
    for (const statements::TypeOfRightItem& t : std::as_const(TypesOfRights)) {
        longs << t.longText;
        shorts << t.shortText;
    }
    ECalculationOptionsTypesOfRights->setItems(longs, shorts);
    if (first) {
        ticked.clear();
        for (int i = 0; i < TypesOfRights.size(); ++i)
            ticked << i;
    }
    SetTypesTicked(ticked, true);
}

QList<int> TFDecomptesV10::TickedTypes() const
{
    QList<int> out;
    for (int i = 0; i < ECalculationOptionsTypesOfRights->itemCount(); ++i)
        if (ECalculationOptionsTypesOfRights->isTicked(i))
            out << i;
    return out;
}

// Changes the given positions and leaves the others as they are. To replace a selection, a caller
// unticks first, or starts from a list just rebuilt as fillTypes does.
void TFDecomptesV10::SetTypesTicked(const QList<int>& positions, bool on)
{
    for (int p : positions)
        ECalculationOptionsTypesOfRights->setTicked(p, on);
    ECalculationOptionsTypesOfRights->update();
}

void TFDecomptesV10::ShowMoreOptions(bool more)
{
    // setRowVisible hides the label together with the field. Of the two links below, the one shown
    // is the one that leads to the other state.
    for (QWidget* w : std::as_const(m_moreRows))
        m_options->setRowVisible(w, more);
    lMoreOptions->setVisible(!more);
    lLessOptions->setVisible(more);
}

// Reads the current row of qPeriodes, which the combo's handler keeps on the chosen period. A
// closed or empty query gives an invalid date rather than a failed read.
QDate TFDecomptesV10::PeriodMin() const
{
    return qPeriodes.isActive() && !qPeriodes.isEmpty() ? qPeriodes.value(u"datemin").toDate() : QDate();
}

QDate TFDecomptesV10::PeriodMax() const
{
    return qPeriodes.isActive() && !qPeriodes.isEmpty() ? qPeriodes.value(u"datemax").toDate() : QDate();
}

QString TFDecomptesV10::PeriodSubtitle() const
{
    return qPeriodes.isActive() && !qPeriodes.isEmpty() ? qPeriodes.text(u"subtitle_lo") : QString();
}

// --- the computation --------------------------------------------------------------

void TFDecomptesV10::ensureTask()
{
    // The task is made once and kept for later runs. A failed attempt leaves the pointer null, so
    // the next call tries again.
    if (CalculationTask)
        return;
    // The private connection of the computation, connected silently.
    DM->SilentReconnect = true;
    // The destructor puts the flag back even when the connection or the task's constructor throws;
    // otherwise later reconnections would stay silent as well.
    struct Back {
        ~Back() { DM->SilentReconnect = false; }
    } back;
    CalculationTask = std::make_unique<statements::CalculationTask>(DM->PrivateConnection(), DM->DBOwner, DM->DBSchema);
    connect(CalculationTask.get(), &statements::CalculationTask::message, this,
            [this](int id, const QString& text) { OnTaskMessage(id, text); });
    connect(CalculationTask.get(), &statements::CalculationTask::terminated, this, [this] { OnTaskTerminated(); });
}

bool TFDecomptesV10::IsCalculating() const
{
    return CalculationTask && CalculationTask->isRunning();
}

void TFDecomptesV10::bCalculateClick()
{
    const QList<int> ticked = TickedTypes();
    if (ticked.isEmpty()) {
        ShowMessage(Err_MustChooseTypeOfRights, MessageKind::Warning);
        return;
    }
    // A call during a run is dropped here, before EnterCalculatingState could clear the journal
    // and reset the bar of the computation in progress.
    if (IsCalculating())
        return;
    statements::CalculationOptions o;
    // Every check before the window changes state: a list of types too short
    // for the computation's flags, no period, no private connection.
    const bool ready = ShowFailures([&] {
        o.flags = statements::FlagsOfTicked(ECalculationOptionsTypesOfRights->itemCount(), ticked);
        o.datemin = PeriodMin();
        o.datemax = PeriodMax();
        // Both dates are required. ShowFailures shows the failure and ready is then false, so the
        // window stays idle and no task is started.
        if (!o.datemin.isValid() || !o.datemax.isValid())
            throw Failure(QStringLiteral("Aucune période choisie"));
        o.ignorecp = ECalculationOptionsIgnorePrivateCopy->isChecked();
        ensureTask();
    });
    if (!ready)
        return;
    EnterCalculatingState();
    lCalculationStatus->setText(Msg_Calculating);
    StartTime = QDateTime::currentDateTime();
    Timer1->start();
    // FinalResult is 0 for success, 1 for an error and 2 for an interruption. It is reset before
    // the start because messages of the run can change it, and OnTaskTerminated decides by it.
    FinalResult = 0;
    CalculationTask->start(o);
}

// Two kinds of work stop here. When Validating is not 0, the statements' loop is running and the
// value 2 asks it to stop. Otherwise the computation is interrupted, and FinalResult 2 keeps
// OnTaskTerminated from opening the results.
void TFDecomptesV10::bInterruptClick()
{
    if (Validating != 0) {
        Validating = 2;
        return;
    }
    FinalResult = 2;
    if (CalculationTask)
        CalculationTask->interrupt();
}

QString TFDecomptesV10::elapsed(const QString& format) const
{
    // Counts from the start of the last computation, or gives 0 before the first one. A QTime
    // holds a single day, hence the remainder: 3725040 ms gives 01:02:05.040, and 25 hours show as
    // 01:00:00.
    const qint64 ms = StartTime.isValid() ? StartTime.msecsTo(QDateTime::currentDateTime()) : 0;
    return QTime(0, 0).addMSecs(int(ms % 86400000)).toString(format);
}

void TFDecomptesV10::AddJournalLine(const QString& text)
{
    m1->appendPlainText(QStringLiteral("%1: %2").arg(elapsed(QStringLiteral("hh:mm:ss.zzz")), text));
}

// An error is only stored here; its message box waits for OnTaskTerminated, when the window is
// idle again. Other messages go to the journal, and those in which NoticeProgress finds a position
// also move the bar.
void TFDecomptesV10::OnTaskMessage(int id, const QString& text)
{
    if (id == statements::CalculationTask::ErrorMessage) {
        FinalResult = 1;
        CalculationError = text;
        return;
    }
    AddJournalLine(text);
    // A progress bar ignores a value outside its range, so without the clamp a position past the
    // maximum would leave the bar where it was instead of full.
    if (const std::optional<int> position = statements::NoticeProgress(text))
        pbcalcul->setValue(std::clamp(*position, pbcalcul->minimum(), pbcalcul->maximum()));
}

// Uses the bar's format as a clock: each second the usual percentage is replaced by the time
// elapsed.
void TFDecomptesV10::Timer1Timer()
{
    pbcalcul->setFormat(elapsed(QStringLiteral("hh:mm:ss")));
}

void TFDecomptesV10::OnTaskTerminated()
{
    // The idle state comes back first, whatever the outcome, so that an error or an interruption
    // also gives the user "Calculer" and the reload button again.
    LeaveCalculatingState();
    // Only a run that ended with 0 opens the results. An interrupted one, with FinalResult 2,
    // matches neither branch and ends without a message.
    if (FinalResult == 0) {
        OpenEstimate();
        AddJournalLine(Msg_EstimateComputed);
        bRecalculateVerifsClick();
        AddJournalLine(Msg_VerificationsComputed);
        ShowCurrencyWarning();
        // A user already on the estimate or the verifications stays there; from another tab, such
        // as the journal, the window goes to the estimate.
        if (Tabs->currentWidget() != tabEstimation && Tabs->currentWidget() != tabVerifs)
            Tabs->setCurrentWidget(tabEstimation);
    } else if (FinalResult == 1) {
        ShowMessage(CalculationError, MessageKind::Error);
    }
    Timer1->stop();
    // The task is waited for, so that the next click on "Calculer" does not find it still running.
    if (CalculationTask)
        CalculationTask->wait();
}

void TFDecomptesV10::ShowCurrencyWarning()
{
    ShowFailures([this] {
        const bool several = statements::CurrencyCount(DM->PgConnection1) > 1;
        const bool multi = DM->fCfg.isActive() && !DM->fCfg.isEmpty() && DM->fCfg.value(u"multidevise").toBool();
        // The warning depends on both tests: two currencies with multidevise off show it, the same
        // two with multidevise on do not. A closed or empty configuration counts as off.
        lWarningDevises->setVisible(several && !multi);
    });
}

// Called by bCalculateClick once its checks have passed, and undone by LeaveCalculatingState. The
// results give way to their inactive panels and the journal restarts empty, so the lines it shows
// belong to the run in progress.
void TFDecomptesV10::EnterCalculatingState()
{
    m_calculating->show();
    m_notCalculating->hide();
    lCalculationStatus->clear();
    pbcalcul->setValue(0);
    pbcalcul->setFormat(QString());
    m_estimActive->hide();
    m_estimInactive->show();
    m_verifsActive->hide();
    m_verifsInactive->show();
    // What reads the work tables waits for the computation's end.
    bReload->setEnabled(false);
    m1->clear();
}

// The constructor calls this too, so it must not assume that a run took place. It leaves the
// journal and the bar's position as they are, which keeps the lines of the last run readable.
void TFDecomptesV10::LeaveCalculatingState()
{
    m_calculating->hide();
    m_notCalculating->show();
    m_estimActive->show();
    m_estimInactive->hide();
    m_verifsActive->show();
    m_verifsInactive->hide();
    bReload->setEnabled(true);
}

// Does the same reads as a successful computation does in OnTaskTerminated, but without computing
// and without adding lines to the journal. It then always brings the estimate to the front.
void TFDecomptesV10::bReloadClick()
{
    OpenEstimate();
    bRecalculateVerifsClick();
    ShowCurrencyWarning();
    Tabs->setCurrentWidget(tabEstimation);
}

// --- life of the window ------------------------------------------------------------

void TFDecomptesV10::showEvent(QShowEvent* e)
{
    // A window gets further show events, for example when it is restored after being minimised.
    // The saved layout is applied at the first one only, or it would undo what the user has
    // changed since.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Decomptes\\vEstim5")))
            vEstim->restoreLayout(*s);
        if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Decomptes"))) {
            // Testing Width is enough, because closeEvent writes Width and Height together.
            if (s->contains(QStringLiteral("Width")))
                resize(s->value(QStringLiteral("Width")).toInt(), s->value(QStringLiteral("Height")).toInt());
        }
        restoreProductionOptions();
    }
    QWidget::showEvent(e);
}

void TFDecomptesV10::closeEvent(QCloseEvent* e)
{
    // The statements' loop ends before the window goes: asked to stop, it
    // closes the window once the statement in hand is done.
    if (Validating != 0) {
        // The same stop request as in bInterruptClick. The close is refused for now, and
        // m_closeAfterRun records that it is still wanted.
        Validating = 2;
        m_closeAfterRun = true;
        e->ignore();
        return;
    }
    // A computation still running is stopped first (its thread is waited
    // for when the window goes).
    if (IsCalculating()) {
        // Set before the interruption, so that OnTaskTerminated, if it still runs, opens no
        // results in a window that is closing.
        FinalResult = 2;
        CalculationTask->interrupt();
        CalculationTask->wait();
    }
    // Reached only when the close goes ahead, so a refused close saves nothing. The key paths and
    // value names must stay the same as those showEvent reads.
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Decomptes\\vEstim5")))
        vEstim->saveLayout(*s);
    saveProductionOptions();
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Decomptes"))) {
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Height"), height());
    }
    QWidget::closeEvent(e);
}

} // namespace vesk
