// The rights-holders list window: the search panel and its conditions, the
// list built from the active template, the context menu and its templates,
// and the actions on the selected holders.
#include "ListeAD.h"

#include "platform/core/Failure.h"

#include "GlobalResourceStrings.h"
#include "ListTemplatesEditor.h"
#include "ListeAD_Reports.h"
#include "dbActors.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/SmallDialogs.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ListeAD {
VESK_RESOURCESTRING(ListeAD, Caption, "Liste des acteurs");
VESK_RESOURCESTRING(ListeAD, Link_AdvancedSearch, "Recherche avancée");
VESK_RESOURCESTRING(ListeAD, Link_SimpleSearch, "Recherche simple");
VESK_RESOURCESTRING(listead, hint_cloneactor, "Dupliquer cet acteur");
VESK_RESOURCESTRING(ListeAD, Ask_DeleteThisShareholder,
                    "Voulez-vous vraiment supprimer cet/ces ayant(s) droit ?\nCette opération est irréversible.");
VESK_RESOURCESTRING(ListeAD, Err_YouMustSelectTwoShareholders,
                    "Vous devez sélectionner exactement 2 ayants droit (avec Ctrl + clic)");
VESK_RESOURCESTRING(ListeAD, title_cloneactor, "Duplication d'ayant droit");
VESK_RESOURCESTRING(ListeAD, Msg_ActorDuplicated, "L'acteur a été dupliqué, actualisez la liste pour le voir");
VESK_RESOURCESTRING(dbActors, msg_FusionActeurs, "Fusion d'acteurs");
VESK_RESOURCESTRING(dbActors, Ask_SelectActortoKeep, "Veuillez sélectionner l'acteur que vous souhaitez conserver.");
// CreateGroup passes the group's name first and then its id, already turned into text, so the two
// placeholders have to keep this order when the wording changes.
VESK_RESOURCESTRING(ListeAD, Q_GroupCreated, "Groupe %s créé ! (%d)");
VESK_RESOURCESTRING(ListeAD, Q_OpenGroupSheet, "Voulez-vous ouvrir sa fiche ?");
VESK_RESOURCESTRING(ListeAD, Msg_TemplateNotFound, "Template %s not found");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(listead, Err_InvalidIPIcode, "Code IPI invalide");
} // namespace ListeAD

using namespace ListeAD;

// Turns a column name of the list into the SQL for its select list. The argument is rewritten in
// place, and a name not matched here goes through unchanged. Columns that need other tables also
// register their join, or their WITH query, on the list, so the join and the expression that reads
// its alias have to change together. Here a is the alias of table ad, the one aRefreshExecute
// gives to SetupList.
void ListeADFieldCallback(TfrmSmartList& s, QString& f)
{
    if (f == u"nomad") {
        f = QStringLiteral("a.nom AS nomad");
    } else if (f == u"codeipi") {
        // Leading zeros are dropped for display only: a stored 00123 reads 123, while a null code
        // stays null.
        f = QStringLiteral("REGEXP_REPLACE(a.codeipi,'^0+','','') AS codeipi");
    } else if (f == u"ipiisvalid") {
        // The order of the branches matters. An empty or null code counts as valid, and one with a
        // character other than a digit is rejected before the cast to BIGINT, which would
        // otherwise raise an error. What remains is valid when its last two digits equal ipi_key
        // of the number: for 00123456789 the cast gives 123456789, and ipi_key has to return 89.
        f = QStringLiteral("CASE WHEN NULLIF(a.codecae,'') IS NULL THEN true      WHEN a.codecae !~ '^\\d+$' THEN false"
                           "      ELSE ipi_key(a.codecae::BIGINT)=a.codecae::BIGINT%100 END AS ipiisvalid");
    } else if (f == u"nbworkscopyright") {
        s.AddWith(QStringLiteral("mynbworkscopyright AS (   SELECT idad, COUNT(*) AS nbworkscopyright   FROM (SELECT "
                                 "DISTINCT idad,idoeu FROM copyrightad) nbwc   JOIN myselect ms USING(idad)   GROUP BY "
                                 "idad )"));
        s.AddJoin(QStringLiteral("LEFT JOIN mynbworkscopyright nwc ON nwc.idad=a.idad"));
        f = QStringLiteral("nwc.nbworkscopyright");
    } else if (f == u"clientname") {
        // Holders without a client stay in the list too, with an empty client name.
        s.AddJoin(QStringLiteral("LEFT JOIN clients cl ON cl.idclient=a.idclient"));
        f = QStringLiteral("cl.name AS clientname");
    }
}

