/*
 * Lets the user link what an imported royalty file names (types of rights, families, territories,
 * songbooks, works) to records of the database. Four tabs share one path: LoadList reads the rows
 * and gives each a picker, ReadChoices copies the pickers back into the rows, and ApplyList saves
 * them, reloads and recounts. The works tab runs matching passes instead, then refreshes its
 * count, its grid and a notification. The nb...Left counters are shared by these paths and feed
 * the summary line, so they must be set before showSummary runs. Create is the entry point: it
 * sets the third party and loads the choices before the lists, which need both.
 */
#include "MatchRights.h"

#include "AskIdentifieOeuvre.h"
#include "ReferenceImportWindows.h"
#include "zelExecQuery.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/i18n/Translations.h"
#include "royalty_import/ImportsList.h"
#include "royalty_import/MatchWorks.h"
#include "shell/AuditSwitch.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace vesk {

// The window's texts; English through the interface language.
VESK_RESOURCESTRING(MatchRights, Cap_Window, "Correspondances des droits");
VESK_RESOURCESTRING(MatchRights, Err_ImportNotFound, "Import %d introuvable ?");
VESK_RESOURCESTRING(MatchRights, Err_ThirdPartyNotFound,
                    "Tiers %d introuvable, impossible d'établir des correspondances");
VESK_RESOURCESTRING(MatchRights, Msg_WorksLeftToMatch, "%d œuvre(s) sans correspondance");
VESK_RESOURCESTRING(MatchRights, Ask_DeleteThisMatch, "Supprimer cette correspondance ?");
VESK_RESOURCESTRING(MatchRights, Tab_TypesOfRights, "Types de droits");
VESK_RESOURCESTRING(MatchRights, Col_FamilyInFile, "Famille dans le fichier");
VESK_RESOURCESTRING(MatchRights, Col_MatchFound, "Correspondance trouvée");
VESK_RESOURCESTRING(MatchRights, Col_MatchWithFamily, "Associer à la famille...");
VESK_RESOURCESTRING(MatchRights, Tab_Families, "Familles de droits");
VESK_RESOURCESTRING(MatchRights, Tab_Territories, "Territoires");
VESK_RESOURCESTRING(MatchRights, Tab_MatchedWorks, "Œuvres rapprochées");
VESK_RESOURCESTRING(MatchRights, Tab_CreatedWorks, "Œuvres créées");
VESK_RESOURCESTRING(MatchRights, Col_SongbookName, "Nom du recueil");
VESK_RESOURCESTRING(MatchRights, Btn_Close, "Fermer");
VESK_RESOURCESTRING(MatchRights, Btn_Apply, "Appliquer");
VESK_RESOURCESTRING(MatchRights, Btn_MatchKnown, "Rapprocher les œuvres connues seulement");
VESK_RESOURCESTRING(MatchRights, Btn_MatchAndCreate, "Rapprocher et créer toutes les œuvres inconnues");
VESK_RESOURCESTRING(MatchRights, Btn_StartWorksMatch, "Lancer le rapprochement des œuvres");
VESK_RESOURCESTRING(MatchRights, Btn_CreateFoundCodes, "Créer les codes trouvés");
VESK_RESOURCESTRING(MatchRights, Hint_CreateFoundCodes,
                    "Créer les codes trouvés dans cet import et les associer aux œuvres *rapprochées*");
VESK_RESOURCESTRING(MatchRights, Msg_MatchCount, "%s correspondance(s)");
VESK_RESOURCESTRING(MatchRights, Tab_Songbooks, "Recueils");
// reportMatches fills the three placeholders by position: with 40 lines matched out of 50 and 3
// works left, the text takes 40, 50, 3. The first two count lines and the last counts works, so
// they need not add up. A translation must keep this order.
VESK_RESOURCESTRING(MatchRights, Msg_MatchDone,
                    "%s ligne(s) sur %s rapprochée(s) d'une œuvre ; %s œuvre(s) encore sans correspondance");

using namespace royalty;

