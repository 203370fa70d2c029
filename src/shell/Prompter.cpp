#include "Prompter.h"

#include "platform/ui/AlertWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>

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

class WindowPrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind kind) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return;
        }
        QMessageBox box(icon(kind), QCoreApplication::applicationName(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }

    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return buttons.contains(Answer::Cancel) ? Answer::Cancel : Answer::No;
        }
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
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
            return;
        }
        static ui::AlertManager alerts(5000);
        alerts.show(title, text);
    }

    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool secret) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        bool ok = false;
        const QString t = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
        if (!ok)
            return std::nullopt;
        return t;
    }

private:
    static QMessageBox::Icon icon(MessageKind k)
    {
        switch (k) {
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Confirmation: return QMessageBox::Question;
        }
        return QMessageBox::NoIcon;
    }
};

Prompter* installed = nullptr;
} // namespace

Prompter::~Prompter() = default;

Prompter& Prompter::current()
{
    static WindowPrompter fallback;
    return installed ? *installed : fallback;
}

void Prompter::install(Prompter* p) { installed = p; }

void ShowMessage(const QString& text, MessageKind kind) { Prompter::current().showMessage(text, kind); }

Answer Ask(const QString& text, const QList<Answer>& buttons, MessageKind kind)
{
    return Prompter::current().ask(text, buttons, kind);
}

} // namespace vesk