// Builds the window in an order that later steps rely on: the object name comes first because the
// configuration and registry keys are made from it, the search rows and links exist before
// SetSimpleSearch touches them, and the actions exist before the menu takes them. The list itself
// is not loaded here; aRefreshExecute does that.
TFListeAD::TFListeAD(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FListeAD"));
    // Closing the window also deletes it, so a pointer to it must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    auto* root = new QVBoxLayout(this);

    // The search panel.
    auto* panel = new QHBoxLayout;
    vgSearch = new grid::VerticalGrid(this);
    vgSearch->setObjectName(QStringLiteral("vgSearch"));
    // A small in-memory table feeds the choices of the problems row: the row shows nom and holds
    // the matching id. The ids are what currentSearch hands on to HolderSearchConditions, so
    // renumbering them here changes the meaning of a search.
    vtProblems.addField(QStringLiteral("id"), db::FieldType::Integer);
    vtProblems.addField(QStringLiteral("nom"), db::FieldType::String, 60);
    vtProblems.open();
    vtProblems.appendRow({0, QStringLiteral("Acteurs non utilisés")});
    vtProblems.appendRow({1, QStringLiteral("Acteurs en doublons de codes IPI")});
    vtProblems.appendRow({2, QStringLiteral("Acteurs en doublons de nom")});
    // Builds a search row. The name is the key currentSearch reads the value by, so the two must
    // be renamed together. Tag 0 is for the rows of the simple search, tag 1 for those that belong
    // to the advanced one.
    auto row = [this](const char* name, const char* caption, int tag) {
        grid::VerticalRow r;
        r.name = QLatin1String(name);
        r.caption = QString::fromUtf8(caption);
        r.tag = tag;
        return r;
    };
    vgSearch->addRow(row("ESearchNomAD", "Nom de l'acteur", 0))
        ->setToolTip(0, QStringLiteral("* = joker : une étoile remplace n'importe quelle suite de caractères"));
    vgSearch->addRow(row("ESearchCodeCle", "Code préféré contient", 0));
    vgSearch->addRow(row("ESearchCodeIPI", "Code IPI contient", 1));
    grid::VerticalRow problems = row("ESearchProblems", "Problèmes", 1);
    problems.editor = grid::RowEditor::Lookup;
    problems.lookup = grid::LookupSpec{&vtProblems, QStringLiteral("id"), {QStringLiteral("nom")}};
    // No choice is an invalid QVariant and not 0, since 0 is the id of a real entry, the unused
    // holders.
    problems.value = QVariant();
    vgSearch->addRow(problems);
    panel->addWidget(vgSearch, 1);
    auto* side = new QVBoxLayout;
    BRechercher =
        new QPushButton(ui::ImageList::general().icon(ui::ImageList::Search), QStringLiteral("Actualiser"), this);
    BRechercher->setObjectName(QStringLiteral("BRechercher"));
    BRechercher->setToolTip(QStringLiteral("Actualiser la liste"));
    BRechercher->setDefault(true);
    side->addWidget(BRechercher);
    lAdvancedSearch = new QPushButton(Link_AdvancedSearch.text(), this);
    lSimpleSearch = new QPushButton(Link_SimpleSearch.text(), this);
    for (QPushButton* link : {lAdvancedSearch, lSimpleSearch}) {
        link->setFlat(true);
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
        side->addWidget(link);
    }
    side->addStretch();
    panel->addLayout(side);
    root->addLayout(panel);
    connect(BRechercher, &QPushButton::clicked, this, [this] { aRefreshExecute(); });
    connect(lAdvancedSearch, &QPushButton::clicked, this, [this] { SetSimpleSearch(false); });
    connect(lSimpleSearch, &QPushButton::clicked, this, [this] { SetSimpleSearch(true); });

    frmSmartList1 = new TfrmSmartList(DM->PgConnection1, this);
    frmSmartList1->setObjectName(QStringLiteral("frmSmartList1"));
    frmSmartList1->SetPagedReading(true);
    root->addWidget(frmSmartList1, 1);

    // Actions.
    auto action = [this](const char* name, const char* caption, const char* hint, std::function<void()> run) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        // Without a hint the tooltip is left unset, and Qt then falls back on the action's own
        // text.
        if (*hint)
            a->setToolTip(QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    aModifier = action("aModifier", "&Modifier un ayant droit", "Modifier la fiche sélectionnée",
                       [this] { aModifierExecute(); });
    aAjouter =
        action("aAjouter", "&Créer un ayant droit", "Créer un nouvel ayant droit", [this] { aAjouterExecute(); });
    aSupprimer = action("aSupprimer", "Supprimer les ayants droit sélectionnés", "", [this] { aSupprimerExecute(); });
    aRefresh = action("aRefresh", "Actualiser", "Actualiser la liste", [this] { aRefreshExecute(); });
    aCloneAD = action("aCloneAD", "Dupliquer l'ayant droit", "", [this] { aCloneADExecute(); });
    aMergeAD = action("aMergeAD", "Fusionner deux ayants droit", "", [this] { aMergeADExecute(); });
    aCreerGroupe = action("aCreerGroupe", "Créer un groupe d'oeuvres",
                          "Créer un groupe d'oeuvres dynamique contenant les oeuvres de cet ayant droit",
                          [this] { CreateGroup(HolderGroupKind::Works); });
    aCreerGroupeCopyright = action("aCreerGroupeCopyright", "Créer un groupe d'oeuvres (copyright seulement)",
                                   "Créer un groupe d'oeuvres dynamique contenant les oeuvres où cet ayant droit "
                                   "apparaît dans la zone \"copyright\" seulement",
                                   [this] { CreateGroup(HolderGroupKind::Copyright); });
    aCreerGroupeCopyrightEditeur = action("aCreerGroupeCopyrightEditeur", "Créer un groupe d'oeuvres (Éditeur)",
                                          "Créer un groupe d'oeuvres dynamique contenant les oeuvres où cet ayant "
                                          "droit est éditeur original",
                                          [this] { CreateGroup(HolderGroupKind::Publisher); });
    aCreerGroupeCopyrightSousEditeur =
        action("aCreerGroupeCopyrightSousEditeur", "Créer un groupe d'oeuvres (Sous-éditeur)",
               "Créer un groupe d'oeuvres dynamique contenant les oeuvres où cet "
               "ayant droit est sous-éditeur",
               [this] { CreateGroup(HolderGroupKind::SubPublisher); });
    aCreerGroupeCopyrightAdministrateur =
        action("aCreerGroupeCopyrightAdministrateur", "Créer un groupe d'oeuvres (Administrateur)",
               "Créer un groupe d'oeuvres dynamique contenant les oeuvres où cet "
               "ayant droit est administrateur",
               [this] { CreateGroup(HolderGroupKind::Administrator); });
    aEditListTemplates =
        action("aEditListTemplates", "Edit list templates", "", [this] { aEditListTemplatesExecute(); });
    aCalculRentabiliteNette = action("aCalculRentabiliteNette", "Calcul de rentabilité nette", "",
                                     [this] { aCalculRentabiliteNetteExecute(); });
    aCalculRentabilitePonderee =
        action("aCalculRentabilitePonderee", "Calcul de rentabilité pondérée", "Calcul de rentabilité de l'ayant droit",
               [this] { aCalculRentabilitePondereeExecute(); });
    aEtatSoldes = action("aEtatSoldes", "État des soldes", "", [this] { aEtatSoldesExecute(); });
    aExporterAnnuaire = action("aExporterAnnuaire", "Exporter l'annuaire", "", [this] { aExporterAnnuaireExecute(); });
    aExporterAnnuaire->setVisible(false);

    pmGlobal = new QMenu(this);
    pmGlobal->addAction(aCloneAD);
    pmGlobal->addAction(aMergeAD);
    pmGlobal->addAction(aExporterAnnuaire);
    QMenu* groups = pmGlobal->addMenu(QStringLiteral("Créer un groupe d'œuvres"));
    groups->setObjectName(QStringLiteral("mCreateGroups"));
    for (QAction* a : {aCreerGroupe, aCreerGroupeCopyright, aCreerGroupeCopyrightEditeur,
                       aCreerGroupeCopyrightSousEditeur, aCreerGroupeCopyrightAdministrateur})
        groups->addAction(a);
    mRapports = pmGlobal->addMenu(QStringLiteral("&Rapports"));
    mRapports->setObjectName(QStringLiteral("mRapports"));
    mRapports->addAction(aCalculRentabiliteNette);
    mRapports->addAction(aCalculRentabilitePonderee);
    mRapports->addSeparator();
    mRapports->addAction(aEtatSoldes);
    pmGlobal->addSeparator();
    mListTemplates = pmGlobal->addMenu(QStringLiteral("List templates"));

    // The frame: the common look, the window's navigator, its own button.
    StyleSmartList(*frmSmartList1);
    frmSmartList1->SetCBNavButtons([this](TfrmSmartList&, int b, bool& handled) { navButton(b, handled); });
    // The index returned for the added button is kept because navButton needs it to recognise a
    // click on Duplicate.
    NavBtn_Duplicate = frmSmartList1->AddNavButton(hint_cloneactor, ui::ImageList::Duplicate);
    // A scrolling view receives its context menu events on the viewport, so the filter is
    // installed there and not on the view.
    frmSmartList1->grid()->view()->viewport()->installEventFilter(this);

    // Called once here so that the visible rows, the two links and m_simple agree from the start.
    SetSimpleSearch(true);
    // The same key is written by closeEvent, so the template chosen last comes back when the
    // window is next opened. With nothing stored, the name falls back to default.
    Template = ReadUserConfigString(objectName() + QStringLiteral("\\ActiveTemplate"));
    if (Template.isEmpty())
        Template = QStringLiteral("default");
    // This size holds for a first opening; a saved one replaces it below.
    resize(900, 600);
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\") + objectName())) {
        // Width vouches for Height, and Left for Top, because closeEvent writes all four values
        // together.
        if (s->contains(QStringLiteral("Width")))
            resize(s->value(QStringLiteral("Width")).toInt(), s->value(QStringLiteral("Height")).toInt());
        if (s->contains(QStringLiteral("Left")))
            move(s->value(QStringLiteral("Left")).toInt(), s->value(QStringLiteral("Top")).toInt());
    }
}

