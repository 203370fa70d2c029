#include "FormHost.h"

#include <QApplication>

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

} // namespace vesk
