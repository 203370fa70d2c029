#pragma once
// Every message and question the program shows goes through the current
// Prompter, so that a start-up or an import can be driven without a person:
// the program makes message boxes its default (MessageBoxPrompter.h), tests
// install their own; without either, the console answers.

#include <QList>
#include <QString>

#include <exception>
#include <functional>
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
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                           bool secret) = 0;

    // The prompter in use: the installed one, else the default, else the
    // console.
    static Prompter& current();
    // Installs a prompter for a while (not owned); nullptr restores the default.
    static void install(Prompter* p);
    // The program's own prompter (not owned), used while none is installed.
    static void setDefault(Prompter* p);
};

// Messages to standard error; every question is answered Cancel when it
// offers Cancel, else No; no text is ever typed.
class ConsolePrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind kind) override;
    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) override;
    void notify(const QString& title, const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool secret) override;
};

// Shortcuts through the current prompter.
void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information);
Answer Ask(const QString& text, const QList<Answer>& buttons = {Answer::Yes, Answer::No},
           MessageKind kind = MessageKind::Confirmation);
// The one handler of a failure that leaves an action or an event: its text
// (FailureText) in the error box, after which the program goes on. Never
// throws itself.
void ShowFailure(std::exception_ptr failure = std::current_exception());
// Runs a step of a window's action; a failure is shown as an error (through
// ShowFailure) and the window goes on. Says whether the step ran to its end.
bool ShowFailures(const std::function<void()>& step);

} // namespace vesk
