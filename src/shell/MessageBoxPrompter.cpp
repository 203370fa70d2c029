#include "MessageBoxPrompter.h"

#include "Prompter.h"

#include "platform/ui/AlertWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vesk {

namespace {
QMessageBox::StandardButton toButton(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon icon(MessageKind k)
{
    switch (k) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

bool haveWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class MessageBoxPrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind kind) override
    {
        if (!haveWindows())
            return m_console.showMessage(text, kind);
        QMessageBox box(icon(kind), QCoreApplication::applicationName(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }

    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) override
    {
        if (!haveWindows())
            return m_console.ask(text, buttons, kind);
        QMessageBox box(icon(kind), QCoreApplication::applicationName(), text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        for (Answer a : buttons)
            box.addButton(toButton(a));
        if (!buttons.isEmpty())
            box.setDefaultButton(toButton(buttons.first()));
        const int r = box.exec();
        for (Answer a : buttons)
            if (r == toButton(a))
                return a;
        return buttons.contains(Answer::Cancel) ? Answer::Cancel : Answer::No;
    }

    void notify(const QString& title, const QString& text) override
    {
        if (!haveWindows())
            return m_console.notify(title, text);
        static ui::AlertManager alerts(5000);
        alerts.show(title, text);
    }

    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool secret) override
    {
        if (!haveWindows())
            return m_console.askText(caption, prompt, initial, secret);
        bool ok = false;
        const QString t = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
        if (!ok)
            return std::nullopt;
        return t;
    }

private:
    ConsolePrompter m_console;
};
} // namespace

void InstallMessageBoxPrompter()
{
    static MessageBoxPrompter prompter;
    Prompter::setDefault(&prompter);
}

} // namespace vesk
