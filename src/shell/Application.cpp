#include "Application.h"

#include "Prompter.h"

namespace vesk {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowFailure();
        return false;
    }
}

} // namespace vesk
