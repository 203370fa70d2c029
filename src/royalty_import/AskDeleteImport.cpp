/*
 * Asks for confirmation before a royalty import is undone and keeps the answer in the dialog
 * itself. The constructor counts once what the import created, then shows a switch for the works
 * and one for the codes, each with its count. This code deletes nothing: accepting or rejecting
 * the dialog gives the main answer, and the state of the two public switches gives the rest.
 */
#include "AskDeleteImport.h"

#include "Unimport.h"

#include "platform/i18n/ResourceString.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The dialog is modal: its texts are those of the language it opens in.
VESK_RESOURCESTRING(AskDeleteImport, Caption, "Suppression d'import");
VESK_RESOURCESTRING(AskDeleteImport, Txt_Yes, "Oui");
VESK_RESOURCESTRING(AskDeleteImport, Txt_No, "Non");
VESK_RESOURCESTRING(AskDeleteImport, Cap_DeleteWorks, "Supprimer les œuvres créées");
VESK_RESOURCESTRING(AskDeleteImport, Cap_DeleteCodes, "Supprimer les codes œuvres / correspondances");
VESK_RESOURCESTRING(AskDeleteImport, Txt_WorksCount, "- %d œuvre(s)");
VESK_RESOURCESTRING(AskDeleteImport, Txt_CodesCount, "- %d code(s)");
VESK_RESOURCESTRING(AskDeleteImport, button_Unimport, "Désimporter");
VESK_RESOURCESTRING(AskDeleteImport, button_Cancel, "Annuler");

// An on/off switch showing "Oui" or "Non".
QCheckBox* onOff(QWidget* parent)
{
    // A new check box is unchecked and sends no toggled signal for that first state, so the "Non"
    // text is set here by hand.
    auto* s = new QCheckBox(Txt_No, parent);
    QObject::connect(s, &QCheckBox::toggled, s, [s](bool on) { s->setText(on ? Txt_Yes.text() : Txt_No.text()); });
    return s;
}

} // namespace

TFAskDeleteImport::TFAskDeleteImport(db::Connection& connection, int idimport, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskDeleteImport"));
    setWindowTitle(Caption);
    setModal(true);
    // Read before any widget is built, since the label needs the file name and the rows need the
    // counts. The figures are not refreshed while the dialog is open.
    const royalty::CreatedByImport n = royalty::CountCreatedByImport(connection, idimport);
    auto* root = new QVBoxLayout(this);
    lAsk = new QLabel(royalty::Msg_Caption.format({QString::number(idimport), n.nomfic}), this);
    lAsk->setObjectName(QStringLiteral("lAsk"));
    root->addWidget(lAsk);
    auto* form = new QFormLayout;
    swDeleteWorks = onOff(this);
    swDeleteWorks->setObjectName(QStringLiteral("swDeleteWorks"));
    swDeleteCodes = onOff(this);
    swDeleteCodes->setObjectName(QStringLiteral("swDeleteCodes"));
    // Captures by reference, so it may only be called inside this constructor. With 12 works the
    // first row shows the switch, then "- 12 œuvre(s)".
    auto row = [&](const QString& caption, const QString& count, QCheckBox* sw) {
        auto* line = new QHBoxLayout;
        line->addWidget(sw);
        line->addWidget(new QLabel(count, this));
        line->addStretch();
        form->addRow(caption, line);
    };
    row(Cap_DeleteWorks, Txt_WorksCount.format({QString::number(n.works)}), swDeleteWorks);
    row(Cap_DeleteCodes, Txt_CodesCount.format({QString::number(n.codes)}), swDeleteCodes);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bUnimport = new QPushButton(button_Unimport, this);
    bUnimport->setObjectName(QStringLiteral("bUnimport"));
    bCancel = new QPushButton(button_Cancel, this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bUnimport);
    buttons->addWidget(bCancel);
    root->addLayout(buttons);
    // Both ways out leave the switches as they stand, so they only mean something when the dialog
    // was accepted.
    connect(bUnimport, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace vesk