namespace {

// Cells are read only, so a choice is made through the widgets laid over them. The number of
// captions fixes the number of columns, from which fillGrid and the picker column (the last one)
// are worked out.
QTableWidget* makeGrid(const QStringList& captions, QWidget* parent)
{
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(24);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Copies by position, so the query's column order is the grid's layout. It stops at the narrower
// side: a result of three columns in a grid of two loses its third.
void fillGrid(QTableWidget* t, const db::Result& r)
{
    // Passing through zero rows drops the old items and the selection with them.
    t->setRowCount(0);
    t->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        for (int col = 0; col < std::min(r.columnCount(), t->columnCount()); ++col)
            t->setItem(i, col, new QTableWidgetItem(r.text(i, col)));
}

// A picker whose typed text filters its entries to those containing it.
void filterAsTyped(QComboBox* cb)
{
    // Must come first: a combo box has a completer only once it is editable, and the calls below
    // would otherwise go through a null pointer.
    cb->setEditable(true);
    // Text typed and confirmed with Enter must not become an entry, as it would have no key behind
    // it.
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->completer()->setFilterMode(Qt::MatchContains);
    cb->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cb->completer()->setCompletionMode(QCompleter::PopupCompletion);
}

// Gives the key of the chosen entry, or a null value when nothing usable is chosen. The blank
// first entry counts as no choice.
QVariant keyOf(const QComboBox* cb)
{
    const int i = cb->currentIndex();
    if (i < 0 || cb->currentText().isEmpty())
        return {};
    // In an editable picker the index can lag behind the text: with "France" selected and "Fran"
    // then typed, the index still points to France. Comparing both keeps a half-typed name from
    // being taken for the old choice.
    if (cb->isEditable() && cb->itemText(i) != cb->currentText())
        return {};
    return cb->itemData(i);
}

} // namespace

// Returns null when the import's third party is -1, because the matches are loaded and applied for
// a third party; callers must test the result. The window comes back filled but not yet shown, and
// its counters wait for showEvent.
TFMatchRights* TFMatchRights::Create(int AIdImport, QWidget* owner)
{
    const ImportOfMatch i = ReadImportOfMatch(DM->PgConnection1, AIdImport);
    if (!i.found) {
        ShowMessage(Err_ImportNotFound.format({QString::number(AIdImport)}), MessageKind::Warning);
    } else if (i.idThirdParty == -1) {
        ShowMessage(Err_ThirdPartyNotFound.format({QString::number(i.idThirdParty)}), MessageKind::Error);
        return nullptr;
    }
    auto* w = new TFMatchRights(AIdImport, owner);
    // LoadList passes this key to its query, so it has to be set before the loop below.
    w->idThirdParty = i.idThirdParty;
    w->lHeading->setText(MatchHeading(AIdImport, i));
    // The lists come after the choices: labelOf and fillPicker turn keys into names from them, and
    // with no choices the saved matches would show as bare numbers.
    w->loadChoices();
    for (MatchList* l : {&w->vtTypeOfRights, &w->vtFamilies, &w->vtTerritoires, &w->vtSongbooks})
        w->LoadList(*l);
    w->loadGroups();
    w->RefreshPreviousMatches();
    return w;
}

TFMatchRights::TFMatchRights(int AIdImport, QWidget* owner) : QWidget(owner), idImport(AIdImport)
{
    setObjectName(QStringLiteral("FMatchRights"));
    setWindowTitle(Cap_Window.text());
    // Closing destroys the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // Passing this as the context ends the connection with the window; the translations object is
    // shared and may outlive it. The types of rights take their names from the translations table,
    // so both their choices and their rows are read again.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        ShowFailures([&] {
            loadChoices();
            LoadList(vtTypeOfRights);
        });
    });
    // The default size stands when no size was saved, since a missing value converts to an invalid
    // QSize.
    resize(1000, 650);
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\MatchRights"))) {
        const QSize s = key->value(QStringLiteral("Size")).toSize();
        if (s.isValid())
            resize(s);
    }
}

TFMatchRights::~TFMatchRights() = default;

void TFMatchRights::buildWindow()
{
    lHeading = new QLabel(this);
    QFont f = lHeading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lHeading->setFont(f);
    pcMain = new QTabWidget(this);
    pcMain->addTab(buildMatchTab(vtTypeOfRights, {QStringLiteral("Type indiqué"), QStringLiteral("Correspondance"),
                                                  QStringLiteral("Nouvelle correspondance")}),
                   Tab_TypesOfRights.text());
    pcMain->addTab(
        buildMatchTab(vtFamilies, {Col_FamilyInFile.text(), Col_MatchFound.text(), Col_MatchWithFamily.text()}),
        Tab_Families.text());
    pcMain->addTab(buildMatchTab(vtTerritoires, {QStringLiteral("Pays dans le fichier"), QStringLiteral("TisN"),
                                                 QStringLiteral("Correspondances enregistrées"),
                                                 QStringLiteral("Nouvelles correspondances")}),
                   Tab_Territories.text());
    pcMain->addTab(buildWorksTab(), Tab_MatchedWorks.text());
    pcMain->addTab(buildCreatedTab(), Tab_CreatedWorks.text());
    pcMain->addTab(buildMatchTab(vtSongbooks, {Col_SongbookName.text(), QStringLiteral("Correspondance"),
                                               QStringLiteral("Nouvelle correspondance")}),
                   Tab_Songbooks.text());
    // These members are second names for buttons made by buildMatchTab, so they can be set only
    // after the tabs exist.
    bApplyTORMatchs = vtTypeOfRights.apply;
    bApplyFamilies = vtFamilies.apply;
    bApplyTerritoriesMatch = vtTerritoires.apply;
    bApplyRecueils = vtSongbooks.apply;

    // territories: guess and force
    bGuessTerritories = new QPushButton(QStringLiteral("Deviner"), vtTerritoires.page);
    bGuessTerritories->setToolTip(QStringLiteral("Deviner les territoires en fonction des codes ISO internationaux"));
    pForceTerritory = new QWidget(vtTerritoires.page);
    cbForceTerritory = new QComboBox(pForceTerritory);
    filterAsTyped(cbForceTerritory);
    cbForceTerritory->setMinimumWidth(220);
    bForceTerritories = new QPushButton(QStringLiteral("Forcer"), pForceTerritory);
    bForceTerritories->setToolTip(
        QStringLiteral("Mettre le même territoire par défaut pour toutes les nouvelles correspondances vides"));
    auto* fl = new QHBoxLayout(pForceTerritory);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(new QLabel(QStringLiteral("Forcer un territoire"), pForceTerritory));
    fl->addWidget(cbForceTerritory);
    fl->addWidget(bForceTerritories);
    // The bar is found by the object name given in buildMatchTab. Positions 1 and 2 put the two
    // tools after the apply button at 0 and before the stretch, which leaves the counter at the
    // right edge.
    if (auto* bar = vtTerritoires.page->findChild<QHBoxLayout*>(QStringLiteral("commands"))) {
        bar->insertWidget(1, bGuessTerritories);
        bar->insertWidget(2, pForceTerritory);
    }
    connect(bGuessTerritories, &QPushButton::clicked, this, [this] { ShowFailures([&] { GuessTerritories(); }); });
    connect(bForceTerritories, &QPushButton::clicked, this, [this] { ShowFailures([&] { ForceTerritories(); }); });

    lSummary = new QLabel(this);
    bClose = new QPushButton(Btn_Close.text(), this);
    connect(bClose, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lSummary, 1);
    bottom->addWidget(bClose);
    auto* l = new QVBoxLayout(this);
    l->addWidget(lHeading);
    l->addWidget(pcMain, 1);
    l->addLayout(bottom);

    // Connected after the tabs are added: adding the first one already changes the current index,
    // at a time when the grids used in the handler do not exist yet.
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        ShowFailures([&] {
            // A tab is recognised by the parent of its grid, not by its position, so tabs can be
            // reordered. It holds only while these grids stay direct children of their pages.
            if (pcMain->widget(index) == vCreatedWorks->parentWidget())
                RefreshCreatedWorks();
            else if (pcMain->widget(index) == vPrevWorksMatch->parentWidget())
                loadGroups();
        });
    });
}

