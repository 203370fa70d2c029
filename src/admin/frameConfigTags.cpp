/*
 * Edits the tags of three kinds in three side-by-side panels, each with its own query on the table
 * tags, grid, navigator and colour button. One loop in the constructor builds the panels from a
 * small table, and the page methods then treat the three queries alike. The colour button reads
 * and writes the colour field of the current row through a field binding, converting between
 * QColor and the stored integer. An extra button on the work tags' navigator passes the current
 * tag to a service that creates a group.
 */
#include "frameConfigTags.h"

#include "platform/i18n/ResourceString.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(frameConfigTags, Hint_TagGroup, "Créer un groupe avec les oeuvres portant ce tag");
} // namespace

// Red 255, green 128, blue 0 gives 255 + 128 * 256 + 0 = 33023, or 0x0080FF. Alpha is not kept.
qint64 BgrFromColor(const QColor& color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

TConfigColorButton::TConfigColorButton(db::DataSet* dataSet, const QString& field, QWidget* parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(QStringLiteral("Couleur"));
    // The binding hands over the field's value to be shown; a null one gives a transparent swatch,
    // which keeps it distinct from black, stored as 0.
    binding = new grid::FieldBinding(this, [this](const QVariant& v) {
        QPixmap swatch(32, 14);
        swatch.fill(v.isNull() ? QColor(Qt::transparent) : ColorFromBgr(v.toLongLong()));
        setIcon(QIcon(swatch));
    });
    binding->bind(dataSet, field);
    connect(binding, &grid::FieldBinding::editFailed, this, &kit::showEditError);
    connect(this, &QToolButton::clicked, this, &TConfigColorButton::choose);
}

void TConfigColorButton::setColor(const QColor& color)
{
    // A cancelled colour dialog returns an invalid colour, which must leave the row untouched.
    // After a successful write the value is read back so that the swatch follows it.
    if (color.isValid() && binding->write(BgrFromColor(color)))
        binding->read();
}

void TConfigColorButton::choose()
{
    db::DataSet* ds = binding->dataSet();
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    // Qt shares the custom colours among all its colour dialogs, so they are set before each
    // opening. The loop stops at the shorter of the list and the slots the dialog has.
    for (int i = 0; i < m_custom.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, ColorFromBgr(m_custom[i]));
    const QVariant v = binding->value();
    const QColor chosen = QColorDialog::getColor(v.isNull() ? QColor(Qt::white) : ColorFromBgr(v.toLongLong()), this);
    setColor(chosen);
}

TfrmConfigTags::TfrmConfigTags(db::Connection& connection, TagsServices services, QWidget* parent)
    : QWidget(parent), qWorkTags(connection), qGroupTags(connection), qRightsTags(connection),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmConfigTags"));
    auto* h = new QHBoxLayout(this);
    using Nav = grid::DataNavigator;
    // grid, nav and color point at the page's own member pointers, so the loop below fills those
    // members while it builds each panel.
    struct Kind {
        db::Query* query;
        const char* kind;
        const char* caption;
        grid::DataGrid** grid;
        grid::DataNavigator** nav;
        TConfigColorButton** color;
    };
    const Kind kinds[] = {
        {&qWorkTags, "W", "Tags d'oeuvres", &gWorkTags, &navWorkTags, &cWorkTags},
        {&qGroupTags, "G", "Tags de groupes", &gGroupTags, &navGroupTags, &cGroupTags},
        {&qRightsTags, "R", "Tags de droits", &gRightsTags, &navRightsTags, &cRightsTags},
    };
    for (const Kind& k : kinds) {
        db::Query& q = *k.query;
        q.setSql(QStringLiteral("SELECT * FROM tags WHERE objecttype = :kind ORDER BY name"));
        q.setParam(u"kind", QString::fromLatin1(k.kind));
        q.setUpdateTable(QStringLiteral("tags"), {QStringLiteral("idtag")});
        auto* box = new QGroupBox(QString::fromUtf8(k.caption), this);
        box->setObjectName(QStringLiteral("gb") + QLatin1String(k.kind) + QStringLiteral("Tags"));
        auto* v = new QVBoxLayout(box);
        std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idtag"), QStringLiteral("idTag"), 45),
                                              kit::column(QStringLiteral("name"), QStringLiteral("Nom"), 140)};
        columns[0].readOnly = true;
        // Tags of kind R get no type column.
        if (k.kind[0] != 'R')
            columns.push_back(kit::column(QStringLiteral("tagtype"), QStringLiteral("Type de tag"), 100));
        *k.grid = kit::editableGrid(box, &q, std::move(columns));
        (*k.grid)->setObjectName(QStringLiteral("g") + QLatin1String(k.kind));
        *k.nav = kit::navigator(box, &q);
        *k.color = new TConfigColorButton(&q, QStringLiteral("color"), box);
        (*k.color)->setObjectName(QStringLiteral("color") + QLatin1String(k.kind));
        v->addWidget(*k.grid, 1);
        v->addWidget(*k.color, 0, Qt::AlignLeft);
        v->addWidget(*k.nav);
        h->addWidget(box, 1);
        // A new tag is of its grid's kind.
        const QString kind = QString::fromLatin1(k.kind);
        // kind is captured by value because the loop variable is gone when the signal fires; q
        // refers to a member query, so that reference stays valid. Without this value a new row
        // would not match its own grid's WHERE clause.
        connect(&q, &db::DataSet::stateChanged, this, [&q, kind](db::DataSet::State s) {
            if (s == db::DataSet::State::Insert)
                q.setValue(u"objecttype", kind);
        });
    }
    // These are stored values, red in the low byte: 0xD5FFFF is red FF, green FF, blue D5, a pale
    // yellow.
    cGroupTags->setCustomColors({0xD5FFFF, 0xDDDDFF, 0xD9FFD9, 0xFFDDEE, 0xFFF2D9, 0xD5D5FF, 0xD6D6EB});
    // The index returned by addButton is offset by Nav::Custom to give the number that the handler
    // compares with.
    groupButton =
        Nav::Custom + navWorkTags->addButton(Hint_TagGroup, ui::ImageList::general().icon(ui::ImageList::Group));
    navWorkTags->setHandler([this](int button, bool& handled) {
        if (button == groupButton) {
            handled = true;
            ShowFailures([this] { CreateGroup(); });
        }
    });
}

