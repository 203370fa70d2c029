/*
 * Shows the list of quotes (kind "D") or invoices ("F") and carries out the actions on its focused
 * document. The constructor sets up only the frame, the buttons and the saved settings; the first
 * showEvent calls BuildList, which turns the active list template into the query, and refresh, a
 * template choice and a registered payment call it again. Buttons arrive through navButton,
 * templates and document generation through the context menu that eventFilter opens. DocType
 * decides captions, buttons and stored settings, and RegisterBMdocsLists makes each kind available
 * under its own class name.
 */
#include "ListeBMDocs.h"

#include "ListTemplatesEditor.h"
#include "ListeBMDocs_Rules.h"
#include "dbBmDocs.h"

#include "platform/core/Failure.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/DocumentServices.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

namespace vesk {

VESK_RESOURCESTRING(ListeBMDocs, StrListeDesDevis, "Liste des devis");
VESK_RESOURCESTRING(ListeBMDocs, StrListeDesFactures, "Liste des factures");
VESK_RESOURCESTRING(ListeBMDocs, hint_clonedevis, "Dupliquer le devis sélectionné");
VESK_RESOURCESTRING(ListeBMDocs, hint_clonefacture, "Dupliquer la facture sélectionnée");
VESK_RESOURCESTRING(ListeBMDocs, Hint_ConvertToInvoice, "Établir une facture à partir du devis sélectionné");
VESK_RESOURCESTRING(ListeBMDocs, hint_printdocument, "Imprimer le document");
VESK_RESOURCESTRING(ListeBMDocs, Hint_RegisterPayment, "Enregistrer le règlement de cette facture");
VESK_RESOURCESTRING(ListeBMDocs, Menu_GenerateDocument, "Générer le document...");
VESK_RESOURCESTRING(ListeBMDocs, Menu_ListTemplates, "Modèles de listes");
VESK_RESOURCESTRING(ListeBMDocs, Menu_EditListTemplates, "Edit list templates");
VESK_RESOURCESTRING(ListeBMDocs, title_cloneBMDoc, "Duplication");
VESK_RESOURCESTRING(ListeBMDocs, Msg_BmDocDuplicated, "Le document a été dupliqué, actualisez la liste pour le voir");
VESK_RESOURCESTRING(ListeBMDocs, title_invoicecreated, "Conversion en facture");
VESK_RESOURCESTRING(ListeBMDocs, Msg_InvoiceCreated, "Facture créée");
VESK_RESOURCESTRING(ListeBMDocs, Err_UnknownDoctype, "Unknown doctype");
VESK_RESOURCESTRING(ListeBMDocs, Err_TemplateNotFound, "Template %s not found");
VESK_RESOURCESTRING(ListeBMDocs, Err_MissingAmountDue, "Missing AmountDue column");

namespace {
// Button indexes as navButton receives them. Added buttons are counted from NavCustom: the number
// AddNavButton returned is added to it.
constexpr int NavInsert = 6, NavEdit = 9, NavRefresh = 12, NavCustom = 16;

} // namespace

// The object name comes first because it is the key of the saved template: FBMdocsD and FBMdocsF
// keep separate choices. A kind other than "D" gets the invoice texts here; an unknown one is
// refused only later, by virtualTable.
TFBMdocs::TFBMdocs(const QString& Adoctype, QWidget* parent) : QWidget(parent), DocType(Adoctype)
{
    setObjectName(QStringLiteral("FBMdocs") + DocType);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DocType == u"D" ? StrListeDesDevis.text() : StrListeDesFactures.text());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame = new TfrmSmartList(DM->PgConnection1, this);
    frame->SetPagedReading(true);
    layout->addWidget(frame);
    StyleSmartList(*frame);
    Template = ReadUserConfigString(objectName() + QStringLiteral("\\ActiveTemplate"));
    if (Template.isEmpty())
        Template = QStringLiteral("default");
    NavBtn_Duplicate = frame->AddNavButton(DocType == u"D" ? hint_clonedevis.text() : hint_clonefacture.text(), 46);
    // Only quotes can be converted, so for invoices NavBtn_ConvertToInvoice keeps its initial
    // value, which navButton tests.
    if (DocType == u"D") {
        NavBtn_ConvertToInvoice = frame->AddNavButton(Hint_ConvertToInvoice.text(), 111);
        NavBtn_Print = frame->AddNavButton(hint_printdocument.text(), 29);
    }
    frame->grid()->installEventFilter(this);
    // Qt delivers mouse and context menu events of an item view to its viewport, so a filter on
    // the grid alone would miss right clicks on the cells.
    for (QAbstractItemView* v : frame->grid()->findChildren<QAbstractItemView*>())
        v->viewport()->installEventFilter(this);
    // The key has to be the one closeEvent writes. With nothing stored yet, restoreGeometry gets
    // an empty array and leaves the window as it is.
    QSettings s;
    restoreGeometry(s.value((DocType == u"D" ? QStringLiteral("QuoteList") : QStringLiteral("InvoiceList"))
                            + QStringLiteral("/geometry"))
                        .toByteArray());
}

