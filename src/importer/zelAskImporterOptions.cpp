/*
 * Builds the option dialog of an importer as a one-column table and copies the typed texts back
 * when the user confirms. The constructor stores each option's list position in its cell, and
 * accept uses that position to find the option again. Cancel leaves the options untouched. The
 * window placement is read on construction and saved on destruction, so the storage and the
 * importer must outlive the dialog's use of them.
 */
#include "importer/zelAskImporterOptions.h"

#include "importer/zelImporter.h"
#include "platform/i18n/Translations.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

// An empty description falls back to the option's name, not to the description in the other
// language.
QString TFAskImporterOptions::Caption(const QString& name, const QString& desc, const QString& descEn, bool english)
{
    const QString& d = english ? descEn : desc;
    return d.isEmpty() ? name : d;
}

// Unlike Caption there is no fallback: an empty hint gives an empty tooltip.
QString TFAskImporterOptions::Hint(const QString& hint, const QString& hintEn, bool english)
{
    return english ? hintEn : hint;
}

TFAskImporterOptions::TFAskImporterOptions(QWidget* AOwner, TImporter* AImp, QSettings* storage)
    : QDialog(AOwner), Imp(AImp), m_storage(storage)
{
    setWindowTitle(QStringLiteral("Options du filtre"));
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("Ce filtre dispose d'options que vous pouvez ajuster. Appuyez simplement sur "
                                  "\"Ok\" pour continuer l'import sans définir d'option."),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);
    vgOptions = new QTableWidget(this);
    vgOptions->setObjectName(QStringLiteral("vgOptions"));
    vgOptions->setColumnCount(1);
    vgOptions->horizontalHeader()->hide();
    vgOptions->horizontalHeader()->setStretchLastSection(true);
    vgOptions->verticalHeader()->setFixedWidth(300);
    layout->addWidget(vgOptions);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BOk = new QPushButton(QStringLiteral("Ok"), this);
    BOk->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(BOk);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept is virtual, so this connection reaches the override below, which writes the options
    // before closing.
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);

    // Without an importer or options the table stays without rows, and Ok just closes the dialog.
    if (Imp && Imp->Options.Count() > 0) {
        const bool english = i18n::Translations::instance().language() == u"en";
        vgOptions->setRowCount(Imp->Options.Count());
        for (int i = 0; i < Imp->Options.Count(); ++i) {
            const TImpOption* o = Imp->Options[i];
            auto* header = new QTableWidgetItem(Caption(o->fname, o->desc, o->desc_en, english));
            header->setToolTip(Hint(o->hint, o->hint_en, english));
            vgOptions->setVerticalHeaderItem(i, header);
            // The cell starts empty even when the option already has a value.
            auto* value = new QTableWidgetItem(QString());
            value->setData(Qt::UserRole, i); // the option's position in the importer's list
            value->setToolTip(header->toolTip());
            vgOptions->setItem(i, 0, value);
        }
    }
    // On the first run the key is missing; restoreGeometry then gets an empty array and changes
    // nothing.
    if (m_storage)
        restoreGeometry(m_storage->value(QStringLiteral("AskImporterOptions/geometry")).toByteArray());
}

// Runs after Ok and Cancel alike, so the placement is kept either way.
TFAskImporterOptions::~TFAskImporterOptions()
{
    if (m_storage)
        m_storage->setValue(QStringLiteral("AskImporterOptions/geometry"), saveGeometry());
}

void TFAskImporterOptions::accept()
{
    if (Imp)
        for (int r = 0; r < vgOptions->rowCount(); ++r) {
            const QTableWidgetItem* item = vgOptions->item(r, 0);
            if (!item)
                continue;
            const int index = item->data(Qt::UserRole).toInt();
            // Protects the access below if the list has become shorter since the rows were built.
            if (index < 0 || index >= Imp->Options.Count())
                continue;
            const QString text = item->text();
            // An empty cell stores an invalid QVariant, meaning no value, rather than an empty
            // string. Other input is stored as text, with no conversion to a number or date.
            Imp->Options[index]->value = text.isEmpty() ? QVariant() : QVariant(text);
        }
    // Comes last so that the options are filled in by the time the dialog reports its result.
    QDialog::accept();
}

} // namespace vesk
