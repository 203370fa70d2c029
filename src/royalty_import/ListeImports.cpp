/*
 * Shows the list of imports in a window and runs the commands on the selected rows. The
 * constructor sets the functions that open the dialogs, builds the toolbar, grid and menu, then
 * loads the list through Refresh, which rebuilds the query from the two checkable actions and
 * keeps the focused import. SelectionChanged follows the selection and the current row to enable
 * the commands that depend on them. The commands collect keys with selectedImports and leave the
 * database work to the royalty functions; those that change what a row shows mostly end with
 * Refresh.
 */
#include "ListeImports.h"

#include "AskDeleteImport.h"
#include "ImportDroits.h"
#include "MatchRights.h"

#include "lists/GlobalResourceStrings.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/ui/ImageList.h"
#include "royalty_import/ImportsList.h"
#include "royalty_import/RoyaltyRun.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/SmallDialogs.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ListeImports {
VESK_RESOURCESTRING(ListeImports, Cap_Amount, "Montant");
VESK_RESOURCESTRING(ListeImports, Cap_Currency, "Devise");
VESK_RESOURCESTRING(ListeImports, Err_OneRoyaltyImport,
                    "Changer la contre valeur : choisissez un seul import de droits");
VESK_RESOURCESTRING(ListeImports, Msg_GroupsCreated, "%d groupes créés");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(ListeImports, Msg_NewPeriod, "Nouvelle période");
VESK_RESOURCESTRING(ListeImports, str_ChangePeriod, "Changer de période");
} // namespace ListeImports

namespace {

// The leading backslash is needed because this is appended directly to RegistryPrefix, both when
// restoring and when saving.
const QString LayoutKey = QStringLiteral("\\ListImports\\gimports");

// ReadOnlyColumn supplies the defaults, and its read-only flag is then replaced according to the
// last argument.
grid::GridColumn column(const QString& field, const QString& caption, int width = 90, bool visible = true,
                        bool editable = false)
{
    grid::GridColumn c = grid::ReadOnlyColumn(field, caption, width);
    c.visible = visible;
    c.readOnly = !editable;
    return c;
}

// A name that FixedStyle does not find gives a default style, so its rows get no special look
// instead of failing.
grid::CellStyle gridStyle(const char* name)
{
    grid::CellStyle g;
    if (const CellStyle* s = FixedStyle(QLatin1String(name))) {
        g.background = s->background;
        g.foreground = s->text;
        g.bold = s->bold;
        g.italic = s->italic;
        g.strikeOut = s->strikeOut;
    }
    return g;
}

// The unimport's questions, asked with message boxes and the dialog.
class WindowQuestions : public royalty::UnimportQuestions {
public:
    // Holds a reference, so the object must not outlive the window; Unimport keeps it on its own
    // stack.
    explicit WindowQuestions(TFImports& w) : m_w(w) {}
    bool confirmFile() override
    {
        // An answer other than Yes counts as a refusal.
        return Ask(royalty::askUnimportFile, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) == Answer::Yes;
    }
    bool confirmUnmatchRights() override
    {
        return Ask(royalty::Ask_ImportWillUnmatchRights, {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
               == Answer::Yes;
    }
    std::optional<royalty::RightsUnimportChoice> askRightsImport(int idimport) override
    {
        // Goes through the window's function object instead of opening the dialog here, so
        // whatever is assigned to it answers.
        return m_w.askRightsUnimport(idimport);
    }

private:
    TFImports& m_w;
};

} // namespace

// The order matters: the dialog functions come first, buildWindow creates the grid and the
// actions, and only then can the saved layout and the first Refresh use them.
TFImports::TFImports(QWidget* parent) : QWidget(parent), qImports(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FImports"));
    setWindowTitle(QStringLiteral("Liste des imports"));
    // Closing frees the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    qImports.setSql(royalty::ImportsListSql());
    // The query joins several sources, so the table and key that take the edited cells are named
    // explicitly.
    qImports.setUpdateTable(QStringLiteral("imports"), {QStringLiteral("idimport")});

    // An empty result means the dialog was cancelled, and the caller then changes nothing. The
    // same holds for the two functions below.
    askRightsDate = [this]() -> std::optional<QDate> {
        TFAskDate d(this);
        d.setWindowTitle(royalty::Ask_ChangeRightsDate);
        d.l1->setText(royalty::Ask_EnterNewRightsDate);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return d.EDate->date();
    };
    askCounterValue = [this](double amount, const QString& currency) -> std::optional<CounterValueAnswer> {
        TFAskCounterValue d(this);
        d.setWindowTitle(royalty::Ask_ChangeAmount);
        d.l1->setText(royalty::Ask_NewCounterValue);
        // The field captions are reached through the form layout that holds each field. A layout
        // that does not hold it gives a null label, which the cast passes on and the test skips.
        for (QFormLayout* form : d.findChildren<QFormLayout*>()) {
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(d.EMontant)))
                l->setText(ListeImports::Cap_Amount);
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(d.EDevise)))
                l->setText(ListeImports::Cap_Currency);
        }
        d.EMontant->setValue(amount);
        d.EDevise->setText(currency);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        // A currency left blank is trimmed to an empty text, which ApplyCounterValue takes as
        // leaving the currency of the lines unchanged.
        return CounterValueAnswer{d.EMontant->value(), d.EDevise->text().trimmed()};
    };
    askRightsUnimport = [this](int idimport) -> std::optional<royalty::RightsUnimportChoice> {
        TFAskDeleteImport d(DM->PgConnection1, idimport, this);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        // The values are given by position: works first, then codes.
        return royalty::RightsUnimportChoice{d.swDeleteWorks->isChecked(), d.swDeleteCodes->isChecked()};
    };

    buildWindow();
    if (auto key = OpenRegistryKey(RegistryPrefix + LayoutKey))
        vImports->restoreLayout(*key);
    // Width stands for both values, since closeEvent writes it together with Height. Before the
    // first save the fixed size is used.
    if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName());
        key && key->contains(QStringLiteral("Width")))
        resize(key->value(QStringLiteral("Width")).toInt(), key->value(QStringLiteral("Height")).toInt());
    else
        resize(1100, 600);
    ShowFailures([this] { Refresh(); });
}