TFBMdocs::~TFBMdocs() = default;

// The name that separates the templates of quotes and invoices, which share the main table bmdocs.
// It throws for any other kind, so its callers run inside ShowFailures.
QString TFBMdocs::virtualTable() const
{
    if (DocType == u"D")
        return QStringLiteral("devis");
    if (DocType == u"F")
        return QStringLiteral("factures");
    throw Failure(Err_UnknownDoctype.text());
}

// Finds a template by name among those of this kind, so a quote and an invoice template may both
// be called "default". Gives -1 when there is none.
int TFBMdocs::templateId(const QString& name) const
{
    db::Query q(DM->PgConnection1,
                QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE name=:templatename AND "
                               "maintable=:maintable AND virtualtablename=:virtualtable "));
    q.setParam("templatename", name);
    q.setParam("maintable", QStringLiteral("bmdocs"));
    q.setParam("virtualtable", virtualTable());
    q.open();
    return q.isEmpty() ? -1 : q.value("idlisttemplate").toInt();
}

// Keeps the focused document's key, has the frame build a new query, then looks for that document
// again.
void TFBMdocs::BuildList()
{
    ShowFailures([this] {
        QVariant focused;
        if (frame->qList().isActive() && !frame->qList().isEmpty())
            focused = frame->qList().value("idbmdoc");
        // A saved name may belong to a template deleted since; the list then uses "default", while
        // Template keeps the saved name. If "default" is absent too, id stays -1 and the frame has
        // only the fallback set below to go by.
        int id = templateId(Template);
        if (id < 0)
            id = templateId(QStringLiteral("default"));
        frame->SetFallbackTemplate(QStringLiteral("bmdocs"), virtualTable());
        const QString kind = DocType;
        TRowButtons rowButtons;
        TRowButtonsCallback rowCallback;
        // Invoices get a payment button on each row; quotes pass an empty set of buttons and an
        // empty callback.
        if (DocType == u"F") {
            rowButtons << TButtonDescription::Create(18, Hint_RegisterPayment.text());
            rowCallback = [this](QObject*, int) { RegisterPayment(); };
        }
        // The condition on doctype uses the alias bm given to the main table here, so the two go
        // together. The kind is also part of the settings key, which keeps the two lists' settings
        // apart.
        frame->SetupList(
            id, CreateSLTable_BMDocs(), QStringLiteral("bm"),
            RegistryPrefix + QStringLiteral("\\ListBMdocs-") + DocType, &TSmartListHelper_BMDocs::AddFieldCallback,
            [kind](TfrmSmartList& s) {
                s.AddWhere(QStringLiteral("bm.doctype=:doctype"));
                s.AddParam(QStringLiteral("doctype"), kind);
            },
            [this](TfrmSmartList&, int index, bool& done) { navButton(index, done); },
            &TSmartListHelper_BMDocs::SetupColumnCallback, rowCallback, QStringLiteral("dbBMDocs"), rowButtons, false);
        if (focused.isValid())
            frame->qList().locate({QStringLiteral("idbmdoc")}, {focused});
        // Reached only if nothing above threw; after a failure the next showEvent tries again.
        m_built = true;
    });
}