void TfrmConfigTags::OpenFrame()
{
    // Queries already open are left alone, so coming back to the page does not read them again.
    for (db::Query* q : {&qWorkTags, &qGroupTags, &qRightsTags})
        if (!q->isActive())
            q->open();
}

void TfrmConfigTags::Post()
{
    for (db::Query* q : {&qWorkTags, &qGroupTags, &qRightsTags})
        if (q->isEditing())
            q->post();
}

void TfrmConfigTags::Cancel()
{
    for (db::Query* q : {&qWorkTags, &qGroupTags, &qRightsTags})
        if (q->isEditing())
            q->cancel();
}

void TfrmConfigTags::OnCloseQuery(bool& canClose)
{
    const std::pair<db::Query*, const char*> asked[] = {
        {&qWorkTags, "Enregistrer les modifications apportées à ce tag d'œuvre ?"},
        {&qGroupTags, "Enregistrer les modifications apportées à ce tag de groupe ?"},
        {&qRightsTags, "Enregistrer les modifications apportées à ce tag de droits ?"}};
    // A refusal does not end the loop: the remaining kinds are still asked about, and canClose
    // stays false whatever their answers.
    for (auto [q, question] : asked) {
        if (!q->isEditing())
            continue;
        switch (Ask(QString::fromUtf8(question), {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
        case Answer::Yes: q->post(); break;
        case Answer::No: q->cancel(); break;
        default: canClose = false; break;
        }
    }
}

void TfrmConfigTags::CreateGroup()
{
    if (!qWorkTags.isActive() || qWorkTags.isEmpty() || !m_services.createDynamicGroup)
        return;
    // The tag is stored before a group condition refers to its id.
    if (qWorkTags.isEditing())
        qWorkTags.post();
    // A tag named Jazz with id 12 asks for a group named "Tag Jazz" with the condition "TAG=12".
    // The message shows the returned name, since the service may have changed the one requested.
    const QString name =
        m_services.createDynamicGroup(QStringLiteral("Tag ") + qWorkTags.text(u"name"), 4,
                                      QStringLiteral("TAG=") + QString::number(qWorkTags.value(u"idtag").toInt()));
    ShowMessage(QStringLiteral("Groupe ") + name + QStringLiteral(" créé"));
}

} // namespace vesk
