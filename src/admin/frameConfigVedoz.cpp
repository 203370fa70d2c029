/*
 * Builds a settings page with a VAT field and a master-detail editor: activities above, and below
 * them the properties and document templates of the current activity. The constructor sets the SQL
 * and the wiring but opens no query; that starts with OpenFrame. Signals of qActivities lead to
 * followActivity, which gives the activity's key to both detail queries and reopens them when that
 * key changes. The detail grids are disabled while an activity is being inserted, until it is
 * posted. Post, Cancel and OnCloseQuery deal with the three editable queries, not with the VAT
 * field.
 */
#include "frameConfigVedoz.h"

#include "ConfigPageSteps.h"
#include "platform/i18n/ResourceString.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/Prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(frameConfigVedoz, Ask_SaveThisProperty,
                    "Enregistrer les modifications apportées à cette propriété ?");
}

TfrmConfigVedoz::TfrmConfigVedoz(db::Connection& connection, db::DataSet* config, db::DataSet* lists, QWidget* parent)
    : QWidget(parent), qActivities(connection), qProperties(connection), qTemplates(connection),
      qDocTemplates(connection)
{
    setObjectName(QStringLiteral("frmConfigVedoz"));
    qActivities.setSql(QStringLiteral("SELECT * FROM bmactivities ORDER BY idbmactivity"));
    qActivities.setUpdateTable(QStringLiteral("bmactivities"), {QStringLiteral("idbmactivity")});
    // Properties without a sort order come after the numbered ones; the description and then the
    // key settle ties, so the order is the same at each reading.
    qProperties.setSql(QStringLiteral("SELECT * FROM bmactproperties WHERE idbmactivity = :idbmactivity "
                                      "ORDER BY sortorder NULLS LAST, description, idbmactproperty"));
    qProperties.setUpdateTable(QStringLiteral("bmactproperties"), {QStringLiteral("idbmactproperty")});
    qTemplates.setSql(
        QStringLiteral("SELECT * FROM bmacttemplates WHERE idbmactivity = :idbmactivity ORDER BY idbmacttemplate"));
    qTemplates.setUpdateTable(QStringLiteral("bmacttemplates"), {QStringLiteral("idbmacttemplate")});
    qDocTemplates.setSql(QStringLiteral("SELECT iddocumenttemplate, name FROM documenttemplates ORDER BY name"));

    auto* v = new QVBoxLayout(this);
    vat = std::make_unique<kit::Form>(this, this, QString(), config);
    vat->percent("Taux de TVA", "vedoz_tauxtva");
    v->addWidget(vat->box);

    auto* activities = new QGroupBox(QStringLiteral("Activités"), this);
    activities->setObjectName(QStringLiteral("gbActivities"));
    auto* av = new QVBoxLayout(activities);
    gActivities =
        kit::editableGrid(activities, &qActivities,
                          {kit::hidden(QStringLiteral("idbmactivity")),
                           kit::column(QStringLiteral("description"), QStringLiteral("Description"), 220),
                           kit::column(QStringLiteral("doctitle"), QStringLiteral("Titre du document"), 260)});
    gActivities->setObjectName(QStringLiteral("gActivities"));
    navActivities = kit::navigator(activities, &qActivities);
    av->addWidget(gActivities, 1);
    av->addWidget(navActivities);
    v->addWidget(activities, 1);

    auto* details = new QHBoxLayout;
    auto* props = new QGroupBox(QStringLiteral("Propriétés par défaut"), this);
    props->setObjectName(QStringLiteral("gbProps"));
    auto* pv = new QVBoxLayout(props);
    // The list column uses listname both as the stored value and as the shown text, so a property
    // holds the list's name. The template grid further down stores iddocumenttemplate and shows
    // the name instead.
    std::vector<grid::GridColumn> pcols{kit::hidden(QStringLiteral("idbmactproperty")),
                                        kit::column(QStringLiteral("description"), QStringLiteral("Description"), 200),
                                        kit::lookupColumn(QStringLiteral("listname"), QStringLiteral("Liste"), lists,
                                                          QStringLiteral("listname"), {QStringLiteral("listname")},
                                                          150),
                                        kit::column(QStringLiteral("sortorder"), QStringLiteral("Tri"), 50)};
    gProperties = kit::editableGrid(props, &qProperties, std::move(pcols));
    gProperties->setObjectName(QStringLiteral("gProperties"));
    navProperties = kit::navigator(props, &qProperties);
    pv->addWidget(gProperties, 1);
    pv->addWidget(navProperties);
    details->addWidget(props, 3);

    auto* temps = new QGroupBox(QStringLiteral("Modèles de documents"), this);
    temps->setObjectName(QStringLiteral("gbVedozTemplates"));
    auto* tv = new QVBoxLayout(temps);
    gTemplates = kit::editableGrid(
        temps, &qTemplates,
        {kit::hidden(QStringLiteral("idbmacttemplate")),
         kit::lookupColumn(QStringLiteral("iddocumenttemplate"), QStringLiteral("Modèles"), &qDocTemplates,
                           QStringLiteral("iddocumenttemplate"), {QStringLiteral("name")}, 220)});
    gTemplates->setObjectName(QStringLiteral("gActTemplates"));
    navTemplates = kit::navigator(temps, &qTemplates);
    tv->addWidget(gTemplates, 1);
    tv->addWidget(navTemplates);
    details->addWidget(temps, 2);
    v->addLayout(details, 1);

    // Properties and templates follow the current activity; a new one
    // belongs to it.
    connect(&qActivities, &db::DataSet::currentRowChanged, this,
            [this] { ShowFailures([this] { followActivity(); }); });
    connect(&qActivities, &db::DataSet::rowsReset, this, [this] { ShowFailures([this] { followActivity(); }); });
    // Entering Insert must disable the details at once, and followActivity is not called for that
    // state. Back in Browse, after a post or a cancel, the key is settled and the details can be
    // loaded for it.
    connect(&qActivities, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        updateDetailsEnabled();
        if (s == db::DataSet::State::Browse)
            ShowFailures([this] { followActivity(); });
    });
    for (db::Query* detail : {&qProperties, &qTemplates})
        connect(detail, &db::DataSet::stateChanged, this, [this, detail](db::DataSet::State s) {
            // The key is filled in as soon as the row is inserted, because these grids have no
            // column for it. Without it the new row would belong to no activity and drop out of
            // the filtered query.
            if (s == db::DataSet::State::Insert && qActivities.recNo() >= 0)
                detail->setValue(u"idbmactivity", qActivities.value(u"idbmactivity"));
        });
    updateDetailsEnabled();
}

