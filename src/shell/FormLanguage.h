#pragma once
// The captions a window declares in its code follow the interface
// language: each named widget, action and menu of the window is looked up
// in the current language's texts under "@" + the window's class + "." +
// its object name + ".Caption" (its caption) and ".Hint" (its tooltip),
// as the main window does for its actions; the window's own title under
// "@" + class + ".Caption", a tab under its page's name + ".Caption", a
// vertical-grid row under its row's name + ".Caption", a data-grid column
// under the grid's name + "." + the column's field + ".Caption". A caption the
// language has no text for keeps the one the window gave it, and French
// brings back what the window gave. Windows opened through the form host
// follow from the moment they open until they close.

#include "platform/i18n/ResourceString.h"

#include <QString>

#include <vector>

class QComboBox;
class QFormLayout;
class QWidget;

namespace vesk {

// A window may name the class whose captions it shows in its property
// "veskCaptionClass" (an existing quote those of "TFFicheBMdoc:D").
//
// Puts the window's captions in the current language, and keeps them
// there on every later switch while the window lives.
void FollowInterfaceLanguage(QWidget* window);
// Puts the captions in the current language once.
void TranslateFormCaptions(QWidget* window);

// Names each unnamed label of the form's rows after its field (prefix + the
// field's object name), so that it finds its caption like any other named
// widget; the second form does so for every form layout of the window.
void NameFormLabels(QFormLayout* form, const QString& prefix = QStringLiteral("l"));
void NameFormLabels(QWidget* window, const QString& prefix);

// Fills the box with the items' texts in the current language and keeps
// them there on every later switch; the chosen item stays chosen. A null
// item is an empty line.
void FollowItemTexts(QComboBox* box, std::vector<const i18n::ResourceString*> items);

} // namespace vesk
