#include "Prompter.h"

#include "platform/core/Failure.h"

#include <cstdio>

namespace vesk {

void ConsolePrompter::showMessage(const QString& text, MessageKind)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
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

void ShowMessage(const QString& text, MessageKind kind)
{
    Prompter::current().showMessage(text, kind);
}

bool ShowFailures(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (...) {
        ShowFailure();
    }
    return false;
}

Answer Ask(const QString& text, const QList<Answer>& buttons, MessageKind kind)
{
    return Prompter::current().ask(text, buttons, kind);
}

void ShowFailure(std::exception_ptr failure)
{
    const QString text = FailureText(failure);
    try {
        Prompter::current().showMessage(text, MessageKind::Error);
    } catch (...) {
        // The error box itself failed: the text goes to standard error.
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

} // namespace vesk
