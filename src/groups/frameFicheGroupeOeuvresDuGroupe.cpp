// The works page: its set-up at every entry, the works list and its special
// filters, the feedback menus, the query-bot hand-over and the secondary
// list. The actions on the works are in frameFicheGroupeOeuvresDuGroupe_Actions.cpp.
#include "frameFicheGroupeOeuvresDuGroupe.h"

#include "Atelier2.h"
#include "GroupsUi.h"
#include "platform/core/Failure.h"

#include "lists/ListTemplatesEditor.h"
#include "lists/dbActInCop.h"
#include "lists/dbImportDetails.h"
#include "lists/dbWorks.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "shell/zelQueryBot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace frameFicheGroupeOeuvresDuGroupe {
// The four hints are used twice: when the navigator buttons are made, and again in
// LanguageChanged, which passes them on after a language switch.
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, hint_ExpandAll, "Déployer toutes les œuvres");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, hint_CollapseAll, "Replier toutes les œuvres");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, hint_FilterWorksList, "Filtrer la liste des œuvres");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, hint_CreateContractFromWork,
                    "Créer un contrat à partir de l'oeuvre");
// The %s takes the main table of the chosen secondary template, when SetupSecondaryList does not
// know it.
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Msg_UnknownMainTable,
                    "MainTable \"%s\" inconnue pour ActorsInWorks");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Msg_UnknownEditTable,
                    "EditListTemplateActorsClick: MainTable \"%s\" inconnue pour ActorsInWorks");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Msg_CopyrightTemplateNotFound,
                    "EditListTemplateActorsClick: actorsinworks/copyright: template not found");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Msg_MessagesTemplateNotFound,
                    "EditListTemplateActorsClick: actorsinworks/messages: template not found");
// Takes the place of the chain tree in its tab when CreateForm returns null.
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Msg_NoChainTree,
                    "L'arborescence des œuvres n'est pas disponible dans cette version");
} // namespace frameFicheGroupeOeuvresDuGroupe

using namespace frameFicheGroupeOeuvresDuGroupe;

namespace {

// One line of the filter menu: the text shown, and the key that SetSpecialFilter stores on the
// sheet when the line is picked. Captions are read as UTF-8 because they hold accents, keys as
// Latin-1.
struct MenuEntry {
    const char* caption;
    const char* key;
};

// Hands the parts of a prepared filter to the list. The works list and its secondary level both go
// through here, so the parameters of a filter arrive along with its clauses.
void applyPieces(TfrmSmartList& s, const ListPieces& p)
{
    for (const QString& w : p.wheres)
        s.AddWhere(w);
    for (const QString& w : p.withs)
        s.AddWith(w);
    for (const QString& j : p.joins)
        s.AddJoin(j);
    for (auto it = p.params.cbegin(); it != p.params.cend(); ++it)
        s.AddParam(it.key(), it.value());
}

// Shares of a share-chain row, shown as percentages with a total.
const QStringList ShareFields = {"mechowned", "mechcoll",   "perfowned",  "perfcoll",    "syncowned",
                                 "synccoll",  "qpdepsacem", "qpdrmsacem", "qpphonosacem"};

} // namespace