// Builds the page shared by the four list tabs and stores its widgets in the list itself. The last
// caption must be that of the picker, since fillPicker and ReadChoices look for it in the last
// column.
QWidget* TFMatchRights::buildMatchTab(MatchList& list, const QStringList& captions)
{
    list.page = new QWidget(this);
    list.counter = new QLabel(list.page);
    list.grid = makeGrid(captions, list.page);
    list.grid->setColumnWidth(0, 260);
    // Territories have one more column, the short TisN code in second place, so their saved match
    // moves to column 2.
    list.grid->setColumnWidth(1, list.tab == MatchTab::Territories ? 60 : 260);
    if (list.tab == MatchTab::Territories)
        list.grid->setColumnWidth(2, 220);
    list.apply = new QPushButton(Btn_Apply.text(), list.page);
    auto* bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("commands"));
    bar->addWidget(list.apply);
    bar->addStretch();
    bar->addWidget(list.counter);
    auto* l = new QVBoxLayout(list.page);
    l->addLayout(bar);
    l->addWidget(list.grid, 1);
    // The list is captured by reference, so it must live as long as the button; the lists passed
    // here are members of the window.
    connect(list.apply, &QPushButton::clicked, this, [this, &list] { ApplyList(list); });
    return list.page;
}

QWidget* TFMatchRights::buildWorksTab()
{
    auto* page = new QWidget(this);
    bApplyKnownMatches = new QPushButton(Btn_MatchKnown.text(), page);
    bCreateMissingWorks = new QPushButton(Btn_MatchAndCreate.text(), page);
    bStartWorksMatch = new QPushButton(Btn_StartWorksMatch.text(), page);
    bCreateFoundCodes = new QPushButton(Btn_CreateFoundCodes.text(), page);
    bCreateFoundCodes->setToolTip(Hint_CreateFoundCodes.text());
    bCreateGroup = new QPushButton(QStringLiteral("Créer un groupe"), page);
    cbMatchGroup = new QComboBox(page);
    filterAsTyped(cbMatchGroup);
    cbMatchGroup->setMinimumWidth(240);
    cbMatchGroup->setToolTip(QStringLiteral("Ne proposer que les œuvres de ce groupe"));
    pbWorks = new QProgressBar(page);
    lWorksLeft = new QLabel(page);
    vPrevWorksMatch =
        makeGrid({QStringLiteral("Titre dans Vesk"), QStringLiteral("Auteurs dans Vesk"), QStringLiteral("Code"),
                  QStringLiteral("CodeType"), QStringLiteral("Titre"), QStringLiteral("Auteur")},
                 page);
    vPrevWorksMatch->setObjectName(QStringLiteral("vPrevWorksMatch"));
    vPrevWorksMatch->setColumnWidth(0, 220);
    vPrevWorksMatch->setColumnWidth(1, 200);
    bDeletePrevMatch = new QPushButton(QStringLiteral("Supprimer"), page);
    bDeletePrevMatch->setToolTip(QStringLiteral("Supprimer cette correspondance"));
    lPrevCount = new QLabel(page);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(bApplyKnownMatches);
    row1->addWidget(bCreateMissingWorks);
    row1->addStretch();
    row1->addWidget(bCreateGroup);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("Groupe"), page));
    row2->addWidget(cbMatchGroup);
    row2->addWidget(bStartWorksMatch);
    row2->addWidget(bCreateFoundCodes);
    row2->addWidget(pbWorks, 1);
    auto* nav = new QHBoxLayout;
    nav->addWidget(bDeletePrevMatch);
    nav->addWidget(lPrevCount);
    nav->addStretch();
    nav->addWidget(lWorksLeft);
    auto* l = new QVBoxLayout(page);
    l->addLayout(row1);
    l->addLayout(row2);
    l->addWidget(vPrevWorksMatch, 1);
    l->addLayout(nav);

    connect(bApplyKnownMatches, &QPushButton::clicked, this, [this] { ShowFailures([&] { ApplyKnownMatches(); }); });
    connect(bCreateMissingWorks, &QPushButton::clicked, this, [this] { ShowFailures([&] { CreateMissingWorks(); }); });
    connect(bStartWorksMatch, &QPushButton::clicked, this, [this] { ShowFailures([&] { StartWorksMatch(); }); });
    connect(bCreateFoundCodes, &QPushButton::clicked, this, [this] { ShowFailures([&] { CreateFoundCodes(); }); });
    connect(bDeletePrevMatch, &QPushButton::clicked, this, [this] { ShowFailures([&] { DeletePreviousMatch(); }); });
    connect(bCreateGroup, &QPushButton::clicked, this, [this] { ShowFailures([&] { CreateGroup(); }); });
    // The work's key is not displayed: RefreshPreviousMatches stores it on the first cell under
    // UserRole + 1, next to the key of the match itself under UserRole.
    connect(vPrevWorksMatch, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (auto* it = vPrevWorksMatch->item(row, 0))
            ShowFailures([&] { OpenRecordByKey(QStringLiteral("idoeu"), it->data(Qt::UserRole + 1).toInt()); });
    });
    return page;
}

