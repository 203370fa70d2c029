/*
 * Lists the general contracts in a grid and edits one of them in a sheet. The list acts on the
 * current row or, for marking, on the selected ones. It leaves the SQL of the list, the copy and
 * the marking to the rules functions. A sheet loads its contract by idcg through a query of its
 * own, separate from the list's. Both windows put an unsaved row to the same question before they
 * close, and database failures are shown to the user through ShowFailures.
 */
#include "GeneralContracts.h"

#include "ImportContratsGeneraux.h"
#include "catalogue_import/GeneralContractsRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/LookupCombo.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ListeCg {
VESK_RESOURCESTRING(Hrf2ListeCg, Caption, "Liste des contrats généraux");
VESK_RESOURCESTRING(Hrf2ListeCg, Q_Delete,
                    "Voulez-vous vraiment supprimer ce contrat ?\nCette opération est irréversible.");
VESK_RESOURCESTRING(Hrf2ListeCg, Q_SaveList, "La fiche de ce contrat n'est pas enregistrée. \nEnregistrer la fiche ?");
VESK_RESOURCESTRING(Hrf2ListeCg, Msg_Done, "Opération terminée");
VESK_RESOURCESTRING(ProAgreement, Q_SaveSheet, "Enregistrer le contrat ?");
} // namespace ListeCg

using namespace ListeCg;
using Nav = grid::DataNavigator;

namespace {

// Captions hold accented letters and are decoded as UTF-8; field names are plain ASCII. A column
// made with visible false is still declared to the grid but starts hidden.
grid::GridColumn column(const char* field, const char* caption, int width = 90, bool visible = true)
{
    grid::GridColumn c = grid::ReadOnlyColumn(QLatin1String(field), QString::fromUtf8(caption), width);
    c.visible = visible;
    return c;
}

// The list of the agreement types with their descriptions, for the grid and
// the sheet.
db::MemTable* agreementTypes()
{
    // Filled on the first call and kept until the program ends. The same table serves the list and
    // all sheets, so no window may free it or change its rows.
    static db::MemTable* t = [] {
        auto* m = new db::MemTable;
        m->addField(QStringLiteral("code"), db::FieldType::String, 2);
        m->addField(QStringLiteral("name"), db::FieldType::String, 40);
        m->open();
        for (const auto& [code, name] : CwrAgreementTypes())
            m->appendRow({code, name});
        return m;
    }();
    return t;
}

// Asks whether to save the edited row: false keeps the window open.
bool settle(db::Query& q, const QString& question)
{
    // With no edit pending there is nothing to ask, and the window may close at once.
    if (!q.isEditing())
        return true;
    // Yes lets the window close only if the post succeeds; after a failure the row stays open for
    // correction. No drops the changes. Cancel, or any other way out of the question, keeps the
    // window and the edit as they are.
    switch (Ask(question, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Confirmation)) {
    case Answer::Yes: return ShowFailures([&] { q.post(); });
    case Answer::No: q.cancel(); return true;
    default: return false;
    }
}

} // namespace

// --- the list ----------------------------------------------------------------------