// Creates and wires the widgets but loads no list; that waits for FrameEnter. DM must exist
// already, since the list takes its connection here. The sheet pointer is kept for the life of the
// frame, because the group id, the filters and the stored template names are read from it, so the
// sheet must outlive the frame's use.
TfrmFicheGroupeOeuvresDuGroupe::TfrmFicheGroupeOeuvresDuGroupe(TFAtelierCatalogue* sheet, QWidget* parent)
    : QWidget(parent), FicheGroupe(sheet)
{
    setObjectName(QStringLiteral("frmFicheGroupeOeuvresDuGroupe"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);

    auto* templates = new QHBoxLayout;
    cbChooseWorkListTemplate = new QComboBox(this);
    cbChooseWorkListTemplate->setObjectName(QStringLiteral("cbChooseWorkListTemplate"));
    cbChooseSecondaryListTemplate = new QComboBox(this);
    cbChooseSecondaryListTemplate->setObjectName(QStringLiteral("cbChooseSecondaryListTemplate"));
    auto editButton = [this] {
        auto* b = new QToolButton(this);
        b->setToolTip(QStringLiteral("Edit list template"));
        b->setIcon(ui::ImageList::general().icon(ui::ImageList::Edit));
        return b;
    };
    bEditWorkListTemplate = editButton();
    bEditSecondaryListTemplate = editButton();
    auto* workTemplate = new QLabel(QStringLiteral("Modèle de liste d'œuvres"), this);
    workTemplate->setObjectName(QStringLiteral("lWorkListTemplate"));
    templates->addWidget(workTemplate);
    templates->addWidget(cbChooseWorkListTemplate, 1);
    templates->addWidget(bEditWorkListTemplate);
    templates->addSpacing(12);
    auto* secondaryTemplate = new QLabel(QStringLiteral("Modèle de liste secondaire"), this);
    secondaryTemplate->setObjectName(QStringLiteral("lSecondaryListTemplate"));
    templates->addWidget(secondaryTemplate);
    templates->addWidget(cbChooseSecondaryListTemplate, 1);
    templates->addWidget(bEditSecondaryListTemplate);
    v->addLayout(templates);

    pFilterWarning = new QWidget(this);
    auto* warn = new QHBoxLayout(pFilterWarning);
    warn->setContentsMargins(0, 0, 0, 0);
    lFilterWarning = new QLabel(QStringLiteral("ATTENTION : filtre actif !"), pFilterWarning);
    lFilterWarning->setObjectName(QStringLiteral("lFilterWarning"));
    lFilterWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    BClearSpecialFilterOnWorks =
        new QPushButton(QStringLiteral("Retirer le filtre spécial sur les œuvres"), pFilterWarning);
    BClearSpecialFilterOnWorks->setObjectName(QStringLiteral("BClearSpecialFilterOnWorks"));
    warn->addWidget(lFilterWarning);
    warn->addWidget(BClearSpecialFilterOnWorks);
    warn->addStretch();
    // Hidden until a special filter is set; aRefreshWorksListExecute shows or hides it from then
    // on.
    pFilterWarning->hide();
    v->addWidget(pFilterWarning);

    auto* split = new QSplitter(this);
    frmSmartList1 = new TfrmSmartList(DM->PgConnection1, split);
    frmSmartList1->SetPagedReading(true);
    frmSmartList1->setObjectName(QStringLiteral("frmSmartList1"));
    pcRight = new QTabWidget(split);
    pcRight->setTabPosition(QTabWidget::South);
    // The frame handles the tree as a plain widget and does not know its type. If none can be
    // made, a label stands in, so frmArboOeuvre1 is not null after this block and can go into the
    // tab either way.
    frmArboOeuvre1 = CreateForm(ChainTreeClass);
    if (!frmArboOeuvre1) {
        auto* notice = new QLabel(Msg_NoChainTree.text());
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignCenter);
        frmArboOeuvre1 = notice;
    }
    // A form may come with the flags of a top-level window; as a plain widget it can sit inside
    // the tab.
    frmArboOeuvre1->setWindowFlags(Qt::Widget);
    pcRight->addTab(frmArboOeuvre1, QStringLiteral("Arborescence"));
    frmQueryBot1 = new TfrmQueryBot(pcRight);
    if (frmQueryBot1->objectName().isEmpty())
        frmQueryBot1->setObjectName(QStringLiteral("frmQueryBot1"));
    // The panel puts its prompt back on a language switch; a rules file it
    // could not read stays said (connected after the panel's own handler).
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        if (!m_queryBotError.isEmpty())
            frmQueryBot1->lErrors->setText(m_queryBotError);
    });
    pcRight->addTab(frmQueryBot1, QStringLiteral("Vérif. avant export"));
    split->addWidget(frmSmartList1);
    split->addWidget(pcRight);
    // Extra width goes three parts to the list and one to the tabs: 400 more pixels give them
    // about 300 and 100.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    // Custom navigator buttons, numbered after the sixteen standard ones.
    NavBtn_ExpandAll = frmSmartList1->AddNavButton(hint_ExpandAll, 52);
    NavBtn_CollapseAll = frmSmartList1->AddNavButton(hint_CollapseAll, 51);
    NavBtn_FilterWorksList = frmSmartList1->AddNavButton(hint_FilterWorksList, 50);
    // The returned numbers are kept because LanguageChanged finds the buttons again by them.
    NavBtn_CreateContractFromWork = frmSmartList1->AddNavButton(hint_CreateContractFromWork, 28);

    Timer1 = new QTimer(this);
    // Starting a running timer begins its wait anew, so a burst of row changes leads to one update
    // instead of one for each row: with starts at 0, 100 and 200 ms it fires once, at 500 ms.
    Timer1->setSingleShot(true);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(); }); });
    connect(&frmSmartList1->qList(), &db::DataSet::currentRowChanged, this, [this] { restartTimer(); });
    followDetailGrids();

    // Works dropped from another list, the context menu of the works.
    QTreeView* view = frmSmartList1->grid()->view();
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    // In an item view the viewport, not the view itself, receives the mouse and drag events, so
    // the filter has to sit there to see the drops.
    view->viewport()->installEventFilter(this);
    pmWorks = new QMenu(this);
    auto* milestone = pmWorks->addAction(QStringLiteral("Ajouter un évènement clé pour les dépôts"));
    milestone->setObjectName(QStringLiteral("aInsertRegistrationMilestone"));
    milestone->setToolTip(QStringLiteral("Permet d'indiquer que les retours de dépôts ont été pris en compte "
                                         "(et vraisemblablement que l'œuvre peut être redéposée)"));
    connect(milestone, &QAction::triggered, this, [this] { aInsertRegistrationMilestoneExecute(); });
    pmWorks->addSeparator();
    auto* temp = pmWorks->addAction(QStringLiteral("Créer un groupe temporaire contenant les oeuvres sélectionnées"));
    temp->setObjectName(QStringLiteral("aWorksCreateTempGroup"));
    connect(temp, &QAction::triggered, this, [this] { aWorksCreateTempGroupExecute(); });
    auto* extract = pmWorks->addAction(
        QStringLiteral("Extraire les œuvres vers un nouveau groupe (les détacher du groupe actuel)"));
    extract->setObjectName(QStringLiteral("aWorkExtractWorksToAnotherGroup"));
    connect(extract, &QAction::triggered, this, [this] { aWorkExtractWorksToAnotherGroupExecute(); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view gives the position of a menu request in viewport coordinates, so it is mapped
    // from the viewport. Mapping from the view would shift the menu by the height of the header.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { pmWorks->popup(view->viewport()->mapToGlobal(at)); });

    StyleSmartList(*frmSmartList1);
    buildFilterMenu();

    connect(BClearSpecialFilterOnWorks, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BClearSpecialFilterOnWorksClick(); }); });
    // The activated signal comes from a choice by the user and not from changes made in code.
    // fillTemplates can therefore clear and refill the choosers without setting off a reload for
    // each step; the same holds for the secondary chooser.
    connect(cbChooseWorkListTemplate, &QComboBox::activated, this,
            [this] { RunGuarded([this] { cbChooseWorkListTemplatePropertiesCloseUp(); }); });
    connect(cbChooseSecondaryListTemplate, &QComboBox::activated, this,
            [this] { RunGuarded([this] { cbChooseSecondaryListTemplatePropertiesCloseUp(); }); });
    connect(bEditWorkListTemplate, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { EditWorkListTemplateClick(); }); });
    connect(bEditSecondaryListTemplate, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { EditSecondaryListTemplateClick(); }); });

    // The tree shows the third party last chosen on this workstation.
    const QString token = DefaultThirdPartyToken(DM->WorkstationId);
    RunGuarded([&] {
        if (SettingExists(token)) {
            // Text that is not a number reads as 0, and only ids above 0 are passed to the tree.
            const int tp = GetSetting(token).trimmed().toInt();
            // The label that may stand in for the tree has no such method, so the meta-object is
            // asked before the call by name.
            if (tp > 0 && frmArboOeuvre1->metaObject()->indexOfMethod("selectThirdParty(int)") >= 0)
                QMetaObject::invokeMethod(frmArboOeuvre1, "selectThirdParty", Q_ARG(int, tp));
        }
    });
}