QWidget* TFMatchRights::buildCreatedTab()
{
    auto* page = new QWidget(this);
    // The first column must stay the work's key, because opening and deleting both read it back
    // from the cell's text.
    vCreatedWorks = makeGrid({QStringLiteral("N°"), QStringLiteral("Titre")}, page);
    vCreatedWorks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bRefreshCreated = new QPushButton(QStringLiteral("Rafraîchir"), page);
    bDeleteCreated = new QPushButton(QStringLiteral("Supprimer"), page);
    auto* bar = new QHBoxLayout;
    bar->addWidget(bRefreshCreated);
    bar->addWidget(bDeleteCreated);
    bar->addStretch();
    auto* l = new QVBoxLayout(page);
    l->addLayout(bar);
    l->addWidget(vCreatedWorks, 1);
    connect(bRefreshCreated, &QPushButton::clicked, this, [this] { ShowFailures([&] { RefreshCreatedWorks(); }); });
    connect(bDeleteCreated, &QPushButton::clicked, this, [this] { ShowFailures([&] { DeleteCreatedWorks(); }); });
    connect(vCreatedWorks, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (auto* it = vCreatedWorks->item(row, 0))
            ShowFailures([&] { OpenRecordByKey(QStringLiteral("idoeu"), it->text().toInt()); });
    });
    return page;
}

// Reads again the names offered by the pickers. Pickers already in the grids keep their old
// entries until LoadList or fillPicker runs for them.
void TFMatchRights::loadChoices()
{
    db::Connection& c = DM->PgConnection1;
    const QString lang = i18n::Translations::instance().language();
    // Expects the key in the first column and the name in the second, and replaces the former
    // choices instead of adding to them.
    auto take = [](MatchList& list, const db::Result& r) {
        list.choices.clear();
        for (int i = 0; i < r.rowCount(); ++i)
            list.choices.append({r.value(i, 0).toInt(), r.text(i, 1)});
    };
    // The name falls back step by step: the translation in the interface language, then the name
    // of the type, then its code. A type without a translation therefore still has a label.
    take(vtTypeOfRights,
         db::exec(
             c,
             QStringLiteral(
                 "SELECT t.idtypeofright, COALESCE(tr.translation, t.name, t.code) AS tor_text FROM typesofrights t "
                 "LEFT JOIN translations tr ON tr.token = t.code AND tr.context = 'TypeOfRights_Royalties_Long' AND "
                 "tr.language = $1::text "
                 "ORDER BY t.idtypeofright"),
             {lang}));
    // French gets name and any other language gets name_en. Sorting on column 2 follows the name
    // actually shown, with the key to settle equal names.
    take(vtFamilies,
         db::exec(c,
                  QStringLiteral("SELECT idfamilyofrights, CASE WHEN $1::text = 'fr' THEN name ELSE name_en "
                                 "END AS for_text FROM familiesofrights "
                                 "ORDER BY 2, 1"),
                  {lang}));
    take(vtSongbooks,
         db::exec(c,
                  QStringLiteral("SELECT idgroupe, nom FROM groupes WHERE idtypegroupe = 15 ORDER BY nom, idgroupe")));
    vtTerritoires.choices.clear();
    for (const TerritoryEntry& t : LoadTerritories(c))
        vtTerritoires.choices.append({t.idterritoire, t.nom});
    cbForceTerritory->clear();
    // The blank entry has no key, so keyOf gives null for it and ForceTerritories does nothing.
    cbForceTerritory->addItem(QString());
    for (const auto& [id, name] : vtTerritoires.choices)
        cbForceTerritory->addItem(name, id);
}