TfrmConfigVedoz::~TfrmConfigVedoz() = default;

void TfrmConfigVedoz::updateDetailsEnabled()
{
    // No property or template for an activity not saved yet.
    const bool on =
        qActivities.isActive() && qActivities.recNo() >= 0 && qActivities.state() != db::DataSet::State::Insert;
    // The element type is spelled out because grids and navigators have different pointer types,
    // from which a braced list cannot deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{gProperties, navProperties, gTemplates, navTemplates})
        w->setEnabled(on);
}

void TfrmConfigVedoz::followActivity()
{
    updateDetailsEnabled();
    // While the activity is edited or inserted its details stay as they are; the return to Browse
    // calls this again.
    if (!qActivities.isActive() || qActivities.isEditing())
        return;
    // Without a current activity the key is null, and since a comparison with NULL matches no row
    // in SQL, both details open empty.
    const QVariant id = qActivities.recNo() >= 0 ? qActivities.value(u"idbmactivity") : QVariant();
    for (db::Query* detail : {&qProperties, &qTemplates}) {
        // An unchanged key leaves the query alone. Posting an edited activity therefore does not
        // reload its details or discard a property still being edited.
        if (detail->isActive() && detail->param(u"idbmactivity") == id)
            continue;
        detail->setParam(u"idbmactivity", id);
        detail->open();
    }
}

void TfrmConfigVedoz::OpenFrame()
{
    if (!qDocTemplates.isActive())
        qDocTemplates.open();
    else
        qDocTemplates.refresh();
    if (!qActivities.isActive())
        qActivities.open();
    followActivity();
}

void TfrmConfigVedoz::Post()
{
    PostIfEditing(qProperties);
    PostIfEditing(qActivities);
    PostIfEditing(qTemplates);
}

void TfrmConfigVedoz::Cancel()
{
    CancelIfEditing(qProperties);
    CancelIfEditing(qActivities);
    CancelIfEditing(qTemplates);
}

void TfrmConfigVedoz::OnCloseQuery(bool& canClose)
{
    // The three questions have the same text and come in the order activity, property, template.
    // Saving an edited activity leaves its key unchanged, so the edits asked about next are still
    // pending.
    AskToSave(qActivities, Ask_SaveThisProperty, canClose);
    AskToSave(qProperties, Ask_SaveThisProperty, canClose);
    AskToSave(qTemplates, Ask_SaveThisProperty, canClose);
}

} // namespace vesk