TfrmFicheGroupeOeuvresDuGroupe::~TfrmFicheGroupeOeuvresDuGroupe() = default;

// Builds the filter menu once. The fixed entries carry the key of their filter from the start,
// while the two feedback submenus stay empty here and are filled by pmFilterWorksListPopup each
// time the menu is about to open.
void TfrmFicheGroupeOeuvresDuGroupe::buildFilterMenu()
{
    pmFilterWorksList = new QMenu(this);
    pmFilterWorksList->setObjectName(QStringLiteral("pmFilterWorksList"));
    auto entry = [this](QMenu* menu, const MenuEntry& e) {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setToolTip(a->text());
        a->setData(QString::fromLatin1(e.key));
        const QString key = QString::fromLatin1(e.key);
        // Named after its filter, so that its text follows the language.
        a->setObjectName(QStringLiteral("aFilter_") + key);
        // The key is captured by value, because e refers to a temporary that is long gone when the
        // action is triggered.
        connect(a, &QAction::triggered, this, [this, key] { RunGuarded([this, key] { SetSpecialFilter(key); }); });
    };
    entry(pmFilterWorksList, {"Oeuvres dont les parts owned/coll diffèrent de 100%", "not100ownedcoll"});
    entry(pmFilterWorksList, {"Oeuvres dans lesquelles aucun AD n'est contrôlé", "noadcontrolled"});
    QMenu* coed = pmFilterWorksList->addMenu(QStringLiteral("Œuvres en co-édition..."));
    coed->setObjectName(QStringLiteral("pmFilterCoeds"));
    entry(coed, {"Oeuvres en co-édition", "filtercoeds"});
    entry(coed, {"Œuvres dans lesquelles on contrôle au moins 2 éditeurs", "filtercoeds2ormoreOP"});
    coed->addSeparator();
    entry(coed, {"Œuvres qui ne sont PAS en co-édition", "filtercoeds_notcoed"});
    entry(pmFilterWorksList, {"Oeuvres pour lesquelles le lettrage est incomplet", "missingchains"});
    entry(pmFilterWorksList, {"Œuvres sans éditeur original", "noOriginalPublisher"});
    entry(pmFilterWorksList, {"Œuvres ayant un contrat avec une SPRD (via un sous-éditeur)", "withProAgreement"});
    entry(pmFilterWorksList, {"Œuvres sans contrat avec une SPRD (via un sous-éditeur)", "noProAgreement"});
    QMenu* ipi = pmFilterWorksList->addMenu(QStringLiteral("Filtrer en fonction des codes IPI..."));
    ipi->setObjectName(QStringLiteral("pmFilterIpi"));
    entry(ipi, {"Œuvres pour lesquelles on dispose de codes IPI pour tous les acteurs", "IPIforAll"});
    entry(ipi, {"Œuvres pour lesquelles aucun créateur n'a de code IPI", "noIPI"});
    QMenu* ack = pmFilterWorksList->addMenu(QStringLiteral("Filtrer par retour de dépôt"));
    ack->setObjectName(QStringLiteral("pmFilterAck"));
    pmFilterByStatus = ack->addMenu(QStringLiteral("Filtrer par statut"));
    pmFilterByStatus->setObjectName(QStringLiteral("pmFilterByStatus"));
    pmFilterByMessage = ack->addMenu(QStringLiteral("Filtrer par message"));
    pmFilterByMessage->setObjectName(QStringLiteral("pmFilterByMessage"));
    connect(pmFilterWorksList, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { pmFilterWorksListPopup(); }); });
}