// Turns a key into the name shown in the saved column; a null key, meaning no saved match, gives
// an empty cell.
QString TFMatchRights::labelOf(const MatchList& list, const QVariant& key) const
{
    if (key.isNull())
        return {};
    for (const auto& [id, name] : list.choices)
        if (id == key.toInt())
            return name;
    // A key absent from the choices is shown as its number, say 42, so that a saved match does not
    // look like a missing one.
    return key.toString();
}

// Creates the picker of a row at the first call and only refills it afterwards, so that its
// connections are made once. The choice shown comes from the row's proposed key; whoever wants to
// keep what the user picked must call ReadChoices first.
void TFMatchRights::fillPicker(MatchList& list, int row)
{
    const int col = list.grid->columnCount() - 1;
    auto* cb = qobject_cast<QComboBox*>(list.grid->cellWidget(row, col));
    if (!cb) {
        cb = new QComboBox(list.grid);
        if (list.tab == MatchTab::Territories || list.tab == MatchTab::Families)
            filterAsTyped(cb);
        if (list.tab == MatchTab::Territories) {
            // Ctrl+X goes back to the blank entry at index 0. The context includes child widgets
            // because the focus is in the picker's line edit when the user types.
            auto* clear = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), cb);
            clear->setContext(Qt::WidgetWithChildrenShortcut);
            connect(clear, &QShortcut::activated, cb, [cb] { cb->setCurrentIndex(0); });
        }
        if (list.tab == MatchTab::Families) {
            // Fires on Enter and when the focus leaves the field. MatchFixedString ignores case,
            // so typing "droits" when "Droits" exists does not offer a new family. The captured
            // row stays right because LoadList destroys the pickers along with their rows.
            connect(cb->lineEdit(), &QLineEdit::editingFinished, this, [this, cb, row] {
                const QString typed = cb->currentText().trimmed();
                if (!typed.isEmpty() && cb->findText(typed, Qt::MatchFixedString) < 0)
                    ShowFailures([&] { NewFamilyTyped(row, typed); });
            });
        }
        list.grid->setCellWidget(row, col, cb);
    }
    // Clearing and refilling change the index several times; blocked, these changes do not pass
    // for a choice of the user.
    QSignalBlocker block(cb);
    cb->clear();
    cb->addItem(QString());
    for (const auto& [id, name] : list.choices)
        cb->addItem(name, id);
    const MatchRow& r = list.rows[row];
    // The blank entry shifts the positions by one: with choices 3 and 7, a proposed 7 is found at
    // index 2. A proposed key that is no longer offered gives -1 and falls back to the blank
    // entry.
    const int at = r.proposed.isNull() ? 0 : cb->findData(r.proposed.toInt());
    cb->setCurrentIndex(at < 0 ? 0 : at);
    // a line with its TIS-N code gets its territory from the code
    cb->setEnabled(!(list.tab == MatchTab::Territories && r.hasTisn()));
}

// Replaces the rows and rebuilds the grid from them, losing picks not yet applied. Grid row i
// stands for list.rows[i] from here on; ReadChoices relies on it, so the grid must not be sorted
// or filtered on its own.
void TFMatchRights::LoadList(MatchList& list)
{
    list.rows = LoadMatchList(DM->PgConnection1, list.tab, idImport, idThirdParty);
    QTableWidget* g = list.grid;
    g->setRowCount(0); // the pickers go with their rows
    g->setRowCount(int(list.rows.size()));
    for (int i = 0; i < list.rows.size(); ++i) {
        const MatchRow& r = list.rows[i];
        int col = 0;
        g->setItem(i, col++, new QTableWidgetItem(r.displayed));
        if (list.tab == MatchTab::Territories)
            g->setItem(i, col++, new QTableWidgetItem(r.tisn.isNull() ? QString() : r.tisn.toString()));
        g->setItem(i, col++, new QTableWidgetItem(labelOf(list, r.saved)));
        fillPicker(list, i);
    }
    // The first row decides for the whole list: forcing a territory is offered only when that row
    // has no TIS-N code, and an empty list hides it too.
    if (list.tab == MatchTab::Territories)
        pForceTerritory->setVisible(!list.rows.isEmpty() && !list.rows.first().hasTisn());
}

// Brings the pickers' state back into the rows, which is what the matching functions work on. A
// blank picker, or text that is not an entry, clears the proposed key of its row.
void TFMatchRights::ReadChoices(MatchList& list)
{
    const int col = list.grid->columnCount() - 1;
    for (int i = 0; i < list.rows.size(); ++i)
        if (auto* cb = qobject_cast<QComboBox*>(list.grid->cellWidget(i, col)))
            list.rows[i].proposed = keyOf(cb);
}

// Stores the count, updates the label of its tab and then the summary. Works are not handled here:
// their callers set nbWorksMatchLeft and call showSummary themselves.
void TFMatchRights::showCounter(MatchTab tab, int n)
{
    switch (tab) {
    case MatchTab::TypesOfRights:
        nbTORMatchLeft = n;
        vtTypeOfRights.counter->setText(TabCounterText(tab, n));
        break;
    case MatchTab::Families:
        nbFORMatchLeft = n;
        vtFamilies.counter->setText(TabCounterText(tab, n));
        break;
    case MatchTab::Territories:
        nbTerritoriesMatchLeft = n;
        vtTerritoires.counter->setText(TabCounterText(tab, n));
        break;
    case MatchTab::Songbooks:
        nbSongbooksMatchLeft = n;
        vtSongbooks.counter->setText(TabCounterText(tab, n));
        break;
    }
    showSummary();
}

