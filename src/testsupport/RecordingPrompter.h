#pragma once
// A prompter for tests: records every message and question, and answers
// from a queue the test fills (No, or Cancel, when the queue is empty).

#include "shell/Prompter.h"

#include <QQueue>
#include <QStringList>

namespace vesk::test {

class RecordingPrompter final : public Prompter {
public:
    RecordingPrompter() { Prompter::install(this); }
    ~RecordingPrompter() override { Prompter::install(nullptr); }

    QStringList messages; // in order, questions included
    QQueue<Answer> answers;
    QQueue<std::optional<QString>> texts;

    void showMessage(const QString& text, MessageKind) override { messages << text; }
    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind) override
    {
        messages << text;
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons.contains(Answer::Cancel) ? Answer::Cancel : Answer::No;
    }
    void notify(const QString& title, const QString& text) override
    {
        messages << title + QStringLiteral(" / ") + text;
    }
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString&, bool) override
    {
        messages << caption + QStringLiteral(" / ") + prompt;
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
};

} // namespace vesk::test
