/*
 * Edits one quote or invoice, with its lines, payments and free properties. The document is the
 * row of qBMdocs: controls write to it directly or through writeField, and readDocument shows it
 * again. m_loading is raised while code fills controls or fields, so that their signals are not
 * taken for the user's input. Saved lines flow back through linesSaved into the gross amount, then
 * into VAT and total. Properties live in a table in memory and reach the database as one JSON
 * value when Save posts the document. A new document has to be saved before it can take lines,
 * because they need its key.
 */
#include "FicheBMdoc.h"

#include "GenDocs.h"

#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataSetModel.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

// These texts are read through text() at the moment of use, which lets ApplyStateRules fetch them
// again after a change of language.
VESK_RESOURCESTRING(FicheBMdoc, StrNewDevis, "Nouveau devis");
VESK_RESOURCESTRING(FicheBMdoc, StrNewFacture, "Nouvelle facture");
VESK_RESOURCESTRING(FicheBMdoc, Col_Name, "Nom");
VESK_RESOURCESTRING(FicheBMdoc, StrFicheDevis, "Fiche devis");
VESK_RESOURCESTRING(FicheBMdoc, StrFicheFacture, "Fiche facture");
VESK_RESOURCESTRING(FicheBMdoc, Err_MustDragWorksHere, "Vous devez faire glisser une/des œuvre(s) ici");
VESK_RESOURCESTRING(FicheBMdoc, ask_BMDocsNotSaved, "La fiche n'est pas enregistrée. \r\nEnregistrer la fiche ?");
VESK_RESOURCESTRING(FicheBMdoc, ask_BMDocItemsNotSaved, "La ligne n'est pas enregistrée. \r\nEnregistrer la ligne ?");
VESK_RESOURCESTRING(FicheBMdoc, button_create, "Créer");
VESK_RESOURCESTRING(FicheBMdoc, button_SaveWithoutClosing, "Enregistrer sans fermer");

namespace {

// A label the window's language follows under its name.
QLabel* namedLabel(const char* name, const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Text for an amount box: two decimals with the language's decimal sign, so 1234.5 shows as
// 1234,50 in French. The group separator is left out to keep the text simple to edit and to read
// back with numberOf. An empty value gives an empty box, not 0,00.
QString numberText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v.toDouble(), 'f', 2);
}

// The way back from numberText. An empty box gives an empty value, which differs from 0 in the
// database.
QVariant numberOf(const QLineEdit* e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    double d = QLocale().toDouble(t, &ok);
    // Second try for a decimal sign foreign to the language: in French, 12.5 fails the first
    // reading and is accepted here as 12.5. Text that neither reading accepts comes back empty.
    if (!ok)
        d = QString(t).replace(u',', u'.').toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

grid::GridColumn col(const char* field, const char* caption, int width)
{
    grid::GridColumn c;
    c.field = QString::fromUtf8(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    return c;
}

// Tells a missing field (no value at all) from a field that is present but empty, so a caller can
// test both without an error.
std::optional<QVariant> fieldValue(const db::DataSet& ds, int row, const QString& field)
{
    const int f = ds.fieldIndex(field);
    if (f < 0)
        return std::nullopt;
    return ds.valueAt(row, f);
}
// The value of a property: free text, or one of the items of the
// property's list when it has one.
class PropertyValueDelegate final : public QStyledItemDelegate {
public:
    // Wraps the grid's own delegate and passes on to it whatever is not the choice from a list.
    // Neither the delegate nor the two data sets are owned here, so they must outlive this object.
    PropertyValueDelegate(QAbstractItemDelegate* inner, db::DataSet& props, db::DataSet& items, QObject* parent)
        : QStyledItemDelegate(parent), m_inner(inner), m_props(props), m_items(items)
    {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        m_inner->paint(p, o, i);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return m_inner->sizeHint(o, i);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // The list's name comes from the current row of the properties, not from the index, so the
        // edited cell has to be on the current row. A table without rows is read only while a new
        // row is being typed.
        const QString list = m_props.isEmpty() && !m_props.isEditing() ? QString() : m_props.text("listname");
        if (list.isEmpty())
            return m_inner->createEditor(parent, o, i);
        auto* combo = new QComboBox(parent);
        // Editable, so the list proposes values without limiting the user to them.
        combo->setEditable(true);
        const int name = m_items.fieldNo("listname"), value = m_items.fieldNo("value");
        // qListItems holds the items of the various lists together, ordered by list and value; the
        // loop keeps those of the property's list.
        for (int r = 0; r < m_items.rowCount(); ++r)
            if (m_items.valueAt(r, name).toString() == list)
                combo->addItem(m_items.valueAt(r, value).toString());
        return combo;
    }
    void setEditorData(QWidget* e, const QModelIndex& i) const override
    {
        // The editor's class tells which path createEditor took. The stored text is set directly,
        // so a value that is not in the list still shows.
        if (auto* combo = qobject_cast<QComboBox*>(e))
            combo->setEditText(i.data(Qt::EditRole).toString());
        else
            m_inner->setEditorData(e, i);
    }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(e))
            m->setData(i, combo->currentText(), Qt::EditRole);
        else
            m_inner->setModelData(e, m, i);
    }
    void updateEditorGeometry(QWidget* e, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        m_inner->updateEditorGeometry(e, o, i);
    }

private:
    // Not owned: it is the delegate the view had before this one was installed on the column.
    QAbstractItemDelegate* m_inner;
    db::DataSet& m_props;
    db::DataSet& m_items;
};

} // namespace

