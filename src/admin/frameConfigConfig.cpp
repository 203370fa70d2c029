/*
 * Lays out the configuration row as a property grid, one line for each field, grouped under five
 * categories. The constructor adds all the lines through one local helper and only then attaches
 * the data set, which the page borrows from its caller. Edits go from the grid to that data set,
 * and the page never posts them. The templates folder can be typed in its line or chosen with the
 * button under the grid, which writes to the same line.
 */
#include "frameConfigConfig.h"

#include "platform/db/DataSet.h"
#include "platform/grid/PageKit.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(frameConfigConfig, Cat_Statements, "Statements");
VESK_RESOURCESTRING(frameConfigConfig, Cat_StatementMessages, "Statement messages");
VESK_RESOURCESTRING(frameConfigConfig, Cat_FrenchContributions, "Cotisations françaises");
VESK_RESOURCESTRING(frameConfigConfig, Cat_Misc, "Divers");
VESK_RESOURCESTRING(frameConfigConfig, Cat_Folders, "Dossiers");
} // namespace

TfrmConfigConfig::TfrmConfigConfig(db::DataSet* config, QWidget* parent) : QWidget(parent), m_config(config)
{
    // The default folder dialog. It is a replaceable member, so a caller can put another chooser
    // in its place before the button is used.
    folderDialog = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    };
    setObjectName(QStringLiteral("frmConfigConfig"));
    auto* v = new QVBoxLayout(this);
    cxVerticalGrid1 = new grid::VerticalGrid(this);
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->header()->resizeSection(0, 300);
    using grid::RowEditor;
    // Adds one line under a category. The field name serves as the line's name too, which is why
    // ChooseTemplatesFolder can address its line by "path_documenttemplates". Text without a
    // special format is the default.
    auto row = [this](QTreeWidgetItem* category, const char* field, const char* caption,
                      RowEditor editor = RowEditor::Text, grid::DisplayFormat format = {}) {
        grid::VerticalRow r;
        r.name = QString::fromLatin1(field);
        r.caption = QString::fromUtf8(caption);
        r.field = r.name;
        r.editor = editor;
        r.format = format;
        QTreeWidgetItem* item = cxVerticalGrid1->addRow(r, category);
        // The English lines are recognised by this exact caption and set to the right, so they
        // read as belonging to the line above. A change of the caption has to be made here and in
        // the loop over the messages.
        if (r.caption == QStringLiteral("(en anglais)"))
            item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    const grid::DisplayFormat pct = grid::DisplayFormat::percent(2);

    QTreeWidgetItem* stmts = cxVerticalGrid1->addCategory(Cat_Statements);
    row(stmts, "pondererpctrecuparbaseredevance", "Pondérer %reçu par la base de redevance", RowEditor::Check);
    row(stmts, "stmt_hidesummarytotals", "Masquer les totaux dans les synthèses", RowEditor::Check);

    QTreeWidgetItem* messages = cxVerticalGrid1->addCategory(Cat_StatementMessages);
    // Each message takes two lines, the first under its own caption and the second for its English
    // text.
    for (auto [field, caption] :
         {std::pair{"messagebelowthreshold", "Inférieur au seuil"},
          std::pair{"messagepaidcompany", "Société + On paye"},
          std::pair{"messagepaidnotcompany", "Personne physique + On paye"},
          std::pair{"messagedebitbalance", "Solde débiteur"}, std::pair{"messagenothingtopay", "Rien à payer"}}) {
        row(messages, field, caption);
        // The English field is the first field's name with "_en" added: messagedebitbalance is
        // followed by messagedebitbalance_en. A message added to the list needs both columns in
        // the configuration row.
        const QByteArray en = QByteArray(field) + "_en";
        row(messages, en.constData(), "(en anglais)");
    }

    QTreeWidgetItem* french = cxVerticalGrid1->addCategory(Cat_FrenchContributions);
    row(french, "decagessa", "AGESSA", RowEditor::Number, pct);
    // Each entry holds a rate field, the field of its base and the caption of the rate. The first
    // one gives the line "CSG imposable" on deccsgi, then "Assiette" on decasscsgi.
    for (auto [rate, base, caption] :
         {std::tuple{"deccsgi", "decasscsgi", "CSG imposable"},
          std::tuple{"deccsgni", "decasscsgni", "CSG non imposable"}, std::tuple{"decrds", "decassrds", "RDS"}}) {
        row(french, rate, caption, RowEditor::Number, pct);
        // The leading spaces only indent the caption; the line sits directly under the category
        // like the rate above it, so the order of the two calls is what keeps them together. The
        // "Masquer" line below works the same way.
        row(french, base, "    Assiette", RowEditor::Number, pct);
    }
    row(french, "decformpro", "Formation professionnelle", RowEditor::Number, pct);
    row(french, "tauxtva", "TVA payée", RowEditor::Number, pct);
    row(french, "tauxtvareversee", "TVA reversée", RowEditor::Number, pct);
    row(french, "cotisationagessa", "Cotisation AGESSA diffuseur", RowEditor::Number, pct);
    row(french, "hideagessadiffuseur", "    Masquer", RowEditor::Check);

    QTreeWidgetItem* misc = cxVerticalGrid1->addCategory(Cat_Misc);
    row(misc, "prefixbackup", "Préfixe de sauvegarde");
    row(misc, "checkautoupdate", "Rechercher les mises à jour", RowEditor::Check);
    row(misc, "lettragealpha", " ", RowEditor::Check); // the Divers row shows no caption

    QTreeWidgetItem* folders = cxVerticalGrid1->addCategory(Cat_Folders);
    row(folders, "path_documenttemplates", "Modèles de documents");
    // the categories follow a switch of language while the page is open
    const std::pair<QTreeWidgetItem*, const i18n::ResourceString*> categories[] = {{stmts, &Cat_Statements},
                                                                                   {messages, &Cat_StatementMessages},
                                                                                   {french, &Cat_FrenchContributions},
                                                                                   {misc, &Cat_Misc},
                                                                                   {folders, &Cat_Folders}};
    // The handler copies both pointers, as the array is local to the constructor. The captions are
    // static, and the items live in a grid owned by this page; with the page as context the
    // connection ends when it is destroyed.
    for (const auto& [item, caption] : categories)
        connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this,
                [item, caption] { item->setText(0, *caption); });
    cxVerticalGrid1->setDataSet(m_config);
    // An edit the grid could not carry out is shown to the user here.
    connect(cxVerticalGrid1, &grid::VerticalGrid::editFailed, this, &kit::showEditError);
    v->addWidget(cxVerticalGrid1, 1);

    auto* bar = new QHBoxLayout;
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("bTemplatesFolder"));
    browse->setText(QStringLiteral("Modèles de documents…"));
    browse->setToolTip(QStringLiteral("Choisir le dossier des modèles de documents"));
    connect(browse, &QToolButton::clicked, this, &TfrmConfigConfig::ChooseTemplatesFolder);
    bar->addStretch();
    bar->addWidget(browse);
    v->addLayout(bar);
}

// Offers the folder now in the grid as the starting point and writes the choice back through the
// grid, so it becomes a pending change of the configuration row like one typed in.
void TfrmConfigConfig::ChooseTemplatesFolder()
{
    const QString start = cxVerticalGrid1->value(QStringLiteral("path_documenttemplates")).toString();
    const QString chosen = folderDialog(this, start);
    // An empty result means the dialog was abandoned; the folder is kept, so this button cannot
    // clear it.
    if (!chosen.isEmpty())
        cxVerticalGrid1->setValue(QStringLiteral("path_documenttemplates"), chosen);
}

} // namespace vesk
