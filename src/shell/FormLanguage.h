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

class QWidget;

namespace vesk {

// Puts the window's captions in the current language, and keeps them
// there on every later switch while the window lives.
void FollowInterfaceLanguage(QWidget* window);
// Puts the captions in the current language once.
void TranslateFormCaptions(QWidget* window);

} // namespace vesk
