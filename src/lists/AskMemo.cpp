/*
 * Lays the prompt out in code and ties its two buttons to QDialog's accept and reject, so the
 * dialog's result tells the caller whether to go on and read Lines().
 */
#include "AskMemo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TFAskMemo::TFAskMemo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskMemo"));
    resize(635, 430);
    auto* v = new QVBoxLayout(this);
    l1 = new QLabel(this);
    l1->setWordWrap(true);
    v->addWidget(l1);
    m1 = new QPlainTextEdit(this);
    v->addWidget(m1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bCancel = new QPushButton(QStringLiteral("Annuler"), this);
    bOk = new QPushButton(QStringLiteral("Ok"), this);
    bOk->setDefault(true);
    buttons->addWidget(bCancel);
    buttons->addWidget(bOk);
    v->addLayout(buttons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TFAskMemo::Lines() const
{
    const QString text = m1->toPlainText();
    // Splitting an empty string would give one empty entry, so an empty memo is answered apart,
    // with no lines; "a" and a line break give "a" and "".
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace vesk