// --- entry step --------------------------------------------------------------

void TfrmFicheGroupeOeuvresDuGroupe::FrameEnter()
{
    // Read anew at each entry, as are the stored template names further down, so the page follows
    // what the sheet holds at that moment.
    const int id = FicheGroupe->IdGroupe;
    // Cleared before the attempt: if the rules load this time, the language handler set up in the
    // constructor has no old message to put back.
    m_queryBotError.clear();
    try {
        frmQueryBot1->Setup(DM->PgConnection1, QDir(DM->ProgramFolder).filePath(QStringLiteral("qb_atelier.xml")),
                            QStringLiteral("idgroupe"), id, [this](QObject*, const QString& param, const QString& sql) {
                                RunGuarded([&] { OnQueryBotCte(param, sql); });
                            });
    } catch (const std::exception& e) {
        // The rule file belongs to the installation: without it the panel says why.
        m_queryBotError = FailureText(e);
        frmQueryBot1->lErrors->setText(m_queryBotError);
    }
    const QString oeu = FicheGroupe->StoredValue(QStringLiteral("ActiveTemplateOeu"));
    const QString act = FicheGroupe->StoredValue(QStringLiteral("ActiveTemplateActors"));
    TemplateOeu = oeu.isEmpty() ? QStringLiteral("default") : oeu;
    TemplateAct = act.isEmpty() ? QStringLiteral("copyright") : act;
    fillTemplates();
}

// Refills both choosers and loads both lists. The works list comes first, because the secondary
// list is a detail level of the same frmSmartList1.
void TfrmFicheGroupeOeuvresDuGroupe::fillTemplates()
{
    db::Connection& c = DM->PgConnection1;
    cbChooseWorkListTemplate->clear();
    const QList<ListTemplateRef> works = WorksTemplates(c);
    for (const ListTemplateRef& t : works)
        cbChooseWorkListTemplate->addItem(t.name, t.id);
    // A name that is not in the list gives -1 and leaves the chooser blank. The works list does
    // not depend on that: the refresh below looks TemplateOeu up by name itself.
    cbChooseWorkListTemplate->setCurrentIndex(works.isEmpty() ? -1 : cbChooseWorkListTemplate->findText(TemplateOeu));
    aRefreshWorksListExecute();

    cbChooseSecondaryListTemplate->clear();
    // The -1 is the tag that SetupSecondaryList takes as a wish for no secondary level.
    cbChooseSecondaryListTemplate->addItem(NoSecondary, -1);
    for (const ListTemplateRef& t : SecondaryTemplates(c)) {
        cbChooseSecondaryListTemplate->addItem(t.name, t.id);
        // The main table is stored in a second role beside the template id. secondaryMainTable
        // reads it back to choose the row key, the field callback and the template editor.
        cbChooseSecondaryListTemplate->setItemData(cbChooseSecondaryListTemplate->count() - 1, t.mainTable,
                                                   Qt::UserRole + 1);
    }
    cbChooseSecondaryListTemplate->setCurrentIndex(cbChooseSecondaryListTemplate->findText(TemplateAct));
    // If TemplateAct was not found, the index is -1 and this call changes neither the detail level
    // nor TemplateAct.
    SetupSecondaryList();
}