// Fills in what a line lacks just before it is written. `before` holds the row's earlier values on
// an update and is null on an insert, where the prices count as changed.
void TBMDocItemsQuery::complete(std::vector<QVariant>& values, const std::vector<QVariant>* before) const
{
    // Returns a reference into `values`, so an assignment through it changes the row that is about
    // to be written.
    auto at = [&](const char* name) -> QVariant& { return values.at(size_t(fieldNo(name))); };
    // The key comes from the parameter the lines were opened with, which is why Save() sets that
    // parameter again after inserting a document.
    if (at("idbmdoc").isNull() || !at("idbmdoc").isValid())
        at("idbmdoc") = param("idbmdoc"); // a line of the sheet's document
    const QVariant unitprice = at("unitprice"), units = at("units");
    // the price follows the unit price and the units when they are set or
    // changed (a price spread over the lines stays)
    const bool changed = !before || before->at(size_t(fieldNo("unitprice"))) != unitprice
                         || before->at(size_t(fieldNo("units"))) != units;
    // Example: 12.5 * 4 gives 50. If a line at 10 * 3 has received 25 from a prorata, a later
    // change to its title alone leaves the price at 25, while changing the units to 4 sets it to
    // 40. With either factor empty the price is left as entered.
    if (changed && !unitprice.isNull() && unitprice.isValid() && !units.isNull() && units.isValid())
        at("price") = unitprice.toDouble() * units.toDouble();
    // Takes the code from the works list for a line that has a work but no code; a code already
    // present is kept. Without a works list, or when the work is not in it, the code stays empty.
    if (works && (at("idcodeoeuvre").isNull() || !at("idcodeoeuvre").isValid()) && !at("idoeu").isNull()) {
        const int row = grid::lookupRowOf(works, QStringLiteral("idoeu"), at("idoeu"));
        if (row >= 0) {
            const QVariant code = works->valueAt(row, works->fieldNo("idcodeoeuvre"));
            if (!code.isNull())
                at("idcodeoeuvre") = code;
        }
    }
}

// The line is completed before the base class writes it, so the calculated values are stored with
// the rest. lineSaved follows the write and is not sent when the write raises an error.
void TBMDocItemsQuery::applyInsert(std::vector<QVariant>& values)
{
    complete(values, nullptr);
    db::Query::applyInsert(values);
    Q_EMIT lineSaved();
}

// Same order as applyInsert, but complete() receives the earlier values, which is how it tells a
// changed unit price from a price spread by a prorata.
void TBMDocItemsQuery::applyUpdate(int row, const std::vector<QVariant>& before, std::vector<QVariant>& after)
{
    complete(after, &before);
    db::Query::applyUpdate(row, before, after);
    Q_EMIT lineSaved();
}

