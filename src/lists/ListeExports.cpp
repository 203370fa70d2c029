/*
 * Shows the past exports in a smart list whose columns come from a named list template, and makes
 * a group of works from the focused export. The template name is read from the user's
 * configuration on construction, used by the build at the first show, changed from the context
 * menu and written back on closing. Toolbar clicks come back through one callback that rebuilds
 * the list or creates the group. BuildList reads Template each time, so a new name must be set
 * before it is called.
 */
#include "ListeExports.h"

#include "ListTemplateLookup.h"
#include "ListWindowCommon.h"
#include "dbExports.h"

#include "platform/db/Error.h"
#include "platform/i18n/ResourceString.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Read in the constructor and written in closeEvent; both must use the same name or the choice is
// lost.
const QString ActiveTemplateValue = QStringLiteral("FListeExports\\ActiveTemplate");
constexpr int GroupTypeOfExport = 13;
VESK_RESOURCESTRING(ListeExports, Hint_CreateGroupFromExport, "Créer un groupe avec les œuvres de cet export");
} // namespace

TFListeExports::TFListeExports(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FListeExports"));
    setWindowTitle(QStringLiteral("Liste des exports"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    frmSmartList1 = new TfrmSmartList(DM->PgConnection1, this);
    frmSmartList1->setObjectName(QStringLiteral("frmSmartList1"));
    root->addWidget(frmSmartList1);

    Template = ReadUserConfigString(ActiveTemplateValue);
    if (Template.isEmpty())
        Template = QStringLiteral("default");
    // A history: nothing is created, edited or deleted here.
    frmSmartList1->SetCreateButtonAllowed(false);
    frmSmartList1->grid()->setReadOnly(true);
    for (int b : {6, 8, 9})
        frmSmartList1->navButton(b)->setEnabled(false);
    InterceptDataCellRightClick(*frmSmartList1, [this](const QPoint& at) { PrepareContextMenu()->popup(at); });
    StyleSmartList(*frmSmartList1);
    frmSmartList1->SetCBNavButtons([this](TfrmSmartList& s, int b, bool& done) { NavButtonsCallback(s, b, done); });
    // The returned index is kept because NavButtonsCallback needs it to recognise the button.
    NavBtn_CreateGroup = frmSmartList1->AddNavButton(Hint_CreateGroupFromExport, ui::ImageList::Group);

    aEditListTemplates = NamedAction(this, "aEditListTemplates", QStringLiteral("Edit list templates"),
                                     [this] { aEditListTemplatesExecute(); });
    // The menu and its submenu are made once; PrepareContextMenu refills the submenu before each
    // popup.
    pmContextMenu = new QMenu(this);
    mTemplates = pmContextMenu->addMenu(QStringLiteral("List templates"));
}

TFListeExports::~TFListeExports() = default;

void TFListeExports::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_built) {
        // Set before the build, so a failed build is not repeated at every show; the user can
        // still rebuild from the toolbar.
        m_built = true;
        BuildList();
    }
}

void TFListeExports::BuildList()
{
    RunListBuild([this] {
        int id = FindListTemplateId(DM->PgConnection1, QStringLiteral("exports"), Template);
        // A negative id means the template no longer exists. With a stored name "Mine" that was
        // deleted, the default is looked up and Template becomes "default", which is also what
        // closing then stores.
        if (id < 0) {
            id = FindListTemplateId(DM->PgConnection1, QStringLiteral("exports"), QStringLiteral("default"));
            Template = QStringLiteral("default");
        }
        frmSmartList1->SetFallbackTemplate(QStringLiteral("exports"), QStringLiteral("exports"));
        // The frame finds the focused export again.
        frmSmartList1->SetupList(
            id, CreateSLTable_Exports(), QStringLiteral("e"), RegistryPrefix + QStringLiteral("\\ListExports"),
            TSmartListHelper_Exports::AddFieldCallback, {},
            [this](TfrmSmartList& s, int b, bool& done) { NavButtonsCallback(s, b, done); }, {}, {},
            QStringLiteral("dbExports"), {}, false);
    });
}

void TFListeExports::NavButtonsCallback(TfrmSmartList&, int AButtonIndex, bool& ADone)
{
    if (AButtonIndex == 12)
        BuildList();
    else if (AButtonIndex == 16 + NavBtn_CreateGroup)
        CreateGroupFromExport();
    ADone = true;
}

// For export 42 this creates the group "Export 42" with the condition IDEXPORT=42 and opens it. A
// negative key means no export is focused.
void TFListeExports::CreateGroupFromExport()
{
    const int k = FocusedKey(*frmSmartList1);
    if (k < 0)
        return;
    int id = -1;
    try {
        DM->CreerGroupeDynamique(QStringLiteral("Export %1").arg(k), GroupTypeOfExport,
                                 QStringLiteral("IDEXPORT=%1").arg(k), id);
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
        // Returns before the opening below, as id may still be -1.
        return;
    }
    OpenRecordByKey(QStringLiteral("idgroupe"), id);
}

// Refilled at each right click, so the entries follow the current templates and the active name.
// The menu stays owned by the window.
QMenu* TFListeExports::PrepareContextMenu()
{
    RunListBuild([this] {
        FillTemplatesMenu(
            mTemplates, DM->PgConnection1, QStringLiteral("exports"), QString(), Template,
            [this](const QString& name) {
                Template = name;
                BuildList();
            },
            aEditListTemplates);
    });
    return pmContextMenu;
}

void TFListeExports::aEditListTemplatesExecute()
{
    // The table factory is passed uncalled, unlike in BuildList, which passes a table already
    // made. A false result is reported as a missing template.
    if (!OpenListTemplatesEditor(QStringLiteral("exports"), QStringLiteral("Exports"), QStringLiteral("exports"),
                                 CreateSLTable_Exports, Template))
        ShowMessage(QStringLiteral("Template %1 not found").arg(Template));
}

void TFListeExports::closeEvent(QCloseEvent* event)
{
    // The chosen template is stored here and not when it is picked; without a registry prefix
    // nothing is written.
    if (!RegistryPrefix.isEmpty())
        WriteUserConfigString(ActiveTemplateValue, Template);
    QWidget::closeEvent(event);
}

} // namespace vesk