// --- works list --------------------------------------------------------------

void TfrmFicheGroupeOeuvresDuGroupe::aRefreshWorksListExecute()
{
    // The reload works from the state on the sheet, so callers must set whichlist_oeu and what
    // goes with it before calling. An empty key means no special filter and hides the warning bar.
    pFilterWarning->setVisible(!FicheGroupe->whichlist_oeu.isEmpty());
    ListTemplateRef tpl = FindWorksTemplate(DM->PgConnection1, TemplateOeu);
    if (tpl.id < 0)
        tpl = EnsureDefaultWorksTemplate(DM->PgConnection1); // a new database has none
    // Takes the name of the template really used: when the wanted one was not found, its name must
    // not stay current for the next reload or for the editor button.
    TemplateOeu = tpl.name;
    // Reset is called on the class and not on an object, so its effect is shared by the lists
    // using this helper. It has to come before SetupList, which is given the same helper's field
    // callback.
    TSmartListHelper_Works::Reset();
    // The list calls back for its parts: the helper for the fields, AddWorksFilter for the
    // conditions and WorksNavButtonClick for the navigator. The filter callback reads the sheet
    // when it runs, not when it is passed here.
    frmSmartList1->SetupList(
        tpl.id, CreateSLTable_Works(), QStringLiteral("og"),
        RegistryPrefix + QStringLiteral("\\FicheGroupeOeuvresDuGroupe"), TSmartListHelper_Works::AddFieldCallback,
        [this](TfrmSmartList& s) { AddWorksFilter(s); },
        [this](TfrmSmartList& s, int b, bool& done) { WorksNavButtonClick(s, b, done); }, {}, {},
        QStringLiteral("dbWorks"), {}, true);
    // Works join a group by being dropped or moved here, never typed in.
    if (QAbstractButton* insert = frmSmartList1->navButton(6))
        insert->hide();
}

void TfrmFicheGroupeOeuvresDuGroupe::AddWorksFilter(TfrmSmartList& sender)
{
    applyPieces(sender, WorksFilterPieces(FicheGroupe->worksFilter(), FicheGroupe->IdGroupe));
}

// Puts one of the fixed filters in force. The key replaces the former one and does not add to it:
// picking "filtercoeds" after "noIPI" leaves only "filtercoeds".
void TfrmFicheGroupeOeuvresDuGroupe::SetSpecialFilter(const QString& key)
{
    FicheGroupe->whichlist_oeu = key;
    FicheGroupe->whichlist_sender.reset(); // the feedback entry goes with its filter
    aRefreshWorksListExecute();
}

// Filters by feedback from the deposits. The key tells whether the status (ByACK) or the message
// (ByACKMessage) is meant, and the entry holds the value looked for, so both must be on the sheet
// before the reload. The secondary level is set up again as well, because its conditions are also
// built from worksFilter().
void TfrmFicheGroupeOeuvresDuGroupe::FilterByAck(const QString& key, const FeedbackEntry& entry)
{
    FicheGroupe->whichlist_oeu = key;
    FicheGroupe->whichlist_sender = entry;
    aRefreshWorksListExecute();
    SetupSecondaryList();
}

// Drops the key and the feedback entry together, then sets up both levels again, since the
// conditions of each depend on the filter. The empty key also makes the reload hide the warning
// bar.
void TfrmFicheGroupeOeuvresDuGroupe::BClearSpecialFilterOnWorksClick()
{
    FicheGroupe->whichlist_oeu.clear();
    FicheGroupe->whichlist_sender.reset();
    aRefreshWorksListExecute();
    SetupSecondaryList();
}

