#pragma once
// Captions of the analyses' windows in the interface language: the labels
// a form layout made for its rows named after their fields ("l" + the
// field's name), so that they find their texts like any other named
// widget; the fixed items of a list box from resource strings, again on
// every switch of language.

#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayoutItem>

#include <vector>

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

// Fills the box with the items' texts in the current language and keeps
// them there on every later switch; the chosen item stays chosen. A null
// item is an empty line.
inline void FollowItemTexts(QComboBox* box, std::vector<const i18n::ResourceString*> items)
{
    auto apply = [box, items] {
        for (int i = 0; i < int(items.size()); ++i) {
            const i18n::ResourceString* item = items[size_t(i)];
            const QString text = item ? item->text() : QString();
            if (i < box->count())
                box->setItemText(i, text);
            else
                box->addItem(text);
        }
    };
    apply();
    QObject::connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, box, apply);
}

} // namespace vesk
