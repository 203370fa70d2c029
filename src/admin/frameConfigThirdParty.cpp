/*
 * Edits third parties, their catalogue export options and their links to societies. The forms and
 * the main grid share the third parties query, while the link query follows it as a detail. The
 * sub-publisher list is kept by hand: a query supplies the lines, a field binding turns the stored
 * text into ticks, and each tick by the user writes the whole text back. m_showing separates ticks
 * set by code from those of the user. OpenFrame loads the third parties first, since the links,
 * the ticks and the visible rows all depend on the current one.
 */
#include "frameConfigThirdParty.h"

#include "frameConfigThirdPartyRules.h"

#include "platform/core/Failure.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/Prompter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Fields set to false on a new third party. Each check box of the three forms has its field here;
// one added to a form must be added here too, or it starts without a value.
const char* const Boolean[] = {"canreceivecatalogues",
                               "catexpignoreterritories",
                               "catexpcollectacmechshares",
                               "viewsubpublishers",
                               "catexpcwr",
                               "catexprex1",
                               "catexpcs",
                               "catexpboem",
                               "catexpchrono",
                               "catexptsul",
                               "catexpscpp",
                               "catexpmlc",
                               "catexpirs"};
} // namespace

// The third parties query is supplied by the services and dereferenced without a test, so it must
// not be null. The other queries are made on the connection.
TfrmConfigThirdParty::TfrmConfigThirdParty(db::Connection& connection, ThirdPartyServices services, QWidget* parent)
    : QWidget(parent), qThirdParty(*services.thirdParties), qThirdPartySprd(connection), qRelatedSubpub(connection),
      qluAd(connection), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmConfigThirdParty"));
    qThirdPartySprd.setSql(QStringLiteral("SELECT * FROM thirdpartysprd WHERE idthirdparty = :idthirdparty "
                                          "ORDER BY idthirdpartysprd"));
    qThirdPartySprd.setUpdateTable(QStringLiteral("thirdpartysprd"), {QStringLiteral("idthirdpartysprd")});
    qThirdParty.setRequired({QStringLiteral("nom")});
    qThirdPartySprd.setRequired({QStringLiteral("idthirdparty"), QStringLiteral("idsprd")});
    // A pending society link is posted under its third party before another
    // third party's are shown; a refused one stays in edit, its error shown.
    qThirdPartySprd.setMaster(&qThirdParty, {QStringLiteral("idthirdparty")}, {QStringLiteral("idthirdparty")});
    qThirdPartySprd.setMasterFailureHandler([](std::exception_ptr e) { ShowFailure(e); });
    // The join gives one row per contract, so DISTINCT is what keeps a party with three such
    // contracts to a single line. A contract whose isassignor is null does not qualify, as NOT
    // NULL is still null.
    qRelatedSubpub.setSql(QStringLiteral("SELECT DISTINCT a.idad, a.nom FROM ad a JOIN ctract c ON c.idad = a.idad "
                                         "WHERE NOT c.isassignor ORDER BY a.nom, a.idad"));
    // COALESCE lets through rows whose flags were never filled, counting them as false.
    // specialsplit has no such default, so a null there excludes the row.
    qluAd.setSql(QStringLiteral("SELECT idad, nom AS name FROM ad WHERE NOT COALESCE(isgroupead, false) "
                                "AND NOT COALESCE(isheritier, false) AND specialsplit = 0 ORDER BY nom"));

    auto* h = new QHBoxLayout(this);
    auto* list = new QVBoxLayout;
    std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idthirdparty"), QStringLiteral("Id"), 45),
                                          kit::column(QStringLiteral("nom"), QStringLiteral("Nom du tiers"), 160),
                                          kit::column(QStringLiteral("categories"), QStringLiteral("Catégories"), 110)};
    columns[0].readOnly = true;
    gThirdParty = kit::editableGrid(this, &qThirdParty, std::move(columns));
    gThirdParty->setObjectName(QStringLiteral("gThirdParty"));
    gThirdParty->setFilterRowVisible(true);
    using Nav = grid::DataNavigator;
    navThirdParty = kit::navigator(this, &qThirdParty, {Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel});
    list->addWidget(gThirdParty, 1);
    list->addWidget(navThirdParty);
    h->addLayout(list, 1);

    auto* tiers = new QGroupBox(QStringLiteral("Tiers"), this);
    tiers->setObjectName(QStringLiteral("gbTiers"));
    auto* tv = new QVBoxLayout(tiers);
    form = std::make_unique<kit::Form>(this, tiers, QString(), &qThirdParty);
    form->text("Nom", "nom")->setMaxLength(50);
    form->text("Catégories", "categories")->setMaxLength(100);
    form->note(QStringLiteral("<b>Import de droits</b>"))->setObjectName(QStringLiteral("lRightsImport"));
    form->number("% à garder", "pcttokeep");
    form->text("Devise", "devise")->setMaxLength(3);
    // Lookups whose data the services do not supply are left out of the form. The territories
    // below follow the same rule, while the societies fall back to a plain column showing the id.
    if (m_services.filters) {
        grid::LookupCombo* filter =
            form->lookup("Filtre", "variante", m_services.filters, "canonicalname", {QStringLiteral("Name")});
        filter->setDropDownRows(30);
        filter->setDropDownWidth(400);
    }
    grid::DbCheckBox* catalogues = form->check("Peut recevoir des catalogues", "canreceivecatalogues");

    exportForm = std::make_unique<kit::Form>(this, tiers, QStringLiteral("Export de catalogues"), &qThirdParty);
    exportForm->box->setObjectName(QStringLiteral("gbExport"));
    if (m_services.countryGroups)
        exportForm->lookup("Territoires", "idcountrygroup", m_services.countryGroups, "idcountrygroup",
                           {QStringLiteral("name")});
    exportForm->check("Ignorer les territoires", "catexpignoreterritories")
        ->setToolTip(QStringLiteral(
            "Pour qu'à l'export, Vesk n'exclue pas les œuvres que vous ne représentez pas sur ce territoire"));
    exportForm->check("Collecter la part méc. des A/C", "catexpcollectacmechshares")
        ->setToolTip(QStringLiteral("Collecter la part de droits mécaniques des auteurs/compositeurs"));
    lSubPublishers = new QListWidget(exportForm->box);
    lSubPublishers->setObjectName(QStringLiteral("lSubPublishers"));
    // Room for five lines plus 12 pixels: with a line spacing of 16 the list is 92 pixels high.
    lSubPublishers->setFixedHeight(lSubPublishers->fontMetrics().lineSpacing() * 5 + 12);
    exportForm->form->addRow(QStringLiteral("Sous-éditeur(s) associé(s)"), lSubPublishers);
    if (auto* l = exportForm->captionOf(lSubPublishers))
        l->setObjectName(QStringLiteral("lSubPublishersCaption"));
    // A QListWidget has no data binding of its own. This one calls back to redraw the ticks, and
    // its write is used by writeSubPublishers to store them.
    m_subPublishers = new grid::FieldBinding(lSubPublishers, [this](const QVariant&) { showSubPublishers(); });
    m_subPublishers->bind(&qThirdParty, QStringLiteral("catexpidadsousedlist"));
    connect(m_subPublishers, &grid::FieldBinding::editFailed, this, &kit::showEditError);
    // itemChanged is also emitted when code sets a tick. Without the test, merely showing a third
    // party would write to its row.
    connect(lSubPublishers, &QListWidget::itemChanged, this, [this] {
        if (!m_showing)
            writeSubPublishers();
    });
    exportForm->check("Voir sous-éditeurs", "viewsubpublishers");
    exportForm->lookup("Remplacer le dernier ADM par...", "catexpreplacelastadmwithidad", &qluAd, "idad",
                       {QStringLiteral("name"), QStringLiteral("idad")});

    // The parent is the export box, so hiding that box hides the formats with it and
    // updateVisibility need not treat them apart.
    formatsForm = std::make_unique<kit::Form>(this, exportForm->box, QStringLiteral("Formats souhaités"), &qThirdParty);
    formatsForm->box->setObjectName(QStringLiteral("gbFormats"));
    kit::Form& f = *formatsForm;
    grid::DbCheckBox* cwr = f.check("CWR", "catexpcwr");
    f.text("Code receveur", "catexpcwr_receiver")->setMaxLength(5);
    grid::DbComboBox* cwrVersion = f.combo("Version CWR", "catexpcwr_version");
    cwrVersion->addValue(QStringLiteral("2.1"), QStringLiteral("2.1"));
    cwrVersion->addValue(QStringLiteral("2.2"), QStringLiteral("2.2"));
    f.check("REX", "catexprex1");
    grid::DbCheckBox* cs = f.check("Catalog Shipment (Maestro)", "catexpcs");
    grid::DbComboBox* csVersion = f.combo("Version", "catexpcs_version");
    // These values are integers whereas the CWR versions are strings; the defaults set on insert,
    // 2 and "2.1", use the same types so that they match an entry.
    csVersion->addValue(1, QStringLiteral("Compatible Counterpoint (ancien)"));
    csVersion->addValue(2, QStringLiteral("iMaestro (récent)"));
    f.check("BOEM", "catexpboem");
    f.check("Chrono universel", "catexpchrono");
    f.check("Tout sur une ligne", "catexptsul");
    f.check("SCPP", "catexpscpp");
    f.check("MLC", "catexpmlc");
    f.check("ISWC Resolution Service", "catexpirs");
    f.text("Agency", "catexpirs_agency")->setMaxLength(3);
    exportForm->form->addRow(f.box);

    tv->addWidget(form->box);
    tv->addWidget(exportForm->box);
    auto* societiesCaption = new QLabel(QStringLiteral("SPRD"), tiers);
    societiesCaption->setObjectName(QStringLiteral("lSocietiesCaption"));
    tv->addWidget(societiesCaption);
    std::vector<grid::GridColumn> links;
    if (m_services.societies)
        links.push_back(kit::lookupColumn(QStringLiteral("idsprd"), QStringLiteral("idSprd"), m_services.societies,
                                          QStringLiteral("idsprd"), {QStringLiteral("name")}, 200));
    else
        links.push_back(kit::column(QStringLiteral("idsprd"), QStringLiteral("idSprd"), 200));
    gThirdPartySprd = kit::editableGrid(tiers, &qThirdPartySprd, std::move(links));
    gThirdPartySprd->setObjectName(QStringLiteral("gThirdPartySprd"));
    gThirdPartySprd->setFixedHeight(130);
    navThirdPartySprd = kit::navigator(tiers, &qThirdPartySprd, {Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel});
    tv->addWidget(gThirdPartySprd);
    tv->addWidget(navThirdPartySprd);
    tv->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // setWidget makes the panel a child of the scroll area, which then owns it.
    scroll->setWidget(tiers);
    scroll->setMinimumWidth(430);
    h->addWidget(scroll, 2);

    // A new third party starts with the table's defaults shown; a new
    // society link belongs to the third party chosen.
    connect(&qThirdParty, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        if (s == db::DataSet::State::Insert) {
            qThirdParty.setValue(u"pcttokeep", 100.0);
            qThirdParty.setValue(u"catexpcwr_version", QStringLiteral("2.1"));
            qThirdParty.setValue(u"catexpcs_version", 2);
            qThirdParty.setValue(u"catexpidadsousedlist", QStringLiteral("{}"));
            for (const char* b : Boolean)
                qThirdParty.setValue(QLatin1String(b), false);
        }
        updateVisibility();
    });
    connect(&qThirdPartySprd, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        if (s == db::DataSet::State::Insert && qThirdParty.isActive() && !qThirdParty.isEmpty())
            qThirdPartySprd.setValue(u"idthirdparty", qThirdParty.value(u"idthirdparty"));
    });
    // The visible rows depend on the current record, so they are worked out again when another row
    // becomes current, when the rows are reloaded and when a field changes.
    connect(&qThirdParty, &db::DataSet::currentRowChanged, this, [this] { updateVisibility(); });
    connect(&qThirdParty, &db::DataSet::rowsReset, this, [this] { updateVisibility(); });
    connect(&qThirdParty, &db::DataSet::fieldChanged, this, [this] { updateVisibility(); });
    // These boxes edit the three fields that updateVisibility reads. It looks at the dataset and
    // not at the boxes, so a tick counts once it has reached the field.
    for (grid::DbCheckBox* c : {catalogues, cwr, cs})
        connect(c, &QCheckBox::toggled, this, [this] { updateVisibility(); });
    // Sets the first state of the forms: as long as the query is closed or empty, the export box
    // is hidden.
    updateVisibility();
}

