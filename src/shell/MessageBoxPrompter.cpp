/*
 * Shows messages, questions, notices and text prompts in Qt dialogs over the active window,
 * through one static prompter that becomes the default. Each call first looks for a QApplication
 * and, without one, goes to a console prompter kept as a member. The short forms wrap their
 * arguments in a Message and go on to the full ones, so a box is built in one place for messages
 * and in one for questions.
 */
#include "MessageBoxPrompter.h"

#include "Prompter.h"

#include "platform/i18n/ResourceString.h"
#include "platform/ui/AlertWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace vesk {

// The buttons' captions, in the interface language.
VESK_RESOURCESTRING(MessageBoxPrompter, Btn_Ok, "OK");
VESK_RESOURCESTRING(MessageBoxPrompter, Btn_Cancel, "Annuler");
VESK_RESOURCESTRING(MessageBoxPrompter, Btn_Yes, "&Oui");
VESK_RESOURCESTRING(MessageBoxPrompter, Btn_No, "&Non");
VESK_RESOURCESTRING(MessageBoxPrompter, Btn_Ignore, "&Ignorer");

namespace {
QString captionOf(Answer a)
{
    switch (a) {
    case Answer::Ok: return Btn_Ok.text();
    case Answer::Cancel: return Btn_Cancel.text();
    case Answer::Yes: return Btn_Yes.text();
    case Answer::No: return Btn_No.text();
    case Answer::Ignore: return Btn_Ignore.text();
    }
    return {};
}

// askMessage uses this mapping both ways, to add the buttons and to find the answer a click stands
// for, so two answers must not share a button.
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

// The title a Part gives the box, else the program's name.
QString titleOf(const Message& m)
{
    return m.title.isEmpty() ? QCoreApplication::applicationName() : m.title;
}

// The cast gives null for a plain QCoreApplication as well as for no application at all; Qt aborts
// when a widget is made in either case.
bool haveWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class MessageBoxPrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind kind) override { show({text, kind, {}, {}}); }

    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) override
    {
        return askMessage({text, kind, {}, {}}, buttons);
    }

    void show(const Message& m) override
    {
        if (!haveWindows())
            return m_console.show(m);
        QMessageBox box(icon(m.kind), titleOf(m), m.text, QMessageBox::Ok, QApplication::activeWindow());
        box.button(QMessageBox::Ok)->setText(captionOf(Answer::Ok));
        box.setDetailedText(m.details);
        box.exec();
    }

    Answer askMessage(const Message& m, const QList<Answer>& buttons) override
    {
        if (!haveWindows())
            return m_console.askMessage(m, buttons);
        QMessageBox box(icon(m.kind), titleOf(m), m.text, QMessageBox::NoButton, QApplication::activeWindow());
        for (Answer a : buttons)
            box.addButton(toButton(a))->setText(captionOf(a));
        // An empty list has no first element to take. With Yes and No offered, Enter answers Yes.
        if (!buttons.isEmpty())
            box.setDefaultButton(toButton(buttons.first()));
        box.setDetailedText(m.details);
        const int r = box.exec();
        for (Answer a : buttons)
            if (r == toButton(a))
                return a;
        // Reached when the result is none of the offered buttons. With an empty list Qt adds an OK
        // button itself, nothing matches it and the answer is No.
        return buttons.contains(Answer::Cancel) ? Answer::Cancel : Answer::No;
    }

    void notify(const QString& title, const QString& text) override
    {
        if (!haveWindows())
            return m_console.notify(title, text);
        // Made at the first notice, thus after the check for a QApplication, and kept for the
        // later ones.
        static ui::AlertManager alerts(5000);
        alerts.show(title, text);
    }

    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool secret) override
    {
        if (!haveWindows())
            return m_console.askText(caption, prompt, initial, secret);
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setTextValue(initial);
        dialog.setOkButtonText(captionOf(Answer::Ok));
        dialog.setCancelButtonText(captionOf(Answer::Cancel));
        // No value means cancelled; an empty text that was accepted comes back as an empty string.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

private:
    ConsolePrompter m_console;
};
} // namespace

void InstallMessageBoxPrompter()
{
    // setDefault keeps only the pointer, so the object has to live as long as the program; a
    // second call sets the same one again.
    static MessageBoxPrompter prompter;
    Prompter::setDefault(&prompter);
}

} // namespace vesk