// vgSearch is a child widget, so QWidget's destructor deletes it after this class's own members
// are gone. Its data set is detached here, while both still exist.
TFListeAD::~TFListeAD()
{
    vgSearch->setDataSet(nullptr);
}

// Switches the panel between its two modes. Only the display changes: the values typed in are kept
// and the list is not reloaded. Just one of the two links is visible at a time, the one leading to
// the other mode.
void TFListeAD::SetSimpleSearch(bool simple)
{
    m_simple = simple;
    if (simple)
        grid::HideTaggedRows(vgSearch);
    else
        grid::ShowAllRows(vgSearch);
    lAdvancedSearch->setVisible(simple);
    lSimpleSearch->setVisible(!simple);
}

// Reads the four values without looking at m_simple, so a value entered in the advanced rows is
// still part of the search after a return to simple mode. The order follows the fields of
// HolderSearch, since the braces fill them by position.
HolderSearch TFListeAD::currentSearch() const
{
    return {vgSearch->value(QStringLiteral("ESearchNomAD")).toString(),
            vgSearch->value(QStringLiteral("ESearchCodeCle")).toString(),
            vgSearch->value(QStringLiteral("ESearchCodeIPI")).toString(),
            vgSearch->value(QStringLiteral("ESearchProblems"))};
}

