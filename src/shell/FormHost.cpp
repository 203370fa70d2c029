#include "FormHost.h"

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
        for (const QPointer<QWidget>& w : m_forms)
            if (w)
                open << w.data();
        return open;
    }
    void addForm(QWidget* form) override
    {
        form->setAttribute(Qt::WA_DeleteOnClose);
        m_forms << form;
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

FormHost* installed = nullptr;
} // namespace

FormHost::~FormHost() = default;

FormHost& FormHost::current()
{
    static TopLevelHost fallback;
    return installed ? *installed : fallback;
}

void FormHost::install(FormHost* host) { installed = host; }

namespace {
QHash<QString, FormFactory>& factories()
{
    static QHash<QString, FormFactory> map;
    return map;
}
} // namespace

void RegisterFormClass(const QString& className, FormFactory factory)
{
    factories().insert(className, std::move(factory));
}

bool FormClassRegistered(const QString& className) { return factories().contains(className); }

QWidget* CreateForm(const QString& className)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    QWidget* w = (*it)();
    if (w)
        w->setProperty("veskFormClass", className);  // found again by this name
    return w;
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

namespace {
QHash<QString, FormCommand>& commands()
{
    static QHash<QString, FormCommand> map;
    return map;
}
} // namespace

void RegisterFormCommand(const QString& className, FormCommand command)
{
    commands().insert(className, std::move(command));
}

bool FormCommandRegistered(const QString& className) { return commands().contains(className); }

bool RunFormCommand(const QString& className, const QVariantList& args)
{
    const auto it = commands().constFind(className);
    if (it == commands().constEnd() || !*it)
        return false;
    (*it)(args);
    return true;
}

} // namespace vesk