// done is set before the work starts, so it is true even when the action fails or no document is
// focused.
void TFBMdocs::navButton(int index, bool& done)
{
    if (index == NavInsert) {
        done = true;
        ShowFailures([this] {
            if (QWidget* sheet = CreateForm(QStringLiteral("TFFicheBMdoc:") + DocType))
                FormHost::current().addForm(sheet);
        });
    } else if (index == NavEdit) {
        done = true;
        if (frame->qList().isActive() && !frame->qList().isEmpty())
            OpenRecordByKey(QStringLiteral("idbmdoc"), frame->GetSelectedPrimaryKey());
    } else if (index == NavRefresh) {
        done = true;
        BuildList();
    } else if (index == NavCustom + NavBtn_Duplicate)
        Duplicate();
    else if (NavBtn_ConvertToInvoice >= 0 && index == NavCustom + NavBtn_ConvertToInvoice)
        ConvertToInvoice();
}

// Shared path of duplication and conversion: copy receives the focused document's key and returns
// the key of the new one, 0 meaning that nothing was created. The wait cursor lives only inside
// the lambda, so it is gone before the message appears. A failure or a 0 ends here without message
// or sheet.
void TFBMdocs::copyFocused(int (*copy)(db::Connection&, int), const QString& title, const QString& text)
{
    if (!frame->qList().isActive() || frame->qList().isEmpty())
        return;
    int id = 0;
    if (!ShowFailures([&] {
            WaitCursor wait;
            id = copy(DM->PgConnection1, frame->GetSelectedPrimaryKey());
        }))
        return;
    if (id == 0)
        return;
    Prompter::current().notify(title, text);
    // the copy opens in its sheet; the list is not built again
    OpenRecordByKey(QStringLiteral("idbmdoc"), id);
}

void TFBMdocs::Duplicate()
{
    copyFocused(&DuplicateBMdoc, title_cloneBMDoc.text(), Msg_BmDocDuplicated.text());
}

void TFBMdocs::ConvertToInvoice()
{
    copyFocused(&ConvertQuoteToInvoice, title_invoicecreated.text(), Msg_InvoiceCreated.text());
}

// Offers today's dates and the amount due, then records what the user accepted. Values pass to and
// from the dialog as Qt properties, so the names have to match on both sides. The unique_ptr frees
// the form on each way out, including cancel and exceptions.
void TFBMdocs::RegisterPayment()
{
    ShowFailures([this] {
        db::Query& list = frame->qList();
        if (!list.isActive() || list.isEmpty())
            return;
        std::unique_ptr<QWidget> form(CreateForm(QStringLiteral("TFAskReglement")));
        auto* dialog = qobject_cast<QDialog*>(form.get());
        if (!dialog)
            return;
        dialog->setProperty("datePaid", QDate::currentDate());
        dialog->setProperty("dateInPeriod", QDate::currentDate());
        // The columns depend on the list template, so amountdue may be absent; this stops before
        // the dialog opens.
        if (list.fieldIndex("amountdue") < 0)
            throw Failure(Err_MissingAmountDue.text());
        dialog->setProperty("amount", list.value("amountdue").toDouble());
        if (dialog->exec() != QDialog::Accepted)
            return;
        BMdocPayment p;
        p.datePaid = dialog->property("datePaid").toDate();
        p.dateInPeriod = dialog->property("dateInPeriod").toDate();
        p.label = dialog->property("label").toString();
        p.amount = dialog->property("amount").toDouble();
        RegisterBMdocPayment(DM->PgConnection1, frame->GetSelectedPrimaryKey(), p);
        // Reads the list again so that it shows the amounts after the payment.
        BuildList();
    });
}

void TFBMdocs::GenerateDocument(int iddocumenttemplate)
{
    ShowFailures([&] {
        if (!frame->qList().isActive() || frame->qList().isEmpty())
            return;
        const int id = frame->GetSelectedPrimaryKey();
        const DocumentTemplate t = DocumentTemplateById(DM->PgConnection1, iddocumenttemplate);
        DocumentRequest r;
        r.fileFormat = t.fileFormat;
        // Besides returning the target path, this call fills in the request's caption through the
        // pointer.
        const QString file = BMdocDocumentFile(DM->PgConnection1, id, DocType, t, DocumentsFolder(), &r.caption);
        r.jobs << DocumentJob{t.path, file, DocType == u"D" ? QStringLiteral("devis") : QStringLiteral("facture"), id};
        GenerateDocuments(r);
    });
}