// Defined here because unique_ptr needs kit::Form to be a complete type in order to destroy the
// forms.
TfrmConfigThirdParty::~TfrmConfigThirdParty() = default;

void TfrmConfigThirdParty::updateVisibility()
{
    // A closed or empty query gives false for each field, and so does a null value, since toBool
    // turns it into false.
    auto on = [this](const char* field) {
        return qThirdParty.isActive() && !qThirdParty.isEmpty() && qThirdParty.value(QLatin1String(field)).toBool();
    };
    exportForm->box->setVisible(on("canreceivecatalogues"));
    const bool cwr = on("catexpcwr");
    // The rows are found by object name, a prefix followed by the field name. A name that is not
    // found is skipped silently, so renaming one of these fields leaves its row permanently shown
    // unless the string here follows.
    for (const char* field : {"Ecatexpcwr_receiver", "cbcatexpcwr_version"})
        if (auto* w = formatsForm->box->findChild<QWidget*>(QLatin1String(field)))
            formatsForm->setRowVisible(w, cwr);
    if (auto* w = formatsForm->box->findChild<QWidget*>(QStringLiteral("cbcatexpcs_version")))
        formatsForm->setRowVisible(w, on("catexpcs"));
}

// Builds the lines and m_offered in the same loop, so that line i always stands for the id at
// index i; showing and writing both rely on it. Lines must therefore not be sorted or removed on
// their own.
void TfrmConfigThirdParty::RebuildSubPublishers()
{
    if (qRelatedSubpub.isActive())
        qRelatedSubpub.refresh();
    else
        qRelatedSubpub.open();
    // The item is already in the list when its flags and tick are set, so those calls emit
    // itemChanged. Unguarded, the empty ticks would be written over the stored selection.
    m_showing = true;
    lSubPublishers->clear();
    m_offered.clear();
    for (int r = 0; r < qRelatedSubpub.rowCount(); ++r) {
        auto* item = new QListWidgetItem(qRelatedSubpub.valueAt(r, "nom").toString(), lSubPublishers);
        // Without ItemIsSelectable a line can be ticked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_offered << qRelatedSubpub.valueAt(r, "idad").toInt();
    }
    m_showing = false;
    // The new lines all start unticked; the ticks are put back from the current third party.
    showSubPublishers();
}

