#pragma once
// Every message and question the program shows goes through the installed
// Prompter, so that a start-up or an import can be driven without a person:
// the program installs the window prompter, tests install their own.

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class Answer { Ok, Cancel, Yes, No, Ignore };

class Prompter {
public:
    virtual ~Prompter();

    virtual void showMessage(const QString& text, MessageKind kind) = 0;
    // A question with the given buttons; the first is the default.
    virtual Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) = 0;
    // A notice that needs no answer (an alert toast in the program).
    virtual void notify(const QString& title, const QString& text) = 0;
    // A line of text (masked when secret); nothing when the user cancels.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt,
                                           const QString& initial, bool secret) = 0;

    // The prompter in use; message boxes when a QApplication exists,
    // standard error otherwise.
    static Prompter& current();
    // Installs a prompter (not owned); nullptr restores the default.
    static void install(Prompter* p);
};

// Shortcuts through the current prompter.
void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information);
Answer Ask(const QString& text, const QList<Answer>& buttons = {Answer::Yes, Answer::No},
           MessageKind kind = MessageKind::Confirmation);

} // namespace vesk
