#pragma once
// Where the program's windows live. The main window installs itself as the
// host so that windows open as its child windows; without it, windows are
// top-level. ShowOrCreateForm opens one window of a class, or brings the
// open one to front. Beside the windows, the commands: work a subsystem
// offers the main window by name (the bulk import, the unattended backup).

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <functional>

namespace vesk {

class FormHost {
public:
    virtual ~FormHost();
    // The windows open now, in opening order.
    virtual QList<QWidget*> forms() const = 0;
    // Shows a new window in the host (the host owns it from then on).
    virtual void addForm(QWidget* form) = 0;
    // Brings an open window to front.
    virtual void activate(QWidget* form) = 0;

    static FormHost& current();
    static void install(FormHost* host); // nullptr: top-level windows
};

// The first open window of class T (or of a class derived from it) is
// brought to front; when there is none, a new one is made and shown.
template<typename T, typename... Args> T* ShowOrCreateForm(Args&&... args)
{
    FormHost& host = FormHost::current();
    for (QWidget* w : host.forms())
        if (T* t = qobject_cast<T*>(w)) {
            host.activate(t);
            return t;
        }
    T* t = new T(std::forward<Args>(args)...);
    host.addForm(t);
    return t;
}

// Windows of the subsystems, known by their class name, so that the ribbon
// can open them without linking their code: each subsystem registers a
// factory for its windows at start.
using FormFactory = std::function<QWidget*()>;
void RegisterFormClass(const QString& className, FormFactory factory);
bool FormClassRegistered(const QString& className);
// A new window of a registered class (nullptr when none is registered).
QWidget* CreateForm(const QString& className);
// The same as ShowOrCreateForm<T>, by class name.
QWidget* ShowOrCreateForm(const QString& className);
// The names of the registered windows.
QStringList RegisteredFormClasses();

// Commands of the subsystems, known by name, so that the main window runs
// them without linking their code: each subsystem registers its commands at
// start, as it registers its windows. A command gets the window it runs
// for (or none) and its arguments; windows that other subsystems open with
// arguments (the two works to merge, the model work of a group) are
// commands named after their window class.
using CommandHandler = std::function<void(QWidget* owner, const QVariantList& arguments)>;
// An empty handler takes the command away.
void RegisterCommand(const QString& name, CommandHandler handler);
bool CommandRegistered(const QString& name);
// Runs the command; false when none is registered under the name.
bool RunCommand(const QString& name, QWidget* owner, const QVariantList& arguments = {});
// The names of the registered commands.
QStringList RegisteredCommands();

} // namespace vesk