// Only displays the five members as they stand, without counting again, so a caller must update
// its counter first.
void TFMatchRights::showSummary()
{
    lWorksLeft->setText(Msg_WorksLeftToMatch.format({QString::number(nbWorksMatchLeft)}));
    lSummary->setText(
        SummaryText({nbTORMatchLeft, nbFORMatchLeft, nbTerritoriesMatchLeft, nbWorksMatchLeft, nbSongbooksMatchLeft}));
}

void TFMatchRights::ComputeCounters()
{
    const MatchCounters n = CountAllLeft(DM->PgConnection1, idImport);
    // Set before the calls below, since each of them redraws the summary with whatever the members
    // hold; after the last one the five counts are all current.
    nbWorksMatchLeft = n.works;
    showCounter(MatchTab::TypesOfRights, n.typesOfRights);
    showCounter(MatchTab::Families, n.families);
    showCounter(MatchTab::Territories, n.territories);
    showCounter(MatchTab::Songbooks, n.songbooks);
}

// Saves the picks of one list. The grid is reloaded only after success; when the families are
// aborted or fail, the pickers keep what the user chose and the button can be pressed again.
void TFMatchRights::ApplyList(MatchList& list)
{
    ReadChoices(list);
    WaitCursor wait;
    db::Connection& c = DM->PgConnection1;
    // Kept outside the try block so that it is still reachable after a failure. It stays empty if
    // switching the audit off throws, a case the last line handles.
    std::optional<AuditOff> audit;
    try {
        audit.emplace(c);
        if (list.tab == MatchTab::Families) {
            const FamiliesApplied r =
                ApplyFamilies(c, idThirdParty, list.rows, [](const QString& caption, db::Query& q, QString& message) {
                    // The flag is raised only around this one query. The local object lowers it on
                    // leaving the function, even by an exception; it always sets false and does
                    // not restore an earlier value.
                    DM->SilentReconnect = true;
                    struct Back {
                        ~Back() { DM->SilentReconnect = false; }
                    } back;
                    return ExecQuery(caption, q, message);
                });
            if (r.result == TExecQueryResult::eqrError)
                ShowMessage(r.message, MessageKind::Error);
            if (r.result == TExecQueryResult::eqrAbort || r.result == TExecQueryResult::eqrError) {
                audit->restore();
                return;
            }
        } else {
            ApplyMatches(c, list.tab, idThirdParty, list.rows);
        }
        // The reload comes before the count, so the saved column and the counter both reflect what
        // was just written.
        LoadList(list);
        showCounter(list.tab, CountLeft(c, list.tab, idImport));
    } catch (...) {
        ShowMessage(FailureMessage());
    }
    // Reached after success and after a caught exception alike. Without an AuditOff object the
    // switch is set back directly, so that later work on this shared connection is not left with
    // the audit skipped.
    ShowFailures([&] { audit ? audit->restore() : SetAuditSkipped(c, false); });
}

// Called when the text typed in a family picker matches no entry. Without a Yes nothing is
// created, and the text left in the field counts as no choice, because keyOf finds no entry equal
// to it.
void TFMatchRights::NewFamilyTyped(int row, const QString& name)
{
    if (Ask(QStringLiteral("Voulez-vous créer une nouvelle famille \"%1\" ?").arg(name), {Answer::Yes, Answer::Cancel},
            MessageKind::Warning)
        != Answer::Yes)
        return;
    const int id = CreateFamily(DM->PgConnection1, name);
    // Puts the new family among the choices, so that pickers built by a later LoadList offer it
    // too.
    loadChoices();
    // the new family joins every picker (the one being left stays in place:
    // it is the sender), and becomes the choice of the row it was typed in
    const int col = vtFamilies.grid->columnCount() - 1;
    for (int i = 0; i < vtFamilies.rows.size(); ++i)
        if (auto* cb = qobject_cast<QComboBox*>(vtFamilies.grid->cellWidget(i, col))) {
            // Added at the end instead of refilling the picker, which would reset the picks of the
            // other rows that are not applied yet. The entry's index is therefore count() - 1.
            cb->addItem(name, id);
            if (i == row)
                cb->setCurrentIndex(cb->count() - 1);
        }
}

// Proposes territories without saving them; the user still has to apply the list.
void TFMatchRights::GuessTerritories()
{
    // The refill below shows the proposed keys of the rows, so picks not read here would be lost.
    ReadChoices(vtTerritoires);
    // The qualifier is needed: inside the class the plain name means this method, which takes no
    // arguments.
    royalty::GuessTerritories(vtTerritoires.rows, LoadTerritories(DM->PgConnection1));
    for (int i = 0; i < vtTerritoires.rows.size(); ++i)
        fillPicker(vtTerritoires, i);
}

