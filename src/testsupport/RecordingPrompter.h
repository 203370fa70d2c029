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
    QStringList titles;   // each message's title and details, at its index
    QStringList details;  // (empty where none was given): clear() all three
    QQueue<Answer> answers;
    QQueue<std::optional<QString>> texts;

    void clear()
    {
        messages.clear();
        titles.clear();
        details.clear();
    }

    void showMessage(const QString& text, MessageKind) override { record(text); }
    void show(const Message& m) override { record(m.text, m.title, m.details); }
    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind) override
    {
        return answer(text, {}, buttons);
    }
    Answer askMessage(const Message& m, const QList<Answer>& buttons) override
    {
        return answer(m.text, m.title, buttons);
    }
    void notify(const QString& title, const QString& text) override { record(title + QStringLiteral(" / ") + text); }
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString&, bool) override
    {
        record(caption + QStringLiteral(" / ") + prompt);
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }

private:
    void record(const QString& text, const QString& title = {}, const QString& detail = {})
    {
        messages << text;
        titles << title;
        details << detail;
    }
    Answer answer(const QString& text, const QString& title, const QList<Answer>& buttons)
    {
        record(text, title);
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons.contains(Answer::Cancel) ? Answer::Cancel : Answer::No;
    }
};

} // namespace vesk::test