// Opens the data, builds the controls, connects them, then shows the document. An empty Adoctype
// is looked up from the document, so for a new one the caller has to give it and then call
// Insert(). The lists of clients and companies also admit the ones this document already uses,
// even if they may no longer be invoiced or invoice; otherwise an old document would show an empty
// choice.
TFFicheBMdoc::TFFicheBMdoc(const QString& Adoctype, int idbmdoc, QWidget* parent)
    : QWidget(parent), qBMdocs(DM->PgConnection1, QStringLiteral("SELECT * FROM bmdocs WHERE idbmdoc=:idbmdoc")),
      qBMDocItems(DM->PgConnection1,
                  QStringLiteral("SELECT * FROM BMdocItem WHERE idbmdoc=:idbmdoc ORDER BY idbmdocitem")),
      qbmdocpayments(
          DM->PgConnection1,
          QStringLiteral("SELECT * FROM bmdocspayments WHERE idbmdoc=:idbmdoc ORDER BY datepaid, idbmdocspayment")),
      qOeu(DM->PgConnection1,
           QStringLiteral(
               "SELECT DISTINCT o.idoeu, COALESCE(co.titre, o.titrelong)::varchar(100) AS titrelong, an.names, "
               "co.albumref, co.idcodeoeuvre, upper(COALESCE(co.titre, o.titrelong)) AS sortkey "
               "FROM oeu o LEFT JOIN codesoeuvres co ON co.idoeu = o.idoeu AND co.codetype = 'ISRC' "
               "LEFT JOIN authorsnames an ON an.idoeu = o.idoeu ORDER BY sortkey, o.idoeu")),
      qbmActivities(
          DM->PgConnection1,
          QStringLiteral("SELECT idbmactivity, description, doctitle FROM bmactivities ORDER BY description")),
      qListItems(DM->PgConnection1, QStringLiteral("SELECT * FROM listitems ORDER BY listname,value")),
      qClients(DM->PgConnection1, QStringLiteral("SELECT idad, nom, bm_isinvoiceable, bm_vatrate FROM ad "
                                                 "WHERE bm_isinvoiceable OR idad = :idad ORDER BY nom")),
      qSocietes(
          DM->PgConnection1,
          QStringLiteral("SELECT idsociete, nom FROM societes WHERE caninvoice OR idsociete = :idsociete ORDER BY nom"))
{
    DocType = Adoctype;
    if (DocType.isEmpty()) {
        db::Query q(DM->PgConnection1, QStringLiteral("SELECT doctype FROM bmdocs WHERE idbmdoc=:id"));
        q.setParam("id", idbmdoc);
        q.open();
        // Without a type the window could not choose between quote and invoice, so an unknown
        // document stops the construction here.
        if (q.isEmpty())
            throw Failure(QStringLiteral("Unknown DocType bmdoc=%1").arg(idbmdoc));
        DocType = q.text("doctype");
    }
    setObjectName(QStringLiteral("FicheBMdoc"));
    // The window deletes itself once closed: create it with new, and do not use a pointer to it
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);

    qBMdocs.setUpdateTable(QStringLiteral("bmdocs"), {QStringLiteral("idbmdoc")});
    qBMdocs.setParam("idbmdoc", idbmdoc);
    qBMdocs.open();
    qBMDocItems.setUpdateTable(QStringLiteral("bmdocitem"), {QStringLiteral("idbmdocitem")});
    qBMDocItems.setParam("idbmdoc", idbmdoc);
    // complete() needs this list to fill idcodeoeuvre; without it lines would be saved without
    // their work's code.
    qBMDocItems.works = &qOeu;
    qBMDocItems.open();
    qbmdocpayments.setUpdateTable(QStringLiteral("bmdocspayments"), {QStringLiteral("idbmdocspayment")});
    qbmdocpayments.setParam("idbmdoc", idbmdoc);
    qbmdocpayments.open();
    qOeu.open();
    qbmActivities.open();
    qListItems.open();
    // Needs qBMdocs open, as the document's client is a parameter of the list. For a new document
    // the value is empty, and idad = NULL matches nothing, so the list holds the invoiceable
    // clients alone. The companies below follow the same rule.
    qClients.setParam("idad", qBMdocs.isEmpty() ? QVariant() : qBMdocs.value("idad"));
    qClients.open();
    qSocietes.setParam("idsociete", qBMdocs.isEmpty() ? QVariant() : qBMdocs.value("idsociete"));
    qSocietes.open();
    // The order of these four fields is relied on elsewhere: Save, loadProperties, activityChosen
    // and DuplicateProperty address them by position, 0 to 3. A new field belongs at the end, with
    // those four places changed too.
    vtProps.addField(QStringLiteral("sortorder"), db::FieldType::Integer);
    vtProps.addField(QStringLiteral("description"), db::FieldType::String, 100);
    vtProps.addField(QStringLiteral("value"), db::FieldType::String, 200);
    vtProps.addField(QStringLiteral("listname"), db::FieldType::String, 40);
    vtProps.open();

    // ---- the document
    auto* layout = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    Enumber = new QLineEdit;
    Enumber->setReadOnly(true);
    Eordernumber = new grid::DbEdit;
    Eordernumber->setMaxLength(30);
    cbSociete = new grid::LookupCombo;
    cbSociete->setSource(&qSocietes, QStringLiteral("idsociete"), {QStringLiteral("nom")});
    cbSociete->bindField(&qBMdocs, QStringLiteral("idsociete"));
    cbClient = new grid::LookupCombo;
    cbClient->setSource(&qClients, QStringLiteral("idad"), {QStringLiteral("nom")});
    cbClient->bindField(&qBMdocs, QStringLiteral("idad"));
    cbClient->setEditable(true); // incremental search on any part of the name
    // Typed text serves the search and is not added to the list as a new client.
    cbClient->setInsertPolicy(QComboBox::NoInsert);
    loldclientname = new QLabel;
    loldclientname->setObjectName(QStringLiteral("loldclientname"));
    cbActivity = new grid::LookupCombo;
    cbActivity->setSource(&qbmActivities, QStringLiteral("idbmactivity"), {QStringLiteral("description")});
    cbActivity->bindField(&qBMdocs, QStringLiteral("idbmactivity"));
    Etitle = new grid::DbEdit;
    Etitle->setMaxLength(200);
    Edatedoc = new grid::DbDateEdit;
    Edatedue = new grid::DbDateEdit;
    Edatepaid = new grid::DbDateEdit;
    head->addRow(namedLabel("lNumber", QStringLiteral("Numéro")), Enumber);
    head->addRow(namedLabel("lOrderNumber", QStringLiteral("Bon de commande n°")), Eordernumber);
    head->addRow(namedLabel("lSociete", QStringLiteral("Société")), cbSociete);
    auto* client = new QHBoxLayout;
    client->addWidget(cbClient, 1);
    client->addWidget(loldclientname);
    head->addRow(namedLabel("lClient", QStringLiteral("Client")), client);
    head->addRow(namedLabel("lActivity", QStringLiteral("Activité")), cbActivity);
    head->addRow(namedLabel("lTitle", QStringLiteral("Titre")), Etitle);
    auto* dates = new QHBoxLayout;
    dates->addWidget(Edatedoc);
    dates->addWidget(namedLabel("lDateDue", QStringLiteral("Date d'échéance")));
    dates->addWidget(Edatedue);
    dates->addWidget(namedLabel("lDatePaid", QStringLiteral("Date de règlement")));
    dates->addWidget(Edatepaid);
    head->addRow(namedLabel("lDateDoc", QStringLiteral("Date du document")), dates);
    ckHideworks = new QCheckBox(QStringLiteral("Masquer les œuvres"));
    ckHideworks->setObjectName(QStringLiteral("ckHideworks"));
    ckHideworks->setToolTip(QStringLiteral("Masquer les œuvres sur la facture"));
    ckGeneraterights = new QCheckBox(QStringLiteral("Générer des droits"));
    ckGeneraterights->setObjectName(QStringLiteral("ckGeneraterights"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(ckHideworks);
    checks->addWidget(ckGeneraterights);
    checks->addWidget(namedLabel("lGenerateRightsFor", QStringLiteral("(pour les auteurs/clients)")));
    checks->addStretch();
    head->addRow(checks);
    layout->addLayout(head);

    auto* amounts = new QGroupBox(QStringLiteral("Montants"));
    amounts->setObjectName(QStringLiteral("gbAmounts"));
    auto* al = new QHBoxLayout(amounts);
    // Takes the member pointer by reference, so a call creates the box, stores it in the member
    // and places it beside its label.
    auto amount = [&](const char* name, const QString& caption, QLineEdit*& e) {
        e = new QLineEdit;
        e->setAlignment(Qt::AlignRight);
        al->addWidget(namedLabel(name, caption));
        al->addWidget(e);
    };
    amount("lAmountGross", QStringLiteral("Montant HT"), Eamountgross);
    amount("lVatRate", QStringLiteral("TVA"), Evatrate);
    amount("lAmountVat", QStringLiteral("Montant TVA"), Eamountvat);
    amount("lAmountIt", QStringLiteral("Total TTC"), Eamountit);
    amount("lAmountPaid", QStringLiteral("Acompte"), Eamountpaid);
    layout->addWidget(amounts);

    // ---- properties and lines
    gProps = new grid::DataGrid;
    gProps->setObjectName(QStringLiteral("gProps"));
    gProps->setDataSet(&vtProps);
    gProps->setColumns(
        {col("description", "Description", 200), col("value", "Valeur", 250), col("sortorder", "Tri", 50)});
    // Comes after setColumns because it asks for the position of the value column. The view's
    // present delegate is handed over as the one to wrap.
    if (auto* view = gProps->findChild<QAbstractItemView*>())
        view->setItemDelegateForColumn(gProps->columnOfField(QStringLiteral("value")),
                                       new PropertyValueDelegate(view->itemDelegate(), vtProps, qListItems, view));
    gLines = new grid::DataGrid;
    gLines->setObjectName(QStringLiteral("gLines"));
    gLines->setDataSet(&qBMDocItems);
    gLines->setKeyField(QStringLiteral("idbmdocitem"));
    std::vector<grid::GridColumn> lines{col("idbmdocitem", "idBmdocitem", 70),
                                        col("idoeu", "Titre", 220),
                                        col("oldsongref", "oldsongref", 100),
                                        col("duration", "Duration", 70),
                                        col("unitprice", "Unit price", 80),
                                        col("units", "Units", 60),
                                        col("price", "Price", 80),
                                        col("idcodeoeuvre", "idcodeoeuvre", 70)};
    // The indexes below follow the order of the list above: 0 is the key, 1 the work, 4 the unit
    // price and 6 the price. Moving a column means changing them as well.
    lines[0].readOnly = true;
    // The cell stores idoeu but shows the work's title, names and album reference from the works
    // list.
    lines[1].lookup = {&qOeu,
                       QStringLiteral("idoeu"),
                       {QStringLiteral("titrelong"), QStringLiteral("names"), QStringLiteral("albumref")}};
    lines[4].format = lines[6].format = grid::DisplayFormat::number(2);
    gLines->setColumns(lines);
    gLines->setFooterVisible(true);
    gLines->setFooterSummary(QStringLiteral("price"), grid::SummaryKind::Sum);
    // Drag events reach the viewport of a scrolling view and not the grid around it, so both the
    // permission to drop and the filter are set there. eventFilter() does the rest.
    if (auto* view = gLines->findChild<QAbstractItemView*>()) {
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }

    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("tabGeneral"));
    auto* gl = new QVBoxLayout(general);
    auto* propsBox = new QGroupBox(QStringLiteral("Propriétés"));
    propsBox->setObjectName(QStringLiteral("gbProperties"));
    auto* pl = new QVBoxLayout(propsBox);
    pl->addWidget(gProps);
    // No plain insert button here: the + button below calls AddProperty, which also gives the new
    // row its sort order.
    QWidget* propsNav = lineNavigator(vtProps, gProps, false);
    auto* addProp = new QToolButton;
    addProp->setObjectName(QStringLiteral("bAddProperty"));
    addProp->setText(QStringLiteral("+"));
    addProp->setToolTip(QStringLiteral("Ajouter une propriété"));
    connect(addProp, &QToolButton::clicked, this, &TFFicheBMdoc::AddProperty);
    bDuplicateProperty = new QToolButton;
    bDuplicateProperty->setObjectName(QStringLiteral("bDuplicateProperty"));
    bDuplicateProperty->setText(QStringLiteral("Dupliquer la propriété sélectionnée"));
    connect(bDuplicateProperty, &QToolButton::clicked, this, &TFFicheBMdoc::DuplicateProperty);
    propsNav->layout()->addWidget(addProp);
    propsNav->layout()->addWidget(bDuplicateProperty);
    pl->addWidget(propsNav);
    gl->addWidget(propsBox, 1);
    auto* linesBox = new QGroupBox(QStringLiteral("Titres"));
    linesBox->setObjectName(QStringLiteral("gbLines"));
    auto* ll = new QVBoxLayout(linesBox);
    ll->addWidget(gLines);
    QWidget* linesNav = lineNavigator(qBMDocItems, gLines, true);
    bProrataTemporis = new QToolButton;
    bProrataTemporis->setObjectName(QStringLiteral("bProrataTemporis"));
    bProrataTemporis->setText(QStringLiteral("Prorata temporis"));
    bProrataTemporis->setToolTip(
        QStringLiteral("Recalculer le prix de chaque ligne en fonction du total et des durées (prorata temporis)"));
    bProrataTitulis = new QToolButton;
    bProrataTitulis->setObjectName(QStringLiteral("bProrataTitulis"));
    bProrataTitulis->setText(QStringLiteral("Prorata titulis"));
    bProrataTitulis->setToolTip(QStringLiteral(
        "Recalculer le prix de chaque ligne en fonction du total et du nombre de titres (prorata titulis)"));
    linesNav->layout()->addWidget(bProrataTemporis);
    linesNav->layout()->addWidget(bProrataTitulis);
    connect(bProrataTemporis, &QToolButton::clicked, this, &TFFicheBMdoc::ProrataTemporis);
    connect(bProrataTitulis, &QToolButton::clicked, this, &TFFicheBMdoc::ProrataTitulis);
    ll->addWidget(linesNav);
    gl->addWidget(linesBox, 2);

    tabPayments = new QWidget;
    tabPayments->setObjectName(QStringLiteral("tabPayments"));
    auto* payl = new QVBoxLayout(tabPayments);
    gPayments = new grid::DataGrid;
    gPayments->setObjectName(QStringLiteral("gPayments"));
    gPayments->setDataSet(&qbmdocpayments);
    std::vector<grid::GridColumn> pays{col("datepaid", "Date", 90), col("description", "Libellé", 200),
                                       col("amount", "Montant", 90), col("created", "created", 130),
                                       col("creator", "creator", 90)};
    // Again by position: 2 is the amount, 3 and 4 are created and creator, which the user may read
    // but not change.
    pays[2].format = grid::DisplayFormat::number(2);
    pays[3].readOnly = pays[4].readOnly = true;
    gPayments->setColumns(pays);
    payl->addWidget(gPayments);
    payl->addWidget(lineNavigator(qbmdocpayments, gPayments, false));

    tabs = new QTabWidget;
    tabs->setTabPosition(QTabWidget::South);
    // ApplyStateRules hides the payments by their index, 1, so the order of the two tabs matters.
    tabs->addTab(general, QStringLiteral("Généralités"));
    tabs->addTab(tabPayments, QStringLiteral("Règlements"));
    layout->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Has no text yet because its caption depends on the document's state; ApplyStateRules sets
    // it.
    BCreate = new QPushButton;
    BCreate->setObjectName(QStringLiteral("BCreate"));
    BCancel = new QPushButton(QStringLiteral("Annuler"));
    BCancel->setObjectName(QStringLiteral("BCancel"));
    BOk = new QPushButton(QStringLiteral("Ok"));
    BOk->setObjectName(QStringLiteral("BOk"));
    buttons->addWidget(BCreate);
    buttons->addWidget(BCancel);
    buttons->addWidget(BOk);
    layout->addLayout(buttons);

    // ---- behaviour
    for (auto [e, field] : {std::pair{Eordernumber, "ordernumber"}, std::pair{Etitle, "title"}}) {
        e->bindField(&qBMdocs, QLatin1String(field));
        connect(e, &grid::DbEdit::editFailed, this, &kit::showEditError);
    }
    // Connects a plain box to a numeric field. The value is written when the user leaves the box
    // or presses Enter, not at each key, so a half-typed number does not reach the document.
    auto bindNumber = [this](QLineEdit* e, const QString& field) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, field] {
            if (m_loading || !qBMdocs.isActive() || (qBMdocs.isEmpty() && !qBMdocs.isEditing()))
                return;
            const QVariant v = numberOf(e);
            // Leaving a box with the same value must not put the document into edit, which would
            // bring up the buttons and a question on closing.
            if (qBMdocs.value(field) == v)
                return;
            writeField(field, v);
            // Of the five boxes, the gross amount alone recalculates others. A VAT amount or a
            // total typed by hand therefore stays until the gross amount next changes.
            if (field == u"amountgross")
                amountGrossChanged();
        });
    };
    bindNumber(Eamountgross, QStringLiteral("amountgross"));
    bindNumber(Evatrate, QStringLiteral("vatrate"));
    bindNumber(Eamountvat, QStringLiteral("amountvat"));
    bindNumber(Eamountit, QStringLiteral("amountit"));
    bindNumber(Eamountpaid, QStringLiteral("amountpaid"));
    for (auto [e, field] :
         {std::pair{Edatedoc, "datedoc"}, std::pair{Edatedue, "datedue"}, std::pair{Edatepaid, "datepaid"}}) {
        e->bindField(&qBMdocs, QLatin1String(field));
        connect(e, &grid::DbDateEdit::editFailed, this, &kit::showEditError);
    }
    // readDocument also toggles these boxes; writeField then does nothing, because m_loading is
    // raised.
    connect(ckHideworks, &QCheckBox::toggled, this, [this](bool on) { writeField(QStringLiteral("hideworks"), on); });
    connect(ckGeneraterights, &QCheckBox::toggled, this,
            [this](bool on) { writeField(QStringLiteral("generaterights"), on); });
    for (grid::LookupCombo* c : {cbSociete, cbClient, cbActivity})
        kit::reporting(c);
    // a bound list that puts the document into edit shows the document's
    // value again afterwards
    for (grid::LookupCombo* c : {cbSociete, cbClient, cbActivity})
        connect(c, &grid::LookupCombo::keyValueChanged, this, [this, c] {
            // readDocument sets the lists itself, and without this test it would call itself again
            // through their signal.
            if (m_loading)
                return;
            // Runs before the display below, so that the VAT rate of the new client is shown at
            // once.
            if (c == cbClient)
                clientChanged();
            readDocument();
        });
    // activated() is sent for a choice made by the user, not for a value set by code. Showing an
    // existing document therefore does not replace its properties with those of its activity.
    connect(cbActivity, QOverload<int>::of(&QComboBox::activated), this, [this] { activityChosen(); });
    // Makes the buttons and the title follow the document whichever way it enters or leaves
    // editing.
    connect(&qBMdocs, &db::DataSet::stateChanged, this, [this] { ApplyStateRules(); });
    // the title and the buttons set by state, and the lists' column, follow the language
    auto captionLists = [this] {
        for (grid::LookupCombo* c : {cbSociete, cbClient})
            if (auto* m = qobject_cast<grid::DataSetModel*>(c->model()))
                m->setColumnCaption(QStringLiteral("nom"), Col_Name);
    };
    captionLists();
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this, captionLists] {
        captionLists();
        ApplyStateRules();
    });
    connect(&qBMDocItems, &TBMDocItemsQuery::lineSaved, this, [this] { linesSaved(); });
    // The properties have no table of their own, so a change to them has to mark the document
    // itself as being edited.
    connect(&vtProps, &db::DataSet::rowInserted, this, [this] { propertiesChanged(); });
    connect(&vtProps, &db::DataSet::rowUpdated, this, [this] { propertiesChanged(); });
    connect(&vtProps, &db::DataSet::rowRemoved, this, [this] { propertiesChanged(); });
    connect(BCreate, &QPushButton::clicked, this, &TFFicheBMdoc::BCreateClick);
    connect(BOk, &QPushButton::clicked, this, &TFFicheBMdoc::BOkClick);
    connect(BCancel, &QPushButton::clicked, this, &TFFicheBMdoc::BCancelClick);

    QSettings s;
    // On first use there is no stored value; restoreGeometry then refuses the empty data and the
    // default size stays.
    restoreGeometry(s.value(QStringLiteral("FicheBMdoc/geometry")).toByteArray());
    loadProperties();
    readDocument();
    ApplyStateRules();
}

