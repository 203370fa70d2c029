/*
 * Keeps track of where windows open and of the factories and commands that subsystems register by
 * name. ShowOrCreateForm asks the current host for its open windows, activates a match, or else
 * builds one through CreateForm and gives it to the host. The current host is the installed one,
 * or a built-in top-level host when there is none. Registrations live in two static maps, where a
 * later one under the same name replaces the earlier.
 */
#include "FormHost.h"

#include "FormLanguage.h"

#include <QApplication>
#include <QHash>

namespace vesk {

namespace {
// Without a main window: top-level windows that free themselves when closed.
class TopLevelHost final : public FormHost {
public:
    QList<QWidget*> forms() const override
    {
        QList<QWidget*> open;
        // A QPointer turns null when its widget is deleted, so windows already closed are skipped
        // here; their entries stay in the list.
        for (const QPointer<QWidget>& w : m_forms)
            if (w)
                open << w.data();
        return open;
    }
    void addForm(QWidget* form) override
    {
        form->setAttribute(Qt::WA_DeleteOnClose);
        m_forms << form;
        // Done before show() so that the window first appears with its captions already
        // translated.
        FollowInterfaceLanguage(form);
        form->show();
    }
    void activate(QWidget* form) override
    {
        form->showNormal();
        form->raise();
        form->activateWindow();
    }

private:
    QList<QPointer<QWidget>> m_forms;
};

// Not owned: nothing here deletes the host, so it must outlive its use or be replaced through
// install() first.
FormHost* installed = nullptr;
} // namespace

FormHost::~FormHost() = default;

FormHost& FormHost::current()
{
    static TopLevelHost fallback;
    return installed ? *installed : fallback;
}

void FormHost::install(FormHost* host)
{
    installed = host;
}

namespace {
// The registries by name: one for windows, one for commands.
template<typename Entry> QHash<QString, Entry>& registry()
{
    // Each Entry type gets its own instance of this function and so its own map; a window and a
    // command may share a name.
    static QHash<QString, Entry> map;
    return map;
}
QHash<QString, FormFactory>& factories()
{
    return registry<FormFactory>();
}
QHash<QString, CommandHandler>& commands()
{
    return registry<CommandHandler>();
}
} // namespace

void RegisterFormClass(const QString& className, FormFactory factory)
{
    factories().insert(className, std::move(factory));
}

bool FormClassRegistered(const QString& className)
{
    return factories().contains(className);
}

QWidget* CreateForm(const QString& className)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    QWidget* w = (*it)();
    if (w)
        w->setProperty("veskFormClass", className); // found again by this name
    return w;
}

void RegisterCommand(const QString& name, CommandHandler handler)
{
    if (handler)
        commands().insert(name, std::move(handler));
    else
        commands().remove(name);
}

bool CommandRegistered(const QString& name)
{
    return commands().contains(name);
}

bool RunCommand(const QString& name, QWidget* owner, const QVariantList& arguments)
{
    const auto it = commands().constFind(name);
    if (it == commands().constEnd())
        return false;
    // A copy: the command may register commands while it runs.
    const CommandHandler handler = *it;
    handler(owner, arguments);
    return true;
}

QStringList RegisteredFormClasses()
{
    return factories().keys();
}

QStringList RegisteredCommands()
{
    return commands().keys();
}

QWidget* ShowOrCreateForm(const QString& className)
{
    FormHost& host = FormHost::current();
    const QByteArray name = className.toLatin1();
    for (QWidget* w : host.forms())
        if (w->inherits(name.constData()) || w->property("veskFormClass").toString() == className) {
            host.activate(w);
            return w;
        }
    QWidget* w = CreateForm(className);
    if (w)
        host.addForm(w);
    return w;
}

} // namespace vesk