TFImports::~TFImports()
{
    // The query is a member and is destroyed right after this body, while the grid is a child
    // widget that the QWidget base deletes later. Without this the grid would still point to a
    // destroyed query.
    vImports->setDataSet(nullptr);
}

void TFImports::buildWindow()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    ListeImportsActions = new QToolBar(this);
    ListeImportsActions->setObjectName(QStringLiteral("ListeImportsActions"));
    ListeImportsActions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Makes an action that runs a member function inside ShowFailures, so that a Failure thrown by
    // a command is handled there instead of escaping into Qt's event loop. An empty hint falls
    // back to the caption.
    auto action = [this](const char* name, const QString& caption, const QString& hint, void (TFImports::*step)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, [this, step] { ShowFailures([this, step] { (this->*step)(); }); });
        return a;
    };
    using W = TFImports;
    aRefresh = action("aRefresh", QStringLiteral("Actualiser"), QStringLiteral("Actualiser la liste"), &W::Refresh);
    aRefresh->setIcon(ui::ImageList::general().icon(ui::ImageList::Refresh));
    aMatch = action("aMatch", QStringLiteral("Correspondances"),
                    QStringLiteral("Établir les correspondances d'œuvres, de types de droits et de territoires"),
                    &W::OpenMatching);
    aLock = action("aLock", QStringLiteral("Verrouiller"),
                   QStringLiteral("Verrouiller les imports pour qu'ils ne soient plus désimportables"), &W::Lock);
    aUnlock = action("aUnlock", QStringLiteral("Déverrouiller"), {}, &W::Unlock);
    aUnimport = action("aUnimport", QStringLiteral("Désimporter"), {}, &W::Unimport);
    aCleanup = action("aCleanup", QStringLiteral("Nettoyer"),
                      QStringLiteral("Marquer comme \"désimportés\" les imports qui ne sont pas liés à des droits"),
                      &W::CleanUp);
    // A checkable action changes its state before it emits triggered, so Refresh already reads the
    // new value. The same goes for aNoDistraction.
    aDetailedStates =
        action("aDetailedStates", QStringLiteral("États détaillés"), QStringLiteral("États détaillés"), &W::Refresh);
    aDetailedStates->setCheckable(true);
    aNoDistraction =
        action("aNoDistraction", QStringLiteral("No distraction"), QStringLiteral("No distraction"), &W::Refresh);
    aNoDistraction->setCheckable(true);
    // The list starts with active imports only. setChecked does not emit triggered, so no Refresh
    // runs here, before the grid exists.
    aNoDistraction->setChecked(true);
    aColumns = new QAction(QStringLiteral("Colonnes"), this);
    aColumns->setObjectName(QStringLiteral("aColumns"));
    // The grid is created further down; the lambda reads vImports only when the action is
    // triggered.
    connect(aColumns, &QAction::triggered, this, [this] { vImports->showColumnChooser(); });
    aChangeRightsDate =
        action("aChangeRightsDate", QStringLiteral("Changer la date des droits"), {}, &W::ChangeRightsDate);
    aChangeCounterValue =
        action("aChangeCounterValue", QStringLiteral("Changer la contre valeur"), {}, &W::ChangeCounterValue);
    aCreateGroup = action("aCreateGroup", QStringLiteral("Créer un groupe"), {}, &W::CreateGroups);
    aAutoMatch =
        action("aAutoMatch", QStringLiteral("Établir les correspondances automatiques d'œuvres"), {}, &W::AutoMatch);
    for (QAction* a : {aRefresh, aMatch, aLock, aUnlock, aUnimport, aCleanup, aDetailedStates, aNoDistraction})
        ListeImportsActions->addAction(a);
    root->addWidget(ListeImportsActions);

    vImports = new grid::DataGrid(this);
    vImports->setObjectName(QStringLiteral("vImports"));
    // selectedKeys returns the values of this field, which selectedImports converts to import
    // keys.
    vImports->setKeyField(QStringLiteral("idimport"));
    auto money = [](grid::GridColumn c) {
        c.format = grid::DisplayFormat::number(2);
        return c;
    };
    auto moment = [](grid::GridColumn c) {
        c.format = grid::DisplayFormat::dateTime();
        return c;
    };
    // The fourth argument of column is visibility and the fifth makes it editable: only the full
    // file name, the notes and filtername can be edited.
    vImports->setColumns({
        column(QStringLiteral("idimport"), QStringLiteral("IdImport"), 60),
        moment(column(QStringLiteral("dt"), QStringLiteral("Date"), 120)),
        column(QStringLiteral("itype"), QStringLiteral("Type"), 70),
        column(QStringLiteral("isubtype"), QStringLiteral("Sous-type"), 80),
        column(QStringLiteral("nomfic"), QStringLiteral("Nom de fichier"), 150, false),
        column(QStringLiteral("fullfilename"), QStringLiteral("Nom complet"), 220, true, true),
        column(QStringLiteral("libelle"), QStringLiteral("Libellé"), 120),
        column(QStringLiteral("lien"), QStringLiteral("Tiers"), 120),
        money(column(QStringLiteral("montant"), QStringLiteral("Montant"), 90)),
        money(column(QStringLiteral("montantdevise"), QStringLiteral("Montant en devise"), 90)),
        column(QStringLiteral("notes"), QStringLiteral("Notes"), 140, true, true),
        column(QStringLiteral("idthirdparty"), QStringLiteral("idThirdParty"), 60, false),
        column(QStringLiteral("periode"), QStringLiteral("Période"), 60, false),
        moment(column(QStringLiteral("lockeddate"), QStringLiteral("lockeddate"), 110)),
        column(QStringLiteral("matchesok"), QStringLiteral("matchesok"), 50, false),
        moment(column(QStringLiteral("unimportdate"), QStringLiteral("Unimport date"), 110)),
        column(QStringLiteral("importstate"), QStringLiteral("Etat"), 90),
        column(QStringLiteral("rightsdate"), QStringLiteral("Date des droits"), 90),
        column(QStringLiteral("filtername"), QStringLiteral("filtername"), 160, true, true),
    });
    vImports->setFilterRowVisible(true);
    vImports->setFilterButtonsOnFocusedColumn(true);
    vImports->setFooterVisible(true);
    vImports->setFooterSummary(QStringLiteral("idimport"), grid::SummaryKind::Count);
    vImports->setFooterSummary(QStringLiteral("montant"), grid::SummaryKind::Sum);
    vImports->setFooterSummary(QStringLiteral("montantdevise"), grid::SummaryKind::Sum);
    vImports->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QString rowstyle = QStringLiteral("rowstyle");
    // The numbers come from the same enum that RowStyleExpression writes into the query, so the
    // two stay in step. Normal has no rule and keeps the grid's own look.
    vImports->setStyleRules({
        {rowstyle, int(royalty::ImportRowStyle::Deleted), gridStyle("cxsDeleted"), {}},
        {rowstyle, int(royalty::ImportRowStyle::Disabled), gridStyle("cxsDisabled"), {}},
        {rowstyle, int(royalty::ImportRowStyle::Orange), gridStyle("cxs_orange"), {}},
        {rowstyle, int(royalty::ImportRowStyle::BoldRed), gridStyle("cxs_BoldRed"), {}},
    });
    root->addWidget(vImports, 1);
    connect(vImports, &grid::DataGrid::cellDoubleClicked, this,
            [this](int, int) { ShowFailures([this] { OpenMatching(); }); });
    connect(vImports, &grid::DataGrid::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });

    pmImports = new QMenu(this);
    pmImports->setObjectName(QStringLiteral("pmImports"));
    for (QAction* a : {aUnimport, aColumns, aChangeRightsDate, aChangeCounterValue, aCreateGroup, aAutoMatch})
        pmImports->addAction(a);
    vImports->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, as in any Qt scroll area, so it is the
    // viewport that maps it to the screen.
    connect(vImports->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmImports->popup(vImports->view()->viewport()->mapToGlobal(at)); });
}