// An inactive list counts as no selection, so callers can use the result without testing the list
// first.
int TFListeAD::selectedCount() const
{
    return frmSmartList1->qList().isActive() ? int(frmSmartList1->grid()->selectedSourceRows().size()) : 0;
}

// Reloads the list from the current search and template. It notes the focused holder, finds the
// template's id, lets SetupList rebuild the query through the callbacks, then goes back to the
// same holder. Other actions call it after changing data.
void TFListeAD::aRefreshExecute()
{
    ShowFailures([this] {
        db::Query& list = frmSmartList1->qList();
        QVariant focused;
        // The focus has to be read before SetupList replaces the rows. The tests run from left to
        // right: the list must be open and filled, hold the idad column and have a current row
        // before valueAt is reached. If one fails, focused stays invalid and nothing is restored.
        if (list.isActive() && !list.isEmpty() && list.fieldIndex(u"idad") >= 0
            && frmSmartList1->grid()->currentSourceRow() >= 0)
            focused = list.valueAt(frmSmartList1->grid()->currentSourceRow(), list.fieldNo(u"idad"));

        // Template names are looked up among those of table ad only, so a template of another
        // table with the same name does not match.
        db::Query find(DM->PgConnection1, QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE "
                                                         "name=:templatename AND maintable='ad' "));
        find.setParam(u"templatename", Template);
        find.open();
        if (find.isEmpty()) {
            // The member itself is changed, not a local copy. A template that was deleted or
            // renamed is thus forgotten: the menu will tick default, and closeEvent will save it.
            Template = QStringLiteral("default");
            find.setParam(u"templatename", Template);
            find.open();
        }
        // If default is not found either, SetupList gets -1, and the fallback for ad has been set
        // just before that call.
        const int id = find.isEmpty() ? -1 : find.value(0).toInt();
        // The search is copied here and captured by value, so the conditions come from the panel
        // as it stood when the refresh began.
        const HolderSearch search = currentSearch();
        const TSLTable catalogue = CreateSLTable_Actors();
        frmSmartList1->SetFallbackTemplate(QStringLiteral("ad"), QStringLiteral("ad"));
        frmSmartList1->SetupList(
            id, catalogue, QStringLiteral("a"), RegistryPrefix + QStringLiteral("\\ListActors"), ListeADFieldCallback,
            [search](TfrmSmartList& s) {
                // The text of each condition and its values are added apart, the values as named
                // parameters, so what the user typed is not pasted into the SQL here.
                for (const SearchCondition& c : HolderSearchConditions(search)) {
                    s.AddWhere(c.where);
                    for (const auto& [name, value] : c.params)
                        s.AddParam(name, value);
                }
            },
            [this](TfrmSmartList&, int b, bool& handled) { navButton(b, handled); },
            // The catalogue's captions, where no translation key of the
            // column's own name has one.
            [catalogue](TfrmSmartList&, grid::GridColumn& c) {
                // A column missing from the catalogue keeps the caption it already has.
                const auto it = catalogue.constFind(c.field);
                if (it != catalogue.constEnd()) {
                    c.caption = it->descr_short;
                    c.hint = it->descr_long;
                }
            },
            {}, QStringLiteral("dbActors"), {}, false);
        // The holder may no longer be in the list, for instance after a deletion or with a
        // narrower search. Then locate fails and the row that SetupList left current is kept.
        if (focused.isValid() && list.isActive() && list.locate({QStringLiteral("idad")}, {focused}))
            frmSmartList1->grid()->setCurrentSourceRow(list.recNo());
    });
}