TFFicheBMdoc::~TFFicheBMdoc() = default;

// Makes the row of small buttons under a grid. They act on the data set passed by reference, which
// has to live as long as the buttons can be clicked. Each action runs inside ShowFailures, so a
// refused write is reported to the user instead of escaping from the click.
QWidget* TFFicheBMdoc::lineNavigator(db::DataSet& ds, grid::DataGrid* grid, bool withInsert)
{
    auto* nav = new QWidget;
    auto* l = new QHBoxLayout(nav);
    l->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* name, const QString& text, const QString& hint, std::function<void()> f) {
        auto* b = new QToolButton;
        // named after its grid, so that its hint follows the language
        b->setObjectName(grid->objectName() + u'_' + QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, [f = std::move(f)] { ShowFailures(f); });
        l->addWidget(b);
    };
    if (withInsert)
        button("navInsert", QStringLiteral("+"), QStringLiteral("Insérer"), [&ds] { ds.append(); });
    button("navDelete", QStringLiteral("−"), QStringLiteral("Supprimer"), [&ds] {
        if (!ds.isEmpty())
            ds.deleteRecord();
    });
    // The grid goes first, to hand over the cell still being typed. The state is tested afterwards
    // because the row may already have been posted by then.
    button("navPost", QStringLiteral("✓"), QStringLiteral("Enregistrer"), [&ds, grid] {
        grid->post();
        if (ds.isEditing())
            ds.post();
    });
    button("navCancel", QStringLiteral("✗"), QStringLiteral("Annuler"), [&ds] {
        if (ds.isEditing())
            ds.cancel();
    });
    // Refreshing makes sense for rows read from the database, so a data set that is not a Query,
    // such as the properties in memory, gets no such button.
    if (auto* q = qobject_cast<db::Query*>(&ds))
        button("navRefresh", QStringLiteral("↻"), QStringLiteral("Actualiser"), [q] { q->refresh(); });
    l->addStretch();
    return nav;
}