TFHrf2ListeCg::TFHrf2ListeCg(QWidget* parent) : QWidget(parent), qExtCG(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FHrf2ListeCg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    // The select brings in names and flags beside the contract's own fields, so the table to write
    // to and its key are given apart: changes go to extcg, to the row with that idcg.
    qExtCG.setSql(GeneralContractsListSql());
    qExtCG.setUpdateTable(QStringLiteral("extcg"), {QStringLiteral("idcg")});

    auto* root = new QVBoxLayout(this);
    VContrats = new grid::DataGrid(this);
    VContrats->setObjectName(QStringLiteral("VContrats"));
    grid::GridColumn active = column("isactive", "Actif", 50);
    active.alignment = Qt::AlignCenter;
    grid::GridColumn type = column("cwr_agreementtype", "Type CWR", 150);
    // The row holds the two-character code and the grid shows the description found for it. The
    // territory column does the same with idcountrygroup and the group's name.
    type.lookup = grid::LookupSpec{agreementTypes(), QStringLiteral("code"), {QStringLiteral("name")}};
    grid::GridColumn territory = column("idcountrygroup", "Territoires", 140);
    territory.lookup =
        grid::LookupSpec{&DM->qCountryGroups, QStringLiteral("idcountrygroup"), {QStringLiteral("name")}};
    grid::GridColumn perf = column("shareperf", "% Perf", 70), mech = column("sharemech", "% Mech", 70);
    perf.format = mech.format = grid::DisplayFormat::percent(2);
    grid::GridColumn start = column("datedebut", "Date de début", 90), end = column("datedefin", "Date de fin", 90);
    start.format = end.format = grid::DisplayFormat::date();
    VContrats->setColumns(
        {column("idcg", "idcg", 60), active, column("nomsprd", "SPRD", 80), type, column("code", "Code", 90), start,
         end, perf, mech, territory, column("lucednom", "Cédant : Nom", 200), column("lucedipi", "Cédant : IPI", 100),
         column("lucessnom", "Cessionnaire : Nom", 200), column("lucessipi", "Cessionnaire : IPI", 100),
         column("nomced", "nomced", 90, false), column("nomcess", "nomcess", 90, false),
         column("wantsagreement", "wantsagreement", 50, false)});
    // Cells are not edited in place: a contract is changed in its sheet, opened by a double click.
    VContrats->setReadOnly(true);
    VContrats->setKeyField(QStringLiteral("idcg"));
    // Several rows can be selected for the two marking commands. Opening, deleting and duplicating
    // still take the current row alone.
    VContrats->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VContrats->setFilterRowVisible(true);
    VContrats->setGroupByBoxVisible(false);
    // A missing code the society asks for in red; a party known only by the
    // name received, greyed.
    grid::CellStyle red, disabled;
    red.background = QColor(0xFF, 0x80, 0x80);
    disabled.foreground = QColor(0x80, 0x80, 0x80);
    // In each rule the first name is the flag read and the last is the column painted. The three
    // flags have no column above, so the list's select has to supply them under these names.
    VContrats->setStyleRules({{QStringLiteral("codemissing"), QVariant(), red, QStringLiteral("code")},
                              {QStringLiteral("cedunlinked"), QVariant(), disabled, QStringLiteral("lucednom")},
                              {QStringLiteral("cessunlinked"), QVariant(), disabled, QStringLiteral("lucessnom")}});
    root->addWidget(VContrats, 1);

    navContrats = new grid::DataNavigator(this);
    navContrats->setDataSet(&qExtCG);
    navContrats->setButtons({Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel, Nav::Refresh});
    const ui::ImageList& glyphs = ui::ImageList::general();
    navContrats->setHint(Nav::Insert, QStringLiteral("Créer un nouveau contrat"));
    navContrats->setIcon(Nav::Insert, glyphs.icon(ui::ImageList::Add));
    navContrats->setHint(Nav::Delete, QStringLiteral("Supprimer le contrat sélectionné"));
    navContrats->setIcon(Nav::Delete, glyphs.icon(ui::ImageList::Delete));
    navContrats->setHint(Nav::Refresh, QStringLiteral("Actualiser la liste"));
    navContrats->setIcon(Nav::Refresh, glyphs.icon(ui::ImageList::Refresh));
    // addButton gives back a number, and the bar reports the button as Nav::Custom plus that
    // number. It has to be kept for the handler and for the naming of the buttons below.
    bPrint =
        navContrats->addButton(QStringLiteral("Imprimer la liste des contrats"), glyphs.icon(ui::ImageList::Print));
    bDuplicate = navContrats->addButton(QStringLiteral("Dupliquer un contrat"), glyphs.icon(ui::ImageList::Duplicate));
    bImport =
        navContrats->addButton(QStringLiteral("Import de contrats généraux"), glyphs.icon(ui::ImageList::Spreadsheet));
    // Setting handled to true takes the click over from the bar. Insert and Delete are taken
    // because a new contract opens a sheet and a deletion asks first. Post, Cancel and Refresh
    // fall to the last branch, where false leaves them to the bar's own action.
    navContrats->setHandler([this](int b, bool& handled) {
        handled = true;
        if (b == Nav::Insert)
            NewContract();
        else if (b == Nav::Delete)
            DeleteFocused();
        else if (b == Nav::Custom + bPrint)
            PrintList();
        else if (b == Nav::Custom + bDuplicate)
            DuplicateFocused();
        else if (b == Nav::Custom + bImport)
            ImportContracts();
        else
            handled = false;
    });
    // the bar's buttons named, so that their texts follow the language
    const std::pair<int, const char*> navNames[] = {{Nav::Insert, "navInsert"},
                                                    {Nav::Delete, "navDelete"},
                                                    {Nav::Edit, "navEdit"},
                                                    {Nav::Post, "navPost"},
                                                    {Nav::Cancel, "navCancel"},
                                                    {Nav::Refresh, "navRefresh"},
                                                    {Nav::Custom + bPrint, "navPrint"},
                                                    {Nav::Custom + bDuplicate, "navDuplicate"},
                                                    {Nav::Custom + bImport, "navImport"}};
    // The table names an Edit button that setButtons above does not ask for. The null test passes
    // over any number for which the bar has no button.
    for (const auto& [number, name] : navNames)
        if (QAbstractButton* b = navContrats->button(number))
            b->setObjectName(QLatin1String(name));
    connect(navContrats, &Nav::failed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
    root->addWidget(navContrats);
    connect(VContrats, &grid::DataGrid::cellDoubleClicked, this, [this] { OpenFocused(); });

    pmContrats = new QMenu(this);
    pmContrats->setObjectName(QStringLiteral("pmContrats"));
    pmContrats->addAction(QStringLiteral("Marquer comme inactif(s)"), this, [this] { MarkSelected(false); })
        ->setObjectName(QStringLiteral("aMarkInactive"));
    pmContrats->addAction(QStringLiteral("Marquer comme actif(s)"), this, [this] { MarkSelected(true); })
        ->setObjectName(QStringLiteral("aMarkActive"));
    VContrats->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt gives the point in the coordinates of the viewport, not of the whole
    // widget. Mapping from the view itself would place the menu too high, by the height of the
    // header.
    connect(VContrats->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmContrats->popup(VContrats->view()->viewport()->mapToGlobal(at)); });

    // Only the active contracts until the user changes the filter.
    ShowFailures([this] { qExtCG.open(); });
    // If the open failed, the user has seen the message and the window stays with a closed query.
    // That is why the actions below test isActive before they read a row.
    VContrats->setDataSet(&qExtCG);
    // The value compared is the text "Vrai", not a boolean.
    VContrats->setColumnFilter(QStringLiteral("isactive"),
                               grid::ColumnFilter{grid::FilterOp::Equals, QStringLiteral("Vrai"), {}});
    resize(1100, 600);
}