// Refills the two feedback submenus from the data of the current group. One loop serves both: the
// column is what the statistics are taken on, the key is the filter that the entries put in force.
// Clearing first keeps the entries of an earlier opening from piling up.
void TfrmFicheGroupeOeuvresDuGroupe::pmFilterWorksListPopup()
{
    for (auto [menu, column, key, none] :
         {std::tuple{pmFilterByStatus, QStringLiteral("ackcode"), QStringLiteral("ByACK"), &Text_NoStatus},
          std::tuple{pmFilterByMessage, QStringLiteral("message"), QStringLiteral("ByACKMessage"), &Text_NoMessage}}) {
        menu->clear();
        auto add = [this, menu, key](const QString& caption, const FeedbackEntry& e) {
            QAction* a = menu->addAction(caption);
            a->setData(e.value);
            // The key and the entry are copied into the action, because the loop variables are
            // gone by the time it is picked.
            connect(a, &QAction::triggered, this, [this, key, e] { RunGuarded([&] { FilterByAck(key, e); }); });
        };
        // The entry for works without a status or message comes first and carries a default
        // FeedbackEntry.
        add(none->text(), FeedbackEntry{});
        int lastOrder = 0;
        for (const FeedbackStat& s : FeedbackStatistics(DM->PgConnection1, FicheGroupe->IdGroupe, column)) {
            // A separator goes in wherever the sort order changes. As lastOrder starts at 0,
            // orders 1, 1, 2 give one separator before the first 1, which sets the group apart
            // from the entry added above, and one before the 2.
            if (s.sortOrder != lastOrder)
                menu->addSeparator();
            lastOrder = s.sortOrder;
            // Statistics of sort order 1 get -1 in place of a third party; the others keep theirs.
            // A row of order 2 with idthirdparty 12 therefore filters with 12.
            add(FeedbackEntryCaption(s), FeedbackEntry{s.value, s.sortOrder == 1 ? -1 : s.idthirdparty});
        }
    }
}

// Receives the SQL that the query-bot panel hands over and turns it into a filter. The parameter
// names the target: "act" limits the holders page, "oeu" or an empty name limits the works list
// here, and other names are ignored.
void TfrmFicheGroupeOeuvresDuGroupe::OnQueryBotCte(const QString& param, const QString& sql)
{
    if (param == u"act") {
        // The holders tile is activated before its page is asked for. If page() gives null or
        // another kind of page, the cast below yields null and no limit is set.
        FicheGroupe->ActivateTile(TFAtelierCatalogue::TileHolders);
        // The SQL is first turned into a list of holders for this group; the CTE given to the page
        // is built from that list and not from the SQL itself.
        const QString list = QueryBotHolderList(DM->PgConnection1, sql, FicheGroupe->IdGroupe);
        if (auto* holders = dynamic_cast<TGroupHoldersPage*>(FicheGroupe->page(TFAtelierCatalogue::TileHolders)))
            holders->LimitToHolders(QueryBotHoldersCte(list), QueryBotHoldersJoin());
    } else if (param.isEmpty() || param == u"oeu") {
        // The key alone does not say which works to show, so the SQL is stored beside it before
        // the reload. A feedback entry left from an earlier filter is dropped, as in
        // SetSpecialFilter.
        FicheGroupe->whichlist_oeu = QStringLiteral("querybot");
        FicheGroupe->whichlist_querybotcte = sql;
        FicheGroupe->whichlist_sender.reset();
        aRefreshWorksListExecute();
    }
}

// --- templates ---------------------------------------------------------------

void TfrmFicheGroupeOeuvresDuGroupe::cbChooseWorkListTemplatePropertiesCloseUp()
{
    // Without a current entry the text is empty and would overwrite the template name in use.
    if (cbChooseWorkListTemplate->currentIndex() < 0)
        return;
    TemplateOeu = cbChooseWorkListTemplate->currentText();
    aRefreshWorksListExecute();
}

void TfrmFicheGroupeOeuvresDuGroupe::cbChooseSecondaryListTemplatePropertiesCloseUp()
{
    if (cbChooseSecondaryListTemplate->currentIndex() < 0)
        return;
    TemplateAct = cbChooseSecondaryListTemplate->currentText();
    SetupSecondaryList();
}

namespace {
// Opens a template editor that is not modal: show() returns at once, so the caller goes on before
// anything has been edited. No pointer is kept, since the editor deletes itself when closed, or
// goes with its owner if that is destroyed first.
void openEditor(QWidget* owner, const QString& mainTable, const QString& niceName, const QString& virtualTable,
                TSLTableCreatorCallback catalogue, int id)
{
    auto* editor = new TFListTemplatesEditor(owner, DM->PgConnection1, mainTable, niceName, virtualTable,
                                             std::move(catalogue), id, false);
    // With a parent the editor would otherwise be drawn inside the frame as a child widget.
    editor->setWindowFlag(Qt::Window);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
}
} // namespace