// Writes a control's value into the document and puts it into edit first if needed. Does nothing
// while the window is filling its own controls, or when there is no document to write to.
void TFFicheBMdoc::writeField(const QString& field, const QVariant& value)
{
    if (m_loading || !qBMdocs.isActive())
        return;
    if (!qBMdocs.isEditing()) {
        if (qBMdocs.isEmpty())
            return;
        qBMdocs.edit();
    }
    qBMdocs.setValue(field, value);
}

// Copies the document into the controls that need it. The text and date boxes bound with bindField
// are not handled here. It ends by lowering m_loading whatever its value on entry, so code that
// still needs the flag raised must not call it halfway.
void TFFicheBMdoc::readDocument()
{
    m_loading = true;
    // Editing is tested as well as emptiness, so that a new document, not yet saved, is read too.
    // With no document at all the controls are emptied.
    const bool has = qBMdocs.isEditing() || !qBMdocs.isEmpty();
    auto v = [&](const char* f) { return has ? qBMdocs.value(f) : QVariant(); };
    Enumber->setText(v("number").toString());
    loldclientname->setText(v("oldclientname").toString());
    ckHideworks->setChecked(v("hideworks").toBool());
    ckGeneraterights->setChecked(v("generaterights").toBool());
    Eamountgross->setText(numberText(v("amountgross")));
    Evatrate->setText(numberText(v("vatrate")));
    Eamountvat->setText(numberText(v("amountvat")));
    Eamountit->setText(numberText(v("amountit")));
    Eamountpaid->setText(numberText(v("amountpaid")));
    cbSociete->setKeyValue(v("idsociete"));
    cbClient->setKeyValue(v("idad"));
    cbActivity->setKeyValue(v("idbmactivity"));
    m_loading = false;
}