// Redraws the ticks from the stored text of the current third party, or from an empty text when
// there is none. It runs for each value the binding delivers and after the lines are rebuilt.
void TfrmConfigThirdParty::showSubPublishers()
{
    const bool row = qThirdParty.isActive() && !qThirdParty.isEmpty();
    const SubPublisherTicks t =
        subPublishersFromText(row ? qThirdParty.text(u"catexpidadsousedlist") : QString(), m_offered);
    m_showing = true;
    // value(i) returns false beyond the end of the list, where operator[] would be out of range.
    for (int i = 0; i < lSubPublishers->count(); ++i)
        lSubPublishers->item(i)->setCheckState(t.ticked.value(i) ? Qt::Checked : Qt::Unchecked);
    // Held until the next write, which hands it back together with the ticks.
    m_kept = t.kept;
    lSubPublishers->setToolTip(lSubPublishers->count() == 0 ? QStringLiteral("<---Aucun--->") : QString());
    m_showing = false;
}

// Stores the whole selection at each change, not only the line touched. With 4, 7 and 9 offered
// and the first and last ticked, ticked is true, false, true. Writing through the binding sends a
// refused edit to showEditError.
void TfrmConfigThirdParty::writeSubPublishers()
{
    QList<bool> ticked;
    for (int i = 0; i < lSubPublishers->count(); ++i)
        ticked << (lSubPublishers->item(i)->checkState() == Qt::Checked);
    m_subPublishers->write(subPublishersText(m_offered, ticked, m_kept));
}

