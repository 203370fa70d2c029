#include "AskDeleteImport.h"

#include "Unimport.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// An on/off switch showing "Oui" or "Non".
QCheckBox* onOff(QWidget* parent)
{
    auto* s = new QCheckBox(QStringLiteral("Non"), parent);
    QObject::connect(s, &QCheckBox::toggled, s,
                     [s](bool on) { s->setText(on ? QStringLiteral("Oui") : QStringLiteral("Non")); });
    return s;
}

} // namespace

TFAskDeleteImport::TFAskDeleteImport(db::Connection& connection, int idimport, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskDeleteImport"));
    setWindowTitle(QStringLiteral("Suppression d'import"));
    setModal(true);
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
    auto row = [&](const QString& caption, const QString& count, QCheckBox* sw) {
        auto* line = new QHBoxLayout;
        line->addWidget(sw);
        line->addWidget(new QLabel(count, this));
        line->addStretch();
        form->addRow(caption, line);
    };
    row(QStringLiteral("Supprimer les œuvres créées"), QStringLiteral("- %1 œuvre(s)").arg(n.works), swDeleteWorks);
    row(QStringLiteral("Supprimer les codes œuvres / correspondances"), QStringLiteral("- %1 code(s)").arg(n.codes),
        swDeleteCodes);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bUnimport = new QPushButton(QStringLiteral("Désimporter"), this);
    bUnimport->setObjectName(QStringLiteral("bUnimport"));
    bCancel = new QPushButton(QStringLiteral("Annuler"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bUnimport);
    buttons->addWidget(bCancel);
    root->addLayout(buttons);
    connect(bUnimport, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace vesk