// Derives title, buttons and tabs from the document's state and type. It sets everything afresh at
// each call, so it can run after a change of state or of language in whatever order they come.
void TFFicheBMdoc::ApplyStateRules()
{
    const bool editing = qBMdocs.isEditing();
    const bool inserting = qBMdocs.state() == db::DataSet::State::Insert;
    // The three buttons exist for unsaved changes: they appear when editing starts and go once it
    // is saved or cancelled.
    BOk->setVisible(editing);
    BCancel->setVisible(editing);
    BCreate->setVisible(editing);
    const bool quote = DocType == u"D";
    if (inserting) {
        BCreate->setText(button_create.text());
        setWindowTitle(quote ? StrNewDevis.text() : StrNewFacture.text());
        // A line needs the document's key, which is known once the document has been posted; until
        // then the grid stays closed.
        gLines->setEnabled(false);
    } else {
        BCreate->setText(button_SaveWithoutClosing.text());
        setWindowTitle(quote ? StrFicheDevis.text() : StrFicheFacture.text());
        gLines->setEnabled(true);
    }
    // Brings the first tab forward before the second may be hidden. Quotes have no payments, and
    // with a single tab left the bar is hidden too.
    tabs->setCurrentIndex(0);
    tabs->setTabVisible(1, !quote);
    tabs->tabBar()->setVisible(!quote);
}

// Starts a new document in a window already constructed with its type. Nothing is written to the
// database until Save().
void TFFicheBMdoc::Insert()
{
    qBMdocs.insert();
    // The defaults are not the user's input: raised here, the flag keeps the handlers of the bound
    // controls from reacting to them one by one.
    m_loading = true;
    qBMdocs.setValue("doctype", DocType);
    qBMdocs.setValue("datedoc", QDate::currentDate());
    qBMdocs.setValue("hideworks", false);
    qBMdocs.setValue("generaterights", true);
    // The currency comes from the configuration, if that is open, has a row and names one;
    // otherwise the field is left unset.
    if (DM->fCfg.isActive() && !DM->fCfg.isEmpty() && !DM->fCfg.text("monnaie").isEmpty())
        qBMdocs.setValue("currency", DM->fCfg.text("monnaie"));
    m_loading = false;
    vtProps.clear();
    readDocument();
    ApplyStateRules();
}

// True means that nothing is left to save, including when nothing was being edited. False means
// that the posting failed and was reported; the document then stays as it is for the user to
// correct.
bool TFFicheBMdoc::Save()
{
    if (!qBMdocs.isEditing())
        return true;
    QList<BMdocProperty> props;
    for (int r = 0; r < vtProps.rowCount(); ++r)
        props << BMdocProperty{vtProps.valueAt(r, 0).toInt(), vtProps.valueAt(r, 1).toString(),
                               vtProps.valueAt(r, 2).toString(), vtProps.valueAt(r, 3).toString()};
    // Noted before the posting, because afterwards the state no longer tells a new document from
    // an existing one.
    const bool inserting = qBMdocs.state() == db::DataSet::State::Insert;
    const bool saved = ShowFailures([&] {
        if (vtProps.isEditing())
            vtProps.post();
        m_loading = true;
        qBMdocs.setValue("attributes", PropertiesToJson(props));
        m_loading = false;
        qBMdocs.post();
    });
    // A failure between the two assignments above skips the second one; without this line the
    // window would go on ignoring the user's input.
    m_loading = false;
    if (!saved)
        return false;
    if (inserting) {
        // A new document has its key from here on. Lines and payments are opened on it, and
        // complete() will give that key to new lines through the same parameter.
        const QVariant id = qBMdocs.value("idbmdoc");
        qBMDocItems.setParam("idbmdoc", id);
        qBMDocItems.open();
        qbmdocpayments.setParam("idbmdoc", id);
        qbmdocpayments.open();
    }
    readDocument();
    ApplyStateRules();
    return true;
}

void TFFicheBMdoc::BCreateClick()
{
    Save();
}

// Closes after a successful save alone, so a refused document remains on screen with its values.
void TFFicheBMdoc::BOkClick()
{
    if (Save())
        close();
}

void TFFicheBMdoc::BCancelClick()
{
    // Cancelling before closing means that closeEvent finds no document in edit and does not ask
    // about it. A line still being edited is asked about all the same.
    if (qBMdocs.isEditing())
        qBMdocs.cancel();
    close();
}