// Sends a navigator click to its action. Both the constructor and aRefreshExecute install it.
// Every button is reported as handled, those without an action here included, so add a case for a
// new button rather than count on other handling.
void TFListeAD::navButton(int button, bool& handled)
{
    handled = true;
    switch (button) {
    case 6: aAjouterExecute(); break;
    case 8: aSupprimerExecute(); break;
    case 9: aModifierExecute(); break;
    case 12: aRefreshExecute(); break;
    default:
        // Added buttons are numbered from 16: an index of 0 in NavBtn_Duplicate is clicked as
        // button 16, an index of 1 as 17. The value is known only at run time, hence a test and
        // not a case.
        if (button == 16 + NavBtn_Duplicate)
            aCloneADExecute();
        break;
    }
}

// Opens the sheet of the focused row. A click without an open list or a current row does nothing,
// with no message.
void TFListeAD::aModifierExecute()
{
    ShowFailures([this] {
        if (!frmSmartList1->qList().isActive() || frmSmartList1->grid()->currentSourceRow() < 0)
            return;
        OpenRecordByKey(QStringLiteral("idad"), frmSmartList1->GetSelectedPrimaryKey());
    });
}

void TFListeAD::aAjouterExecute()
{
    // A key of -1 stands for a holder yet to be created, so no row has to be selected.
    ShowFailures([] { OpenRecordByKey(QStringLiteral("idad"), -1); });
}