void TfrmFicheGroupeOeuvresDuGroupe::EditWorkListTemplateClick()
{
    // Finds the template the same way the reload does, creating the default one if need be, so the
    // editor always gets the id of a template that was looked up or just made.
    ListTemplateRef tpl = FindWorksTemplate(DM->PgConnection1, TemplateOeu);
    if (tpl.id < 0)
        tpl = EnsureDefaultWorksTemplate(DM->PgConnection1);
    TemplateOeu = tpl.name;
    openEditor(this, QStringLiteral("oegroupes"), QStringLiteral("Œuvres dans les groupes"),
               QStringLiteral("oegroupes"), CreateSLTable_Works, tpl.id);
}

void TfrmFicheGroupeOeuvresDuGroupe::EditSecondaryListTemplateClick()
{
    // With no secondary level there is no template to edit.
    if (secondaryTag() == -1)
        return;
    const QString main = secondaryMainTable();
    // Both editors below are given the same virtual table, actorsinworks; the main table and the
    // table creator tell them apart.
    if (main == u"copyrightad") {
        const ListTemplateRef t = FindSecondaryTemplate(DM->PgConnection1, QStringLiteral("copyright"));
        if (t.id < 0)
            ShowMessage(Msg_CopyrightTemplateNotFound.text(), MessageKind::Error);
        else
            openEditor(this, QStringLiteral("copyrightad"), QStringLiteral("Acteurs dans le copyright"),
                       QStringLiteral("actorsinworks"), CreateSLTable_ActInCop, t.id);
    } else if (main == u"importdetails") {
        const ListTemplateRef t = FindSecondaryTemplate(DM->PgConnection1, QStringLiteral("messages"));
        if (t.id < 0)
            ShowMessage(Msg_MessagesTemplateNotFound.text(), MessageKind::Error);
        else
            openEditor(this, QStringLiteral("importdetails"), QStringLiteral("Suivi de dépôts"),
                       QStringLiteral("actorsinworks"), CreateSLTable_Messages, t.id);
    } else if (main != u"royaltiesad") {
        // For royaltiesad the button does nothing, so that table is kept out of this message,
        // which is for names the page does not know.
        ShowMessage(Msg_UnknownEditTable.format({main}), MessageKind::Error);
    }
}

// --- secondary list ------------------------------------------------------------

int TfrmFicheGroupeOeuvresDuGroupe::secondaryTag() const
{
    const int i = cbChooseSecondaryListTemplate->currentIndex();
    return i < 0 ? -1 : cbChooseSecondaryListTemplate->itemData(i).toInt();
}

QString TfrmFicheGroupeOeuvresDuGroupe::secondaryMainTable() const
{
    const int i = cbChooseSecondaryListTemplate->currentIndex();
    return i < 0 ? QString() : cbChooseSecondaryListTemplate->itemData(i, Qt::UserRole + 1).toString();
}

// Sets up the detail level under the works from the chosen template. The tag is the template id,
// the main table decides the row key and the field callback, and the rows hang on their work by
// idoeu. TemplateAct is updated only at the end, so an unknown main table leaves the former name
// in place.
void TfrmFicheGroupeOeuvresDuGroupe::SetupSecondaryList()
{
    const int i = cbChooseSecondaryListTemplate->currentIndex();
    if (i < 0)
        return; // nothing chosen: the secondary level stays as it is
    const int tag = secondaryTag();
    if (tag == -1) {
        frmSmartList1->ClearListDetail();
    } else {
        const QString main = secondaryMainTable();
        // The main table is copied in, so the conditions stay those of this template even if the
        // chooser moves on; the works filter and the group id are read from the sheet when the
        // callback runs.
        auto filter = [this, main](TfrmSmartList& s) {
            applyPieces(s, SecondaryFilterPieces(main, FicheGroupe->worksFilter(), FicheGroupe->IdGroupe));
        };
        if (main == u"copyrightad") {
            // List_Highlight1 becomes a yes/no column. A role of two spaces is trimmed to an empty
            // text, turned into NULL by NULLIF and so gives true; a role "A" gives false.
            // followDetailGrids uses the result to colour the role.
            frmSmartList1->SetupListDetail(
                tag, QStringLiteral("idcopyright"), QStringLiteral("aiw"),
                [](TfrmSmartList& s, QString& f) {
                    // rows without role stand out
                    if (f == u"List_Highlight1")
                        f = QStringLiteral("NULLIF(btrim(aiw.role),'') IS NULL AS List_Highlight1");
                    else
                        TSmartListHelper_ActInCop::AddFieldCallback(s, f);
                },
                filter, {}, QStringLiteral("dbActInCop"), QStringLiteral("idoeu"), QStringLiteral("idoeu"), false);
            frmSmartList1->SetDetailEditable(true); // the holder's name stays read-only: it is not the row's
        } else if (main == u"royaltiesad") {
            frmSmartList1->SetupListDetail(
                tag, QStringLiteral("idroyalty"), QStringLiteral("aiw"),
                [](TfrmSmartList& s, QString& f) {
                    // The holder's name is not in the royalty row, so the join is added only when
                    // the template asks for that column. Being a LEFT JOIN, it keeps rows whose
                    // holder is not found in ad.
                    if (f == u"actorname") {
                        s.AddJoin(QStringLiteral("LEFT JOIN ad a ON a.idad=aiw.idad"));
                        f = QStringLiteral("a.nom AS actorname");
                    }
                },
                filter, {}, QStringLiteral("dbRoyalties"), QStringLiteral("idoeu"), QStringLiteral("idoeu"), false);
            frmSmartList1->SetDetailEditable(true);
        } else if (main == u"importdetails") {
            // Unlike for the two levels above, editing is not turned on for these rows.
            frmSmartList1->SetupListDetail(tag, QStringLiteral("idimportdetail"), QStringLiteral("aiw"),
                                           TSmartListHelper_Messages::AddFieldCallback, filter, {},
                                           QStringLiteral("dbImportDetails"), QStringLiteral("idoeu"),
                                           QStringLiteral("idoeu"), false);
        } else {
            ShowMessage(Msg_UnknownMainTable.format({main}), MessageKind::Error);
            return;
        }
    }
    TemplateAct = cbChooseSecondaryListTemplate->currentText();
}