void TFImports::Refresh()
{
    WaitCursor wait;
    // Read before the query closes, because focusedImport returns -1 on a closed query.
    const int focused = focusedImport();
    qImports.close();
    // The parameter asks for inactive imports as well, hence the negation. Both it and the macro
    // must be set before the query opens.
    qImports.setParam(u"viewinactive", !aNoDistraction->isChecked());
    qImports.setMacro(u"prestates", royalty::PreStatesSql(aDetailedStates->isChecked()));
    // The grid lets go of the query while it is reopened and takes it back once the rows are
    // there.
    vImports->setDataSet(nullptr);
    qImports.open();
    vImports->setDataSet(&qImports);
    // Sorted by date on the first load only, so a later Refresh does not impose this order again.
    if (!m_sorted) {
        m_sorted = true;
        vImports->sortBy(QStringLiteral("dt"), Qt::DescendingOrder);
    }
    if (focused > 0)
        qImports.locate({QStringLiteral("idimport")}, {focused});
    vImports->syncCurrentRow();
    // A lambda cannot be connected uniquely (Qt refuses it): the member is.
    if (auto* sel = vImports->view()->selectionModel())
        connect(sel, &QItemSelectionModel::selectionChanged, this, &TFImports::SelectionChanged, Qt::UniqueConnection);
    // Refresh runs many times on the same query; the unique connection keeps one slot call for
    // each change of row.
    connect(&qImports, &db::DataSet::currentRowChanged, this, &TFImports::SelectionChanged, Qt::UniqueConnection);
    SelectionChanged();
}