// Sets VAT and total from the gross amount and the rate, an empty one counting as 0. The document
// must already be in edit: both callers see to that.
void TFFicheBMdoc::amountGrossChanged()
{
    if (!qBMdocs.isEditing())
        return;
    const VatAmounts a = VatAndTotal(qBMdocs.value("amountgross").toDouble(), qBMdocs.value("vatrate").toDouble());
    m_loading = true;
    qBMdocs.setValue("amountvat", a.vat);
    qBMdocs.setValue("amountit", a.total);
    m_loading = false;
    readDocument();
}

// Proposes the new client's VAT rate. The configuration's rate steps in when the client is not
// found or has no rate; a client's rate of 0 is a real value and is kept.
void TFFicheBMdoc::clientChanged()
{
    if (m_loading || !qBMdocs.isEditing())
        return;
    QVariant rate;
    const int row = grid::lookupRowOf(&qClients, QStringLiteral("idad"), qBMdocs.value("idad"));
    if (row >= 0)
        rate = qClients.valueAt(row, qClients.fieldNo("bm_vatrate"));
    if (rate.isNull() || !rate.isValid()) {
        if (DM->fCfg.isActive() && !DM->fCfg.isEmpty())
            rate = DM->fCfg.value("vedoz_tauxtva");
    }
    m_loading = true;
    qBMdocs.setValue("vatrate", rate);
    m_loading = false;
    readDocument();
}

// Applies the template of the chosen activity. The properties already present are replaced by
// those of the activity, with their values empty; the title is more cautious and is filled only if
// its box is blank.
void TFFicheBMdoc::activityChosen()
{
    // The choice is read from the document, where the bound list puts it, and not from the list's
    // own index.
    const QVariant id =
        qBMdocs.isActive() && (qBMdocs.isEditing() || !qBMdocs.isEmpty()) ? qBMdocs.value("idbmactivity") : QVariant();
    if (id.isNull() || !id.isValid())
        return;
    const int row = grid::lookupRowOf(&qbmActivities, QStringLiteral("idbmactivity"), id);
    if (row >= 0 && Etitle->text().trimmed().isEmpty()) {
        const QVariant title = qbmActivities.valueAt(row, qbmActivities.fieldNo("doctitle"));
        if (!title.isNull())
            writeField(QStringLiteral("title"), title);
    }
    // Properties without a sort order come last, and equal orders are settled by description, so
    // the same activity gives the same sequence.
    db::Query q(DM->PgConnection1, QStringLiteral("SELECT * FROM bmactproperties WHERE idbmactivity=:id "
                                                  "ORDER BY sortorder NULLS LAST, description"));
    q.setParam("id", id);
    q.open();
    vtProps.clear();
    for (q.first(); !q.eof(); q.next())
        vtProps.appendRow({q.value("sortorder"), q.value("description"), QString(), q.value("listname")});
    // Called openly to put the document into edit, so that the new set of properties can be saved
    // or cancelled with it.
    propertiesChanged();
    readDocument();
}

// The reverse of what Save does: reads the JSON of the attributes field into rows. Clearing comes
// first, so a window without a document ends up with no properties.
void TFFicheBMdoc::loadProperties()
{
    vtProps.clear();
    if (qBMdocs.isEmpty())
        return;
    for (const BMdocProperty& p : PropertiesFromJson(qBMdocs.text("attributes")))
        vtProps.appendRow({p.sortorder, p.description, p.value, p.listname});
}

// Puts the document into edit, which makes the save buttons appear through ApplyStateRules. A new
// document is already being edited and needs nothing more.
void TFFicheBMdoc::propertiesChanged()
{
    if (m_loading || qBMdocs.isEditing() || qBMdocs.isEmpty())
        return;
    qBMdocs.edit();
}

void TFFicheBMdoc::AddProperty()
{
    // Counted before the new row is added: with rows 0, 1 and 2 present, the new one gets 3 and
    // sorts last. The row is left open for the user to type its description.
    const int n = vtProps.rowCount();
    vtProps.append();
    vtProps.setValue("sortorder", n);
}

void TFFicheBMdoc::DuplicateProperty()
{
    if (vtProps.isEmpty() || vtProps.recNo() < 0)
        return;
    // Copied before append(), which makes the new row the current one. The sort order is copied
    // too, so the duplicate sorts beside its model.
    const QVariantList row{vtProps.value(0), vtProps.value(1), vtProps.value(2), vtProps.value(3)};
    vtProps.append();
    for (int i = 0; i < 4; ++i)
        vtProps.setValue(i, row.at(i));
    vtProps.post();
}

// Brings the gross amount in line with the lines' prices. The call is queued on this window, and
// Qt drops it if the window is destroyed before its turn.
void TFFicheBMdoc::linesSaved()
{
    // the saved line is in the rows once the posting ends
    QMetaObject::invokeMethod(
        this,
        [this] {
            QVariantList prices;
            for (int r = 0; r < qBMDocItems.rowCount(); ++r)
                prices << qBMDocItems.valueAt(r, qBMDocItems.fieldNo("price"));
            const double sum = SumOfPrices(prices);
            // A sum of 0 leaves a gross amount typed by hand alone, for instance while the lines
            // have no prices yet.
            if (sum == 0 || (qBMdocs.isEmpty() && !qBMdocs.isEditing()))
                return;
            if (!qBMdocs.isEditing())
                qBMdocs.edit();
            m_loading = true;
            qBMdocs.setValue("amountgross", sum);
            m_loading = false;
            // Called directly because setting the field from code does not pass through the
            // amount's box, whose handler would otherwise recalculate VAT and total.
            amountGrossChanged();
        },
        Qt::QueuedConnection);
}

