#pragma once
// Names the labels a form layout made for its rows after their fields
// ("l" + the field's name), so that the window's captions find their texts
// in the interface language like any other named widget.

#include <QFormLayout>
#include <QLabel>
#include <QLayoutItem>

namespace vesk {

inline void NameFormLabels(QFormLayout* form)
{
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        QWidget* field = fieldItem ? fieldItem->widget() : nullptr;
        if (label && label->objectName().isEmpty() && field && !field->objectName().isEmpty())
            label->setObjectName(QStringLiteral("l") + field->objectName());
    }
}

} // namespace vesk