// Deletes all the selected holders after one confirmation. An answer other than Yes, closing the
// question included, leaves the data as it is.
void TFListeAD::aSupprimerExecute()
{
    if (Ask(Ask_DeleteThisShareholder, {Answer::Yes, Answer::Cancel}, MessageKind::Warning, QStringLiteral(" "))
        != Answer::Yes)
        return;
    try {
        const QString ids = frmSmartList1->qList().isActive() ? frmSmartList1->GetSelectionAsString() : QString();
        DeleteHolders(DM->PgConnection1, ids);
        // The shared holder lookup is reloaded only once the deletion has gone through; an
        // exception skips this line.
        DM->RefreshLookupAD();
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e));
    }
    // Runs after a failure too, so that the list shows what the database really holds.
    aRefreshExecute();
}

// Copies the focused holder and opens the copy. The work is split in two so that the wait cursor
// covers the duplication alone and is gone before the notice and the sheet appear.
void TFListeAD::aCloneADExecute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays empty when there was no row to copy, which is not a failure: ok is then true, and the
    // second test is what ends the method.
    std::optional<int> created;
    const bool ok = ShowFailures([&] {
        if (!frmSmartList1->qList().isActive() || frmSmartList1->grid()->currentSourceRow() < 0)
            return;
        created = DuplicateHolder(DM->PgConnection1, frmSmartList1->GetSelectedPrimaryKey(),
                                  GlobalResourceStrings::glob_copy.text());
    });
    // Override cursors are stacked in Qt, so this call must match the one above on each path. That
    // is why the guard returns from the lambda and not from the method.
    QApplication::restoreOverrideCursor();
    if (!ok || !created)
        return;
    // The list is not reloaded here; the notice tells the user to refresh it to see the copy.
    ShowFailures([&] {
        DM->RefreshLookupAD();
        Prompter::current().notify(title_cloneactor, Msg_ActorDuplicated);
        OpenRecordByKey(QStringLiteral("idad"), *created);
    });
}

// Merges the selected holders into the one the user keeps, and returns whether that happened. With
// fewer than two selected it stops before reading the database.
bool TFListeAD::aMergeADExecute()
{
    if (selectedCount() < 2) {
        ShowMessage(Err_YouMustSelectTwoShareholders);
        return false;
    }
    bool merged = false;
    ShowFailures([&] {
        // The first statement offers the candidates and the second reads the kept record; the last
        // two read and delete the others. Both of those need the test on :keep, because the kept
        // key is in the list as well: with 5 and 8 selected and 5 kept, only 8 is deleted.
        const MergeStatements sql{QStringLiteral("SELECT idad AS id,nom,codecle AS code FROM ad WHERE idad in (&list)"),
                                  QStringLiteral("SELECT * FROM ad WHERE idad=:keep"),
                                  QStringLiteral("ad"),
                                  QStringLiteral("idad"),
                                  QStringLiteral("SELECT * FROM ad WHERE idad IN (&list) AND idad<>:keep"),
                                  QStringLiteral("DELETE FROM ad WHERE idad IN (&list) AND idad<>:keep")};
        merged = MergeDuplicates(
            DM->PgConnection1, msg_FusionActeurs, Ask_SelectActortoKeep, frmSmartList1->GetSelectionAsString(), sql,
            [](qlonglong keep, const QString& ids) { RepointMergedHolders(DM->PgConnection1, keep, ids); });
    });
    // If the merge throws, the assignment never takes place and merged is still false, so the
    // lookup and the list are reloaded only after a real change.
    if (merged) {
        DM->RefreshLookupAD();
        aRefreshExecute();
    }
    return merged;
}