// Spreads the gross amount over the lines according to their durations. The total is read once at
// the start; the sums queued by linesSaved run after the loop, so they cannot alter it halfway.
void TFFicheBMdoc::ProrataTemporis()
{
    const double total = qBMdocs.value("amountgross").toDouble();
    QList<std::optional<int>> durations;
    const int f = qBMDocItems.fieldNo("duration");
    for (int r = 0; r < qBMDocItems.rowCount(); ++r) {
        const QVariant d = qBMDocItems.valueAt(r, f);
        // An empty duration is passed on as missing, not as 0, so the calculation can tell the two
        // apart.
        durations << (d.isNull() ? std::nullopt : std::optional<int>(d.toInt()));
    }
    // The qualification is needed: inside the class, the method of the same name hides the free
    // function.
    const QList<std::optional<double>> prices = vesk::ProrataTemporis(total, durations);
    // Results and rows share the same index. A line without a result is skipped and keeps its
    // price. For the others the price alone is set, so complete() sees unit price and units
    // unchanged and does not overwrite it.
    for (int r = 0; r < prices.size(); ++r)
        if (prices.at(r)) {
            qBMDocItems.moveTo(r);
            qBMDocItems.edit();
            qBMDocItems.setValue("price", *prices.at(r));
            qBMDocItems.post();
        }
}

// Spreads the gross amount by the number of lines, whatever their durations. Unlike the other
// prorata it gives each line a price.
void TFFicheBMdoc::ProrataTitulis()
{
    const double total = qBMdocs.value("amountgross").toDouble();
    const QList<double> prices = vesk::ProrataTitulis(total, qBMDocItems.rowCount());
    for (int r = 0; r < prices.size(); ++r) {
        qBMDocItems.moveTo(r);
        qBMDocItems.edit();
        // Emptied so that no unit price contradicts the new price. complete() does notice the
        // change, but with an empty unit price it has nothing to multiply and leaves the price set
        // below.
        qBMDocItems.setValue("unitprice", QVariant());
        qBMDocItems.setValue("price", prices.at(r));
        qBMDocItems.post();
    }
}

// Adds a line per work to the saved document and returns the number of insertions run. A work
// skipped because of a conflict is counted as well, so the result can exceed the number of new
// lines. Without a saved document it does nothing and returns 0.
int TFFicheBMdoc::DropWorks(const QList<int>& idoeus)
{
    if (qBMdocs.isEmpty() || qBMdocs.value("idbmdoc").isNull())
        return 0;
    int ran = 0;
    for (int id : idoeus) {
        // Writes straight to the table, past TBMDocItemsQuery: complete() does not fill these
        // lines and lineSaved is not sent for them.
        db::Query q(
            DM->PgConnection1,
            QStringLiteral("INSERT INTO bmdocitem (idbmdoc, idoeu) VALUES (:idbmdoc, :idoeu) ON CONFLICT DO NOTHING"));
        q.setParam("idbmdoc", qBMdocs.value("idbmdoc"));
        q.setParam("idoeu", id);
        q.exec();
        ++ran;
    }
    // The grid does not know of rows inserted by another query, so the lines are read again, once
    // for the whole drop.
    if (ran)
        qBMDocItems.refresh();
    return ran;
}

// Receives the events of the lines grid's viewport and handles works dragged from another window.
// Returning true stops an event here; returning false lets the view deal with it.
bool TFFicheBMdoc::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::DragEnter && e->type() != QEvent::DragMove && e->type() != QEvent::Drop)
        return QWidget::eventFilter(watched, e);
    // Valid for the three types let through above, as Qt derives the drag enter and drag move
    // events from the drop event.
    auto* drop = static_cast<QDropEvent*>(e);
    // a grid of another window that has the works' key
    grid::DataGrid* source = nullptr;
    // The source may be a widget inside the grid, so the search climbs through its parents. For a
    // drag from another application Qt gives no source, and the result stays null.
    for (QObject* o = drop->source(); o; o = o->parent())
        if ((source = qobject_cast<grid::DataGrid*>(o)))
            break;
    const bool fromOtherWindow = source && source->window() != window();
    const bool hasWorks = source && source->dataSet() && source->dataSet()->fieldIndex("idoeu") >= 0;
    if (e->type() != QEvent::Drop) {
        // Accepted even when the grid has no works: if the drag were refused here, the drop would
        // not arrive and the user would not see the message explaining what may be dropped.
        if (fromOtherWindow && !qBMdocs.isEmpty()) {
            drop->acceptProposedAction();
            return true;
        }
        return false;
    }
    if (!hasWorks) {
        ShowMessage(Err_MustDragWorksHere.text(), MessageKind::Warning);
        return true;
    }
    QList<int> rows = source->selectedSourceRows();
    // With no rows selected, the current row of the source grid stands in for the selection.
    if (rows.isEmpty() && source->currentSourceRow() >= 0)
        rows << source->currentSourceRow();
    QList<int> ids;
    // Rows without a work are passed over, so they neither stop the drop nor create lines without
    // a title.
    for (int r : rows)
        if (const auto v = fieldValue(*source->dataSet(), r, QStringLiteral("idoeu")); v && !v->isNull())
            ids << v->toInt();
    ShowFailures([&] { DropWorks(ids); });
    drop->acceptProposedAction();
    return true;
}

// Asks first about the document, then about a line still being edited. Cancel at either question
// keeps the window open, even if the document has been saved in the meantime.
void TFFicheBMdoc::closeEvent(QCloseEvent* e)
{
    const QList<Answer> buttons{Answer::Yes, Answer::No, Answer::Cancel};
    if (qBMdocs.isEditing()) {
        const Answer a = Ask(ask_BMDocsNotSaved.text(), buttons, MessageKind::Warning);
        // Yes followed by a failed save counts as Cancel: closing would lose the values the user
        // wanted to keep.
        if (a == Answer::Cancel || (a == Answer::Yes && !Save())) {
            e->ignore();
            return;
        }
        if (a == Answer::No)
            qBMdocs.cancel();
    }
    if (qBMDocItems.isEditing()) {
        const Answer a = Ask(ask_BMDocItemsNotSaved.text(), buttons, MessageKind::Warning);
        if (a == Answer::Cancel) {
            e->ignore();
            return;
        }
        // Posting the line may be refused by the database; the failure is reported and the window
        // stays open with the line still there.
        if (!ShowFailures([&] {
                if (a == Answer::Yes)
                    qBMDocItems.post();
                else
                    qBMDocItems.cancel();
            })) {
            e->ignore();
            return;
        }
    }
    // Reached when the closing really goes ahead, so the position stored is the last one the user
    // saw; the constructor reads it back under the same key.
    QSettings().setValue(QStringLiteral("FicheBMdoc/geometry"), saveGeometry());
    e->accept();
}

} // namespace vesk