QList<int> TFImports::selectedImports() const
{
    QList<int> ids;
    for (const QVariant& k : vImports->selectedKeys())
        if (!k.isNull())
            ids << k.toInt();
    return ids;
}

// Returns -1 when the query is closed or has no current row, so callers test for a key above 0.
int TFImports::focusedImport() const
{
    if (!qImports.isActive() || qImports.recNo() < 0)
        return -1;
    return qImports.value(u"idimport").toInt();
}

QString TFImports::focusedText(const char* field) const
{
    return qImports.isActive() && qImports.recNo() >= 0 ? qImports.text(QLatin1String(field)) : QString();
}

// Type, subtype and active state are those of the focused row, while the count is that of the
// whole selection.
void TFImports::SelectionChanged()
{
    royalty::ImportsSelection s;
    s.selected = int(selectedImports().size());
    if (s.selected > 0 && focusedImport() > 0) {
        s.itype = focusedText("itype");
        s.isubtype = focusedText("isubtype");
        s.active = qImports.isNull(u"lockeddate") && qImports.isNull(u"unimportdate");
    } else {
        // Without a focused row the type is unknown; a count of 0 makes all three rules refuse.
        s.selected = 0;
    }
    // The command may not be registered, in which case the action stays disabled even for a
    // suitable import.
    aMatch->setEnabled(royalty::CanMatch(s) && CommandRegistered(MatchRightsCommand));
    aChangeRightsDate->setEnabled(royalty::CanChangeRightsDate(s));
    aUnimport->setEnabled(royalty::CanUnimport(s));
}

void TFImports::OpenMatching()
{
    const int id = focusedImport();
    if (id > 0 && CommandRegistered(MatchRightsCommand))
        RunCommand(MatchRightsCommand, nullptr, {id});
}

void TFImports::Lock()
{
    WaitCursor wait;
    // With aNoDistraction checked, the locked imports drop out of the list at the next line, since
    // the query then keeps only rows without a lock or unimport date.
    royalty::LockImports(DM->PgConnection1, selectedImports());
    Refresh();
}

void TFImports::Unlock()
{
    WaitCursor wait;
    royalty::UnlockImports(DM->PgConnection1, selectedImports());
    Refresh();
}