// The choice is only kept in memory here; closeEvent stores it.
void TFBMdocs::SelectTemplate(const QString& name)
{
    Template = name;
    BuildList();
}

// Unlike BuildList this does not fall back to "default": the user would otherwise edit a different
// template from the one chosen.
void TFBMdocs::EditListTemplates()
{
    ShowFailures([this] {
        const int id = templateId(Template);
        if (id < 0) {
            ShowMessage(Err_TemplateNotFound.text().replace(QStringLiteral("%s"), Template), MessageKind::Error);
            return;
        }
        auto* editor = new TFListTemplatesEditor(this, DM->PgConnection1, QStringLiteral("bmdocs"),
                                                 DocType == u"D" ? QStringLiteral("Devis") : QStringLiteral("Factures"),
                                                 virtualTable(), &CreateSLTable_BMDocs, id, true);
        FormHost::current().addForm(editor);
    });
}

// Built anew for each right click, so templates added meanwhile appear. The two submenus are
// filled in separate ShowFailures blocks: if one query fails, the other submenu is still filled.
QMenu* TFBMdocs::CreateGlobalMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmGlobal"));
    QMenu* docs = menu->addMenu(frame->glyph(68), Menu_GenerateDocument.text());
    ShowFailures([&] {
        (void)virtualTable(); // an unknown kind fails here
        for (const DocumentTemplate& t : DocumentTemplatesOf(DM->PgConnection1, DocType)) {
            QAction* a = docs->addAction(t.name);
            a->setData(t.id);
            a->setStatusTip(t.path);
            // Copied, like the name further down, because the action fires long after the loop
            // variable is gone.
            const int id = t.id;
            connect(a, &QAction::triggered, this, [this, id] { GenerateDocument(id); });
        }
    });
    menu->addSeparator();
    QMenu* lists = menu->addMenu(Menu_ListTemplates.text());
    ShowFailures([&] {
        db::Query q(DM->PgConnection1, QStringLiteral("SELECT idlisttemplate,name FROM listtemplates WHERE "
                                                      "maintable=:maintable AND virtualtablename=:virtualtable "));
        q.setParam("maintable", QStringLiteral("bmdocs"));
        q.setParam("virtualtable", virtualTable());
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString name = q.text("name");
            QAction* a = lists->addAction(name);
            a->setCheckable(true);
            a->setChecked(name == Template);
            connect(a, &QAction::triggered, this, [this, name] { SelectTemplate(name); });
        }
    });
    lists->addSeparator();
    connect(lists->addAction(Menu_EditListTemplates.text()), &QAction::triggered, this, &TFBMdocs::EditListTemplates);
    return menu;
}

// Returning true stops the event, so the grid does not handle the right click as well. Without an
// open, filled list the event goes on as usual. popup() returns at once, so the menu has to live
// on the heap; WA_DeleteOnClose frees it, or each right click would leave one more menu attached
// to the window.
bool TFBMdocs::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ContextMenu && frame->qList().isActive() && !frame->qList().isEmpty()) {
        QMenu* menu = CreateGlobalMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// Waits for the first display to run the query; later displays keep the list as it stands.
void TFBMdocs::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_built)
        BuildList();
}

void TFBMdocs::closeEvent(QCloseEvent* e)
{
    WriteUserConfigString(objectName() + QStringLiteral("\\ActiveTemplate"), Template);
    QSettings().setValue((DocType == u"D" ? QStringLiteral("QuoteList") : QStringLiteral("InvoiceList"))
                             + QStringLiteral("/geometry"),
                         saveGeometry());
    e->accept();
}

// Takes the kind from the window class of each main action: "TFBMdocs:D" is registered whole as
// the class name, and section(':', 1) gives "D" for the constructor. An action without a window
// class counts as an empty name and is skipped.
void RegisterBMdocsLists()
{
    for (const ActionSpec& a : MainActions()) {
        const QString cls = QString::fromLatin1(a.windowClass ? a.windowClass : "");
        if (!cls.startsWith(QStringLiteral("TFBMdocs:")))
            continue;
        const QString kind = cls.section(u':', 1);
        RegisterFormClass(cls, [kind] { return new TFBMdocs(kind); });
    }
}

} // namespace vesk