// Detail grids are made as master rows open: each gets the look of its kind
// and moves the chain tree's timer.
void TfrmFicheGroupeOeuvresDuGroupe::followDetailGrids()
{
    connect(frmSmartList1->grid(), &grid::DataGrid::detailGridCreated, this, [this](grid::DataGrid* detail) {
        if (detail->dataSet())
            connect(detail->dataSet(), &db::DataSet::currentRowChanged, this, [this] { restartTimer(); });
        // Asked when the grid is made and not when the signal is connected, because the chosen
        // template can change during the life of the frame. Other kinds of detail keep their
        // columns as they are.
        if (secondaryMainTable() != u"copyrightad")
            return;
        // This is a copy of the columns, so the new formats take effect only once setColumns has
        // given it back to the grid.
        std::vector<grid::GridColumn> cols = detail->columns();
        for (grid::GridColumn& c : cols)
            if (ShareFields.contains(c.field, Qt::CaseInsensitive))
                c.format = grid::DisplayFormat::percent(2);
        detail->setColumns(cols);
        detail->setFooterVisible(true);
        for (const grid::GridColumn& c : cols)
            if (ShareFields.contains(c.field, Qt::CaseInsensitive))
                detail->setFooterSummary(c.field, grid::SummaryKind::Sum);
        // PostgreSQL folds unquoted names to lower case, so the alias List_Highlight1 comes back
        // as list_highlight1. A template without that column gets no rule.
        if (detail->columnOfField(QStringLiteral("list_highlight1")) >= 0) {
            // The column only feeds the style rule, so it is hidden from the user and not removed.
            detail->setColumnVisible(QStringLiteral("list_highlight1"), false);
            grid::StyleRule rule;
            rule.field = QStringLiteral("list_highlight1");
            // If there is no such fixed style, the rule keeps its default colours.
            if (const CellStyle* red = FixedStyle(QStringLiteral("cxs_RedBackground"))) {
                rule.style.background = red->background;
                rule.style.foreground = red->text;
            }
            // The flag is read from one field and the colour goes to another: the role cell stands
            // out, not the whole row.
            rule.targetField = QStringLiteral("role");
            detail->setStyleRules({rule});
        }
    });
}

// Only the hints are replaced, by the numbers kept from the constructor, so the lists need no
// reload.
void TfrmFicheGroupeOeuvresDuGroupe::LanguageChanged()
{
    // The list frame and the query-bot panel follow the switch themselves;
    // the buttons this frame added to its navigator are its own.
    frmSmartList1->SetNavButtonHint(NavBtn_ExpandAll, hint_ExpandAll);
    frmSmartList1->SetNavButtonHint(NavBtn_CollapseAll, hint_CollapseAll);
    frmSmartList1->SetNavButtonHint(NavBtn_FilterWorksList, hint_FilterWorksList);
    frmSmartList1->SetNavButtonHint(NavBtn_CreateContractFromWork, hint_CreateContractFromWork);
}

} // namespace vesk