void TFImports::CleanUp()
{
    // Works on the whole table and ignores the selection. If it throws, the notice of completion
    // is not shown.
    royalty::CleanUpImports(DM->PgConnection1);
    Prompter::current().notify(royalty::Msg_Cleanup, royalty::Msg_CleanupComplete);
}

void TFImports::Unimport()
{
    // The keys are copied once before the loop, and the list is reloaded only after the last
    // import, so the selection cannot shift in between.
    const QList<int> ids = selectedImports();
    if (ids.isEmpty())
        return;
    WaitCursor wait;
    WindowQuestions questions(*this);
    // each import in its own transaction; a failure of one is shown and
    // the next one is handled
    for (int id : ids)
        ShowFailures([&] { royalty::UnimportImport(DM->PgConnection1, id, questions); });
    Refresh();
}

void TFImports::ChangeRightsDate()
{
    if (!royalty::IsRoyaltyType(focusedText("itype")))
        return;
    // Asked once for the whole selection: the same date goes to each selected import.
    const std::optional<QDate> date = askRightsDate();
    if (!date)
        return;
    WaitCursor wait;
    royalty::ChangeRightsDate(DM->PgConnection1, selectedImports(), *date);
    Refresh();
}

void TFImports::ChangeCounterValue()
{
    const QList<int> ids = selectedImports();
    // This action is not disabled by SelectionChanged, so a wrong selection is answered here with
    // a message.
    if (ids.size() != 1 || !royalty::IsRoyaltyType(focusedText("itype")))
        throw Failure(ListeImports::Err_OneRoyaltyImport);
    const int id = ids.first();
    const royalty::CounterValueInfo info = royalty::ReadCounterValue(DM->PgConnection1, id);
    // Checked before the dialog opens, so the user is not asked for an amount that
    // ApplyCounterValue would refuse.
    if (info.inCurrency == 0) {
        ShowMessage(royalty::Err_NullAmountInCurrency, MessageKind::Error);
        return;
    }
    // The dialog starts from the present sum and from the currency if the lines share one; with
    // several it starts empty, and leaving it so keeps them.
    const std::optional<CounterValueAnswer> answer = askCounterValue(info.amount, info.singleCurrency());
    if (!answer)
        return;
    try {
        royalty::ApplyCounterValue(DM->PgConnection1, id, info, answer->amount, answer->currency);
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("Exception: %1").arg(FailureText(e)), MessageKind::Error);
        return;
    }
    Refresh();
}

void TFImports::CreateGroups()
{
    const QList<int> ids = selectedImports();
    if (ids.isEmpty())
        return;
    QList<int> groups;
    try {
        // The wait cursor lives only in this block, so it is gone before a message box or a
        // group's window opens.
        WaitCursor wait;
        groups = royalty::CreateImportGroups(DM->PgConnection1, ids);
    } catch (const std::exception& e) {
        Message m = FailureMessage(e);
        // Only the text is wrapped in the general error wording; the other fields of the message
        // stay as FailureMessage set them.
        m.text = GlobalResourceStrings::err_Error.format({m.text});
        ShowMessage(m);
        return;
    }
    if (groups.size() > 1)
        ShowMessage(ListeImports::Msg_GroupsCreated.format({QString::number(groups.size())}));
    // Several groups may have been made, but only the last one is opened; the count above tells of
    // the others.
    if (!groups.isEmpty())
        OpenRecordByKey(QStringLiteral("idgroupe"), groups.last());
}

void TFImports::AutoMatch()
{
    const QList<int> ids = selectedImports();
    if (ids.isEmpty())
        return;
    WaitCursor wait;
    royalty::AutoMatchWorks(DM->PgConnection1, ids);
    Refresh();
}

void TFImports::closeEvent(QCloseEvent* event)
{
    // Nothing is saved without a registry prefix. The keys are the ones the constructor reads, so
    // both places must change together.
    if (!RegistryPrefix.isEmpty()) {
        if (auto key = OpenRegistryKey(RegistryPrefix + LayoutKey))
            vImports->saveLayout(*key);
        if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName())) {
            key->setValue(QStringLiteral("Width"), width());
            key->setValue(QStringLiteral("Height"), height());
        }
    }
    QWidget::closeEvent(event);
}

void RegisterRoyaltyImport()
{
    // The factories create windows without a parent; TFImports frees itself on closing through its
    // delete-on-close attribute.
    RegisterFormClass(QStringLiteral("TFImports"), [] { return new TFImports; });
    RegisterFormClass(QStringLiteral("TFImportDroits"), [] { return new TFImportDroits; });
    RegisterMatching();
}

} // namespace vesk