void TFMatchRights::ForceTerritories()
{
    // Null for the blank entry and for text that is not an entry; nothing is changed then.
    const QVariant id = keyOf(cbForceTerritory);
    if (id.isNull())
        return;
    // Takes the current picks into the rows first, so that ForceTerritory works on what is on
    // screen and the refill keeps it.
    ReadChoices(vtTerritoires);
    ForceTerritory(vtTerritoires.rows, id.toInt());
    for (int i = 0; i < vtTerritoires.rows.size(); ++i)
        fillPicker(vtTerritoires, i);
}

// Reads the groups again while keeping the user's selection; it also runs each time the works tab
// is opened, so groups created meanwhile appear.
void TFMatchRights::loadGroups()
{
    const QString typed = cbMatchGroup->currentText();
    // Read before clear(), which would lose it.
    const QVariant current = keyOf(cbMatchGroup);
    cbMatchGroup->clear();
    cbMatchGroup->addItem(QString());
    const db::Result r = db::exec(DM->PgConnection1, MatchGroupsSql());
    // Both values go in through a single arg call, so a group name that itself contains "%2" is
    // left as it is. The key travels as the entry's data.
    for (int i = 0; i < r.rowCount(); ++i)
        cbMatchGroup->addItem(QStringLiteral("%1 (%2)").arg(r.text(i, 1), r.text(i, 2)), r.value(i, 0).toInt());
    // A group that no longer exists is not found and gives -1, which falls back to the blank
    // entry, meaning no group.
    const int at = current.isNull() ? 0 : cbMatchGroup->findData(current);
    cbMatchGroup->setCurrentIndex(at < 0 ? 0 : at);
    Q_UNUSED(typed);
}

// Rebuilds the grid of matched works. The label below it has its own query, so its figure can
// differ from the number of rows.
void TFMatchRights::RefreshPreviousMatches()
{
    const db::Result r = db::exec(DM->PgConnection1, PreviousMatchesSql(), {idImport});
    vPrevWorksMatch->setRowCount(0);
    vPrevWorksMatch->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        // The first two columns of the result are keys and stay hidden; columns 2 to 7 fill grid
        // columns 0 to 5, hence the shift by two.
        for (int col = 2; col < 8; ++col)
            vPrevWorksMatch->setItem(i, col - 2, new QTableWidgetItem(r.text(i, col)));
        // The keys sit on the first cell of the row: UserRole for the correspondence, used to undo
        // it, and UserRole + 1 for the work, used to open it.
        vPrevWorksMatch->item(i, 0)->setData(Qt::UserRole, r.value(i, 0));
        vPrevWorksMatch->item(i, 0)->setData(Qt::UserRole + 1, r.value(i, 1));
    }
    // the lines matched to a work, whoever matched them
    lPrevCount->setText(
        Msg_MatchCount.format({QString::number(CountLinesMatched(DM->PgConnection1, idImport).matched)}));
}

// Reads the line counts afresh but takes the works left from nbWorksMatchLeft, so callers must
// recount before calling it.
void TFMatchRights::reportMatches(const QString& step)
{
    const LinesMatched n = CountLinesMatched(DM->PgConnection1, idImport);
    Prompter::current().notify(step, Msg_MatchDone.format({QString::number(n.matched), QString::number(n.total),
                                                           QString::number(nbWorksMatchLeft)}));
}

void TFMatchRights::RefreshCreatedWorks()
{
    fillGrid(vCreatedWorks, db::exec(DM->PgConnection1, CreatedWorksSql(), {idImport}));
}

void TFMatchRights::ApplyKnownMatches()
{
    {
        // The inner block ends the wait cursor as soon as the matching is over, before the refresh
        // and the notification.
        WaitCursor wait;
        MatchKnownWorks(DM->PgConnection1, idImport);
    }
    // The recount has to precede showSummary and reportMatches, which both show this member.
    nbWorksMatchLeft = CountWorksLeft(DM->PgConnection1, idImport);
    showSummary();
    RefreshPreviousMatches();
    reportMatches(bApplyKnownMatches->text());
}

void TFMatchRights::CreateMissingWorks()
{
    {
        WaitCursor wait;
        MatchAndCreateWorks(DM->PgConnection1, idImport);
    }
    nbWorksMatchLeft = CountWorksLeft(DM->PgConnection1, idImport);
    showSummary();
    RefreshPreviousMatches();
    // This pass can add works, so the grid of created works is refreshed as well, unlike after
    // ApplyKnownMatches.
    RefreshCreatedWorks();
    reportMatches(bCreateMissingWorks->text());
}