// Creates a dynamic group of works. The condition covers all the selected holders, whereas the
// name is built from the focused one and the number selected. The kind decides in which role a
// holder counts.
void TFListeAD::CreateGroup(HolderGroupKind kind)
{
    ShowFailures([&] {
        if (!frmSmartList1->qList().isActive())
            return;
        const QString ids = frmSmartList1->GetSelectionAsString();
        if (ids.isEmpty())
            return;
        db::Query name(DM->PgConnection1, QStringLiteral("SELECT nom FROM ad WHERE idad=:idad"));
        name.setParam(u"idad", frmSmartList1->GetSelectedPrimaryKey());
        name.open();
        // A focused key without a record gives an empty name to HolderGroupName instead of
        // stopping the creation.
        const QString focused = name.isEmpty() ? QString() : name.text(u"nom");
        // Filled in by CreerGroupeDynamique, then used both in the question and to open the
        // group's sheet.
        int id = 0;
        const QString made =
            DM->CreerGroupeDynamique(HolderGroupName(focused, selectedCount()), 4, HolderGroupCondition(kind, ids), id);
        if (Ask(Q_OpenGroupSheet.text(), {Answer::Yes, Answer::No}, MessageKind::Confirmation,
                Q_GroupCreated.format({made, QString::number(id)}))
            == Answer::Yes)
            OpenRecordByKey(QStringLiteral("idgroupe"), id);
    });
}

// Opens the template editor on the active template. Unlike aRefreshExecute it does not fall back
// to default: an unknown name is reported and nothing opens.
void TFListeAD::aEditListTemplatesExecute()
{
    ShowFailures([this] {
        db::Query find(DM->PgConnection1, QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE "
                                                         "name=:templatename AND maintable='ad' "));
        find.setParam(u"templatename", Template);
        find.open();
        if (find.isEmpty()) {
            ShowMessage(Msg_TemplateNotFound.format({Template}));
            return;
        }
        auto* editor =
            new TFListTemplatesEditor(this, DM->PgConnection1, QStringLiteral("ad"), QStringLiteral("Acteurs"),
                                      QStringLiteral("ad"), CreateSLTable_Actors, find.value(0).toInt(), true);
        // The editor has the list as parent but still needs a window of its own. It is freed when
        // it is closed, or with the list if that goes first.
        editor->setWindowFlag(Qt::Window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    });
}

// The name is taken from the menu as it was when built. If the template has been removed since,
// the refresh puts default in its place.
void TFListeAD::ChooseTemplate(const QString& name)
{
    Template = name;
    aRefreshExecute();
}

void TFListeAD::aCalculRentabiliteNetteExecute()
{
    // The profitability window computes and prints it for the focused holder.
    ShowFailures([this] {
        const int idad = frmSmartList1->GetSelectedPrimaryKey();
        QWidget* w = CreateForm(ProfitabilityClass);
        if (!w)
            return;
        // setParent also sets the window flags, so the form stays a separate window and is not
        // embedded in the list.
        w->setParent(this, Qt::Window); // lives until the list closes
        w->hide();
        // The method is found by name at run time. It has to stay a slot or an invokable taking
        // one int, as a mismatch is not caught by the compiler and only makes the call fail.
        QMetaObject::invokeMethod(w, "CalculateHolder", Q_ARG(int, idad));
    });
}

void TFListeAD::aCalculRentabilitePondereeExecute()
{
    ShowFailures([this] {
        if (!frmSmartList1->qList().isActive() || frmSmartList1->grid()->currentSourceRow() < 0)
            return;
        // Declared outside the inner block because the report must outlive the wait cursor and the
        // report builder, both gone before it is shown.
        report::PreparedReport prepared;
        {
            WaitCursor wait;
            TListeADReports reports(DM->PgConnection1);
            prepared = reports.RentabilitePonderee(frmSmartList1->GetSelectedPrimaryKey(), &frmSmartList1->qList());
        }
        ShowReport(std::move(prepared), false);
    });
}

