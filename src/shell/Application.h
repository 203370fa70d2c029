#pragma once
// The program's application object. A failure that leaves the handling of
// any event (a button or menu of any window, a timer, a key) reaches the
// user through ShowFailure, and the program goes on with its next event.
// The main window's actions catch theirs the same way, before it gets here.

#include <QApplication>

namespace vesk {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts (standard buttons, the file and print dialogs, the
// context menus of text boxes) in the interface language: loads Qt's
// translation of its base texts for that language from Qt's translations
// folder and loads it again at each switch of the language. Once is enough;
// a language Qt has no file for leaves its English texts.
void FollowInterfaceLanguageInQtTexts();

} // namespace vesk