// Runs the matching pass with a dialog for the user's answers. No chosen group, or text that is
// not an entry, is passed as -1.
void TFMatchRights::StartWorksMatch()
{
    const QVariant group = keyOf(cbMatchGroup);
    TFAskIdentifieOeuvre dialog(DM->PgConnection1, this);
    // Held until the method returns, so it covers the whole pass and is released even if the pass
    // throws.
    AuditOff audit(DM->PgConnection1);
    std::optional<WaitCursor> wait(std::in_place); // while the server matches
    const WorksPassReport r = RunWorksPass(DM->PgConnection1, idImport, idThirdParty,
                                           group.isNull() ? -1 : group.toInt(), dialog, [&](int position, int count) {
                                               // The first progress call ends the wait cursor,
                                               // giving the user a normal one from then on; on
                                               // later calls the optional is already empty and
                                               // nothing happens.
                                               wait.reset();
                                               pbWorks->setMaximum(count);
                                               pbWorks->setValue(position);
                                               // The loop runs on the interface thread, so pending
                                               // events must be handled here for the bar to be
                                               // repainted.
                                               QApplication::processEvents();
                                               return true;
                                           });
    // Needed for a pass that ends without a single progress call, which would otherwise keep the
    // wait cursor during the refresh.
    wait.reset();
    pbWorks->setValue(pbWorks->maximum());
    Q_UNUSED(r);
    nbWorksMatchLeft = CountWorksLeft(DM->PgConnection1, idImport);
    showSummary();
    RefreshPreviousMatches();
    reportMatches(bStartWorksMatch->text());
}

void TFMatchRights::CreateFoundCodes()
{
    // Qualified for the same reason as the territory guess: the plain name would be this method.
    // Progress goes to the bar shared with StartWorksMatch.
    royalty::CreateFoundCodes(DM->PgConnection1, idImport, [&](int position, int count) {
        pbWorks->setMaximum(count);
        pbWorks->setValue(position);
        QApplication::processEvents();
        return true;
    });
    RefreshPreviousMatches();
}

// Undoes the match of the current row after confirmation. With no current row, or an empty grid,
// it does nothing.
void TFMatchRights::DeletePreviousMatch()
{
    const int row = vPrevWorksMatch->currentRow();
    if (row < 0 || !vPrevWorksMatch->item(row, 0))
        return;
    if (Ask(Ask_DeleteThisMatch, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    // Takes the key of the correspondence, not that of the work. The line may lack a match again
    // afterwards, hence the recount below.
    UndoCorrespondence(DM->PgConnection1, vPrevWorksMatch->item(row, 0)->data(Qt::UserRole).toInt());
    RefreshPreviousMatches();
    nbWorksMatchLeft = CountWorksLeft(DM->PgConnection1, idImport);
    showSummary();
}

void TFMatchRights::DeleteCreatedWorks()
{
    QList<int> ids;
    // The grid selects whole rows, so each selected one is listed once here, and its first cell
    // holds the work's key.
    for (const QModelIndex& i : vCreatedWorks->selectionModel()->selectedRows())
        ids << vCreatedWorks->item(i.row(), 0)->text().toInt();
    if (ids.isEmpty())
        return;
    if (Ask(QStringLiteral("Supprimer les %1 œuvre(s) sélectionnée(s) ?").arg(ids.size()),
            {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
        != Answer::Yes)
        return;
    // One statement with the keys as an array parameter: if the database refuses one of the works,
    // none of them is deleted.
    db::exec(DM->PgConnection1, QStringLiteral("DELETE FROM oeu WHERE idoeu = ANY ($1::integer[])"),
             {db::intArrayLiteral(ids)});
    RefreshCreatedWorks();
}

void TFMatchRights::CreateGroup()
{
    // The function takes several imports; here the list holds just this one. An empty result means
    // no group was made, and no notice appears.
    const QList<int> made = CreateImportGroups(DM->PgConnection1, {idImport});
    if (!made.isEmpty())
        Prompter::current().notify(QStringLiteral("Groupe créé"), QStringLiteral("Le groupe a été créé"));
}

// The first showing completes the window; later ones, such as after being hidden, leave the
// counts, the tab and the column widths alone.
void TFMatchRights::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    ShowFailures([&] { ComputeCounters(); });
    pcMain->setCurrentIndex(0);
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\MatchRights\\vPrevWorksMatch")))
        for (int col = 0; col < vPrevWorksMatch->columnCount(); ++col) {
            // A width never saved reads as 0 and is skipped, which keeps the default set in
            // buildWorksTab.
            const int w = key->value(QStringLiteral("Width%1").arg(col)).toInt();
            if (w > 0)
                vPrevWorksMatch->setColumnWidth(col, w);
        }
}

// Saves the widths and the size under the same names that showEvent and the constructor read;
// change them on both sides together.
void TFMatchRights::closeEvent(QCloseEvent* event)
{
    // Without a prefix nothing is saved, as the keys would have no application root above them.
    if (!RegistryPrefix.isEmpty()) {
        if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\MatchRights\\vPrevWorksMatch")))
            for (int col = 0; col < vPrevWorksMatch->columnCount(); ++col)
                key->setValue(QStringLiteral("Width%1").arg(col), vPrevWorksMatch->columnWidth(col));
        if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\MatchRights")))
            key->setValue(QStringLiteral("Size"), size());
    }
    QWidget::closeEvent(event);
}

void RegisterMatching()
{
    RegisterReferenceImports();
    // The name must stay equal to TFImports::MatchRightsCommand, through which the list of imports
    // reaches this window. The first argument is the import's key; called without arguments, it
    // becomes 0.
    RegisterCommand(QStringLiteral("TFMatchRights"), [](QWidget*, const QVariantList& args) {
        // Create returns null after telling the user why, and then no form is added.
        if (TFMatchRights* w = TFMatchRights::Create(args.value(0).toInt()))
            FormHost::current().addForm(w);
    });
}

} // namespace vesk