void TFListeAD::aEtatSoldesExecute()
{
    ShowFailures([this] {
        TListeADReports reports(DM->PgConnection1);
        ShowReport(reports.EtatSoldes(), false);
    });
}

// Hands the application's own folder and today's date to ExporterAnnuaire, and puts the file it
// returns into the closing message. The block ends the wait cursor before that message.
void TFListeAD::aExporterAnnuaireExecute()
{
    ShowFailures([this] {
        QString file;
        {
            WaitCursor wait;
            file = ExporterAnnuaire(DM->PgConnection1, QCoreApplication::applicationDirPath(), QDate::currentDate());
        }
        ShowMessage(Msg_ExportCompleted.format({file}));
    });
}

// Brings the menu in line with the list just before it pops up. Merging needs several selected
// rows, editing and duplicating exactly one, while the profitability reports look at the focused
// row.
void TFListeAD::PrepareContextMenu()
{
    const int n = selectedCount();
    aMergeAD->setEnabled(n > 1);
    aModifier->setEnabled(n == 1);
    aCloneAD->setEnabled(n == 1);
    const bool focused = frmSmartList1->qList().isActive() && frmSmartList1->grid()->currentSourceRow() >= 0;
    aCalculRentabiliteNette->setEnabled(focused && FormClassRegistered(ProfitabilityClass));
    aCalculRentabilitePonderee->setEnabled(focused);
    // clear deletes the entries the menu owns, the template names of the last time.
    // aEditListTemplates belongs to the window, so it survives and is added again at the end.
    mListTemplates->clear();
    ShowFailures([this] {
        db::Query templates(DM->PgConnection1,
                            QStringLiteral("SELECT idlisttemplate,name FROM listtemplates WHERE maintable='ad' "));
        templates.open();
        // An action group is exclusive by default, so at most one template is ticked; none is when
        // the active name is not in the table.
        auto* group = new QActionGroup(mListTemplates);
        for (int r = 0; r < templates.rowCount(); ++r) {
            const QString name = templates.valueAt(r, 1).toString();
            QAction* a = mListTemplates->addAction(name);
            a->setCheckable(true);
            a->setChecked(name == Template);
            a->setData(templates.valueAt(r, 0));
            group->addAction(a);
            // The name is captured by value because the lambda runs long after this loop has
            // ended.
            connect(a, &QAction::triggered, this, [this, name] { ChooseTemplate(name); });
        }
    });
    // Kept outside the guarded block so that the editor can still be reached when the templates
    // could not be read.
    mListTemplates->addSeparator();
    mListTemplates->addAction(aEditListTemplates);
}

bool TFListeAD::eventFilter(QObject* watched, QEvent* event)
{
    // A right click on a data cell pops the window's menu up.
    if (watched == frmSmartList1->grid()->view()->viewport() && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = frmSmartList1->grid()->view()->indexAt(e->pos());
        // Empty space gives an invalid index, and a row without a source row gives a negative
        // number. In both cases the event goes on to the base class and no menu appears.
        if (index.isValid() && frmSmartList1->grid()->gridModel()->sourceRowOf(index) >= 0) {
            PrepareContextMenu();
            pmGlobal->popup(e->globalPos());
            // Returning true stops the event here, so the view does not handle the same click
            // again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Saves the active template and the placement under the keys the constructor reads. It is the only
// place here that stores them, so a window destroyed without being closed keeps the former values.
void TFListeAD::closeEvent(QCloseEvent* e)
{
    WriteUserConfigString(objectName() + QStringLiteral("\\ActiveTemplate"), Template);
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\") + objectName())) {
        // In Qt, height and width leave out the window frame while x and y include it. resize and
        // move follow the same rule, so the window does not shift from one opening to the next.
        s->setValue(QStringLiteral("Height"), height());
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Left"), x());
        s->setValue(QStringLiteral("Top"), y());
    }
    e->accept();
}

// Makes the window available by its class name. Each call of the factory returns a new window
// without a parent, which frees itself on closing.
void RegisterListeAD()
{
    RegisterFormClass(QStringLiteral("TFListeAD"), [] { return new TFListeAD; });
}

} // namespace vesk
