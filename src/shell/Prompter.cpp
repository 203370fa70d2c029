/*
 * Sends the program's messages and questions to whichever prompter is in use and holds the console
 * prompter, which writes to standard error and never waits for input. The free functions ask
 * Prompter::current() at each call, so a prompter installed in between takes effect at once. The
 * two pointers own nothing: whoever sets one keeps its object alive until it is replaced.
 */
#include "Prompter.h"

#include "FailureMessage.h"

#include "platform/core/Failure.h"

#include <cstdio>

namespace vesk {

void ConsolePrompter::showMessage(const QString& text, MessageKind)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void ConsolePrompter::show(const Message& m)
{
    // No line break follows the title, so "Import" with the text "Done" comes out as "Import:
    // Done".
    if (!m.title.isEmpty())
        std::fprintf(stderr, "%s: ", qPrintable(m.title));
    showMessage(m.text, m.kind);
    if (!m.details.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(m.details));
}

Answer ConsolePrompter::ask(const QString& text, const QList<Answer>& buttons, MessageKind)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return buttons.contains(Answer::Cancel) ? Answer::Cancel : Answer::No;
}

void ConsolePrompter::notify(const QString& title, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

std::optional<QString> ConsolePrompter::askText(const QString&, const QString&, const QString&, bool)
{
    return std::nullopt;
}

namespace {
Prompter* installed = nullptr;
Prompter* programDefault = nullptr;
} // namespace

Prompter::~Prompter() = default;

Prompter& Prompter::current()
{
    static ConsolePrompter console;
    if (installed)
        return *installed;
    return programDefault ? *programDefault : console;
}

void Prompter::install(Prompter* p)
{
    installed = p;
}

void Prompter::setDefault(Prompter* p)
{
    programDefault = p;
}

void ShowMessage(const QString& text, MessageKind kind, const QString& title)
{
    // Without a title the short virtual is enough; a title needs the Message form to carry it.
    if (title.isEmpty())
        Prompter::current().showMessage(text, kind);
    else
        Prompter::current().show({text, kind, title, {}});
}

void ShowMessage(const Message& message)
{
    Prompter::current().show(message);
}

bool ShowFailures(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (...) {
        // The default argument takes std::current_exception() here, so the call has to stay inside
        // the handler.
        ShowFailure();
    }
    return false;
}

Answer Ask(const QString& text, const QList<Answer>& buttons, MessageKind kind, const QString& title)
{
    if (title.isEmpty())
        return Prompter::current().ask(text, buttons, kind);
    return Prompter::current().askMessage({text, kind, title, {}}, buttons);
}

void ShowFailure(std::exception_ptr failure)
{
    // Built before the try, so that the handler below can still print it.
    const Message message = FailureMessage(failure);
    try {
        ShowMessage(message);
    } catch (...) {
        // The error box itself failed: the text goes to standard error.
        std::fprintf(stderr, "%s\n%s\n", qPrintable(message.text), qPrintable(message.details));
    }
}

} // namespace vesk