void TfrmConfigThirdParty::OpenFrame()
{
    // Unlike the lookup and the links, the third parties are read again at each opening.
    if (qThirdParty.isActive())
        qThirdParty.refresh();
    else
        qThirdParty.open();
    // Opened after its master, whose current row supplies the idthirdparty parameter.
    if (!qThirdPartySprd.isActive())
        qThirdPartySprd.open();
    if (!qluAd.isActive())
        qluAd.open();
    // Comes after the third parties are loaded because it ends by reading the ticks of the current
    // one.
    RebuildSubPublishers();
    if (m_services.refreshFilters) {
        // A failure to refresh the filters is reported but does not stop the page from opening.
        // Only std::exception is caught; another type would go on to the caller.
        try {
            m_services.refreshFilters();
        } catch (const std::exception& e) {
            ShowMessage(QStringLiteral("RefreshRightsFiltersList: ") + FailureText(e), MessageKind::Error);
        }
    }
    updateVisibility();
}

void TfrmConfigThirdParty::Post()
{
    // The third party goes first: a link refers to its id, so a newly inserted one must be stored
    // before its links. If this post throws, the link is not attempted and stays pending.
    if (qThirdParty.isEditing())
        qThirdParty.post();
    if (qThirdPartySprd.isEditing())
        qThirdPartySprd.post();
}

void TfrmConfigThirdParty::Cancel()
{
    if (qThirdParty.isEditing())
        qThirdParty.cancel();
    if (qThirdPartySprd.isEditing())
        qThirdPartySprd.cancel();
}

void TfrmConfigThirdParty::OnCloseQuery(bool& canClose)
{
    // Sets canClose to false on a refusal and otherwise leaves it alone, so the second question
    // cannot undo a refusal given to the first.
    auto ask = [&canClose](db::DataSet& ds, const QString& question) {
        if (!ds.isEditing())
            return;
        switch (Ask(question, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
        case Answer::Yes: ds.post(); break;
        case Answer::No: ds.cancel(); break;
        default: canClose = false; break;
        }
    };
    // Asked in the same order as Post saves, the third party before its link.
    ask(qThirdParty, QStringLiteral("Enregistrer les modifications apportées à ce tiers ?"));
    ask(qThirdPartySprd, QStringLiteral("Enregistrer les modifications apportées au lien entre ce tiers et la SPRD ?"));
}

} // namespace vesk
