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

// A message as its box shows it: the sentence users read, the box's title
// (the program's name when empty) and, behind the box's details, what a
// support person needs (a database error's SQLSTATE, statement and the
// server's own text).
struct Message {
    QString text;
    MessageKind kind = MessageKind::Information;
    QString title;
    QString details;
};

class Prompter {
public:
    virtual ~Prompter();

    virtual void showMessage(const QString& text, MessageKind kind) = 0;
    // A question with the given buttons; the first is the default.
    virtual Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) = 0;
    // The same with a title and details; a prompter that has no use for
    // them shows the text alone.
    virtual void show(const Message& m) { showMessage(m.text, m.kind); }
    virtual Answer askMessage(const Message& m, const QList<Answer>& buttons) { return ask(m.text, buttons, m.kind); }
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

// Messages to standard error (details included); every question is
// answered Cancel when it offers Cancel, else No; no text is ever typed.
class ConsolePrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind kind) override;
    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind kind) override;
    void show(const Message& m) override;
    void notify(const QString& title, const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial,
                                   bool secret) override;
};

// Shortcuts through the current prompter; an empty title gives the box the
// program's name.
void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information, const QString& title = {});
void ShowMessage(const Message& message);
Answer Ask(const QString& text, const QList<Answer>& buttons = {Answer::Yes, Answer::No},
           MessageKind kind = MessageKind::Confirmation, const QString& title = {});
// The one handler of a failure that leaves an action or an event: its
// message (FailureMessage: a database error's sentence, its detail behind
// the box's details) in the error box, after which the program goes on.
// Never throws itself.
void ShowFailure(std::exception_ptr failure = std::current_exception());
// Runs a step of a window's action; a failure is shown as an error (through
// ShowFailure) and the window goes on. Says whether the step ran to its end.
bool ShowFailures(const std::function<void()>& step);

} // namespace vesk