TFHrf2ListeCg::~TFHrf2ListeCg()
{
    // The query is a member and is destroyed before the QWidget base deletes its child widgets.
    // Without this line the grid would still point to a dead query during its own destruction.
    VContrats->setDataSet(nullptr);
}

QList<int> TFHrf2ListeCg::selectedKeys() const
{
    QList<int> keys;
    if (!qExtCG.isActive())
        return keys;
    // These are row numbers of the query, not positions on screen. With a filter on, the second
    // line shown may be row 5 of the query, and valueAt needs the 5.
    for (int row : VContrats->selectedSourceRows())
        keys << qExtCG.valueAt(row, qExtCG.fieldNo(u"idcg")).toInt();
    return keys;
}

void TFHrf2ListeCg::NewContract()
{
    // The key -1 is meant to match no contract: the sheet opens on an empty result, and Insert
    // then appends the new row.
    auto* sheet = new TFProAgreement(this, -1);
    ShowFailures([sheet] { sheet->Insert(); });
    sheet->show();
}

void TFHrf2ListeCg::OpenFocused()
{
    if (!qExtCG.isActive() || VContrats->currentSourceRow() < 0)
        return;
    const int id = qExtCG.valueAt(VContrats->currentSourceRow(), qExtCG.fieldNo(u"idcg")).toInt();
    TFProAgreement* sheet = nullptr;
    // The constructor runs the sheet's select and can raise. In that case the pointer stays null,
    // the failure has been shown and no window appears.
    ShowFailures([&] { sheet = new TFProAgreement(this, id); });
    if (sheet)
        sheet->show();
}

void TFHrf2ListeCg::DeleteFocused()
{
    if (!qExtCG.isActive() || VContrats->currentSourceRow() < 0)
        return;
    // Any answer but Yes, closing the question included, leaves the contract alone.
    if (Ask(Q_Delete, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    ShowFailures([this] {
        // deleteRecord works on the query's current record, so the query is first moved to the row
        // the grid has in focus. Without the move another contract could be deleted.
        qExtCG.moveTo(VContrats->currentSourceRow());
        qExtCG.deleteRecord();
    });
}

void TFHrf2ListeCg::DuplicateFocused()
{
    if (!qExtCG.isActive() || VContrats->currentSourceRow() < 0)
        return;
    const int id = qExtCG.valueAt(VContrats->currentSourceRow(), qExtCG.fieldNo(u"idcg")).toInt();
    // The copy is made in the database and no sheet is opened for it. The reload has a
    // ShowFailures of its own and runs whether or not the copy succeeded, so the list shows what
    // is really stored.
    ShowFailures([&] { DuplicateGeneralContract(DM->PgConnection1, id); });
    ShowFailures([this] { qExtCG.refresh(); });
}

void TFHrf2ListeCg::MarkSelected(bool active)
{
    const QList<int> keys = selectedKeys();
    if (keys.isEmpty())
        return;
    // A failure stops here, without the reload and without the "Opération terminée" notice. Once
    // the marking is done, a reload that fails no longer holds the notice back. While the opening
    // filter is on, contracts just marked inactive leave the view after the reload.
    if (!ShowFailures([&] { MarkGeneralContractsActive(DM->PgConnection1, keys, active); }))
        return;
    ShowFailures([this] { qExtCG.refresh(); });
    Prompter::current().notify(QString(), Msg_Done);
}

void TFHrf2ListeCg::PrintList()
{
    // The report reads through a separate query, so the list keeps its current row, its filter and
    // any pending edit. An edit not yet posted is therefore not in the print.
    ShowFailures([this] {
        // Every contract, whatever the grid shows.
        db::Query all(DM->PgConnection1, GeneralContractsListSql());
        all.open();
        report::ShowPreview(GeneralContractsReport(&all)->prepare(), false, this);
    });
}

void TFHrf2ListeCg::ImportContracts()
{
    // Created without a parent, so it is a window of its own and closing the list does not destroy
    // it.
    auto* w = new TFImportContratsGeneraux;
    w->show();
}

void TFHrf2ListeCg::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps the window open. Accepting it also deletes the window, because of
    // WA_DeleteOnClose.
    if (!settle(qExtCG, Q_SaveList))
        e->ignore();
    else
        e->accept();
}

// --- the sheet -----------------------------------------------------------------------

TFProAgreement::TFProAgreement(QWidget* owner, int idcg) : QWidget(owner, Qt::Window), qExtCG(DM->PgConnection1)
{
    // The sheet has the list as owner, yet the Qt::Window flag gives it a frame of its own instead
    // of placing it inside the list.
    setObjectName(QStringLiteral("FProAgreement"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pro agreement"));
    // All columns are loaded because the controls below bind to them by name. The parameter has to
    // be set before the open, which reads one contract at most if idcg is unique.
    qExtCG.setSql(QStringLiteral("SELECT e.*\nFROM ExtCG e\nWHERE e.idcg=:idcg"));
    qExtCG.setUpdateTable(QStringLiteral("extcg"), {QStringLiteral("idcg")});
    qExtCG.setParam(u"idcg", idcg);
    qExtCG.open();

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The three helpers use the field's name twice, to bind the control and as its object name. A
    // value the control refuses is reported in a message box. They capture by reference and serve
    // only while the constructor runs.
    auto edit = [&](const char* field, grid::DbEdit::Kind kind = grid::DbEdit::Kind::Text, bool readOnly = false) {
        auto* e = new grid::DbEdit(this);
        e->setObjectName(QLatin1String(field));
        e->bindField(&qExtCG, QLatin1String(field), kind);
        e->setReadOnly(readOnly);
        connect(e, &grid::DbEdit::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
        return e;
    };
    auto combo = [&](const char* field, db::DataSet* list, const char* key, QStringList shown) {
        auto* c = new grid::LookupCombo(this);
        c->setObjectName(QLatin1String(field));
        c->setSource(list, QLatin1String(key), shown);
        c->bindField(&qExtCG, QLatin1String(field));
        connect(c, &grid::LookupCombo::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
        return c;
    };
    auto check = [&](const char* field, const char* caption) {
        auto* c = new grid::DbCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QLatin1String(field));
        c->bindField(&qExtCG, QLatin1String(field));
        return c;
    };
    auto percent = [&](const char* field) {
        grid::DbEdit* e = edit(field, grid::DbEdit::Kind::Number);
        e->setDecimals(2);
        return e;
    };
    form->addRow(QStringLiteral("idcg"), edit("idcg", grid::DbEdit::Kind::Integer, true));
    form->addRow(QStringLiteral("Date de début"), edit("datedebut", grid::DbEdit::Kind::Date));
    form->addRow(QStringLiteral("Date de fin"), edit("datedefin", grid::DbEdit::Kind::Date));
    form->addRow(QStringLiteral("SPRD"), combo("idsprd", &DM->qSPRD, "idsprd", {QStringLiteral("name")}));
    // What is saved is the holder's idad; the name and the IPI code are shown to help choose it.
    // Both parties draw on the same list.
    form->addRow(QStringLiteral("Cédant"),
                 combo("idadcedant", &DM->qluAdRoy, "idad", {QStringLiteral("nom"), QStringLiteral("codeipi")}));
    form->addRow(QStringLiteral("Cessionnaire"),
                 combo("idadcessionnaire", &DM->qluAdRoy, "idad", {QStringLiteral("nom"), QStringLiteral("codeipi")}));
    grid::DbEdit* code = edit("code");
    code->setMaxLength(9);
    form->addRow(QStringLiteral("Code"), code);
    form->addRow(QStringLiteral("Type de contrat (CWR)"),
                 combo("cwr_agreementtype", agreementTypes(), "code", {QStringLiteral("name")}));
    form->addRow(QString(), check("isactive", "Le contrat est actif"));
    root->addLayout(form);

    auto* shares = new QGroupBox(QStringLiteral("Clés de partage"), this);
    auto* sf = new QFormLayout(shares);
    sf->addRow(QString(), check("cancollectcamechshare", "Collecter la part mech des A/C"));
    sf->addRow(QStringLiteral("DE (perf) %"), percent("shareperf"));
    sf->addRow(QStringLiteral("DR (mech) %"), percent("sharemech"));
    sf->addRow(QStringLiteral("Territoire spécifique"),
               combo("idcountrygroup", &DM->qCountryGroups, "idcountrygroup", {QStringLiteral("name")}));
    root->addWidget(shares);
    auto* collected = new QGroupBox(QStringLiteral("Part collectée par le cessionnaire"), this);
    auto* cf = new QFormLayout(collected);
    cf->addRow(QStringLiteral("DE (perf) %"), percent("ratioperf"));
    cf->addRow(QStringLiteral("DR (mech) %"), percent("ratiomech"));
    cf->addRow(QStringLiteral("Sync %"), percent("ratiosync"));
    root->addWidget(collected);
    // These fields are columns apart from the ones edited above, and read-only here. For an
    // imported contract they show the names and IPI numbers as GeneralContractImport::Store wrote
    // them, so choosing another holder above does not change them.
    auto* old = new QGroupBox(QStringLiteral("Anciennes valeurs du contrat"), this);
    auto* of = new QFormLayout(old);
    of->addRow(QStringLiteral("Date de début"), edit("datedeb", grid::DbEdit::Kind::Text, true));
    of->addRow(QStringLiteral("Date de fin"), edit("datefin", grid::DbEdit::Kind::Text, true));
    auto pair = [&](const char* name, const char* ipi) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit(name, grid::DbEdit::Kind::Text, true), 2);
        row->addWidget(new QLabel(QStringLiteral("IPI"), this));
        row->addWidget(edit(ipi, grid::DbEdit::Kind::Text, true), 1);
        return row;
    };
    of->addRow(QStringLiteral("Cédant"), pair("nomced", "codeced"));
    of->addRow(QStringLiteral("Cessionnaire"), pair("nomcess", "codecess"));
    root->addWidget(old);

    BValider = new QPushButton(QStringLiteral("Valider"), this);
    BValider->setObjectName(QStringLiteral("BValider"));
    BValider->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BValider);
    root->addLayout(buttons);
    connect(BValider, &QPushButton::clicked, this, [this] { BValiderClick(); });
}

void TFProAgreement::Insert()
{
    // The row must exist before the defaults can be set in its fields.
    qExtCG.append();
    // The table's own defaults, shown before the contract is saved.
    const db::Result defaults = DM->PgConnection1.exec(QStringLiteral(
        "SELECT column_name, column_default FROM information_schema.columns WHERE table_schema=current_schema() "
        "AND table_name='extcg' AND column_default IS NOT NULL AND column_default NOT LIKE 'nextval(%'"));
    // The two lists grow in step, so value i of the second select belongs to name i. Defaults of
    // true and 100 give "SELECT true,100", whose columns 0 and 1 go to the first and second names.
    QStringList exprs, names;
    for (int r = 0; r < defaults.rowCount(); ++r) {
        names << defaults.text(r, 0);
        exprs << defaults.text(r, 1);
    }
    // With no default found the select would have an empty column list, so it is not run. A column
    // unknown to the sheet's query is passed over.
    if (!exprs.isEmpty()) {
        const db::Result values = DM->PgConnection1.exec(QStringLiteral("SELECT ") + exprs.join(u','));
        for (int i = 0; i < names.size(); ++i)
            if (qExtCG.fieldNo(names.at(i)) >= 0)
                qExtCG.setValue(names.at(i), values.value(0, i));
    }
}

void TFProAgreement::BValiderClick()
{
    // Posting before close() leaves no edit pending, so closeEvent asks nothing. If the post
    // fails, the sheet stays open with what was typed. With nothing changed, the button simply
    // closes the sheet.
    if (qExtCG.isEditing() && !ShowFailures([this] { qExtCG.post(); }))
        return;
    close();
}

void TFProAgreement::closeEvent(QCloseEvent* e)
{
    // Closing by the window's frame with an edit pending comes here without a post, and the user
    // is then asked whether to save.
    if (!settle(qExtCG, Q_SaveSheet))
        e->ignore();
    else
        e->accept();
}

void RegisterGeneralContracts()
{
    // Gives the form registry a way to create the list from its class name. It has to run before
    // the list is first asked for by that name.
    RegisterFormClass(QStringLiteral("TFHrf2ListeCg"), [] { return new TFHrf2ListeCg; });
}

} // namespace vesk
