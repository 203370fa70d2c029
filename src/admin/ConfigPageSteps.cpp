/*
 * Lets configuration pages post, cancel or ask about a data set without testing its state first:
 * one not being edited is left alone.
 */
#include "ConfigPageSteps.h"

#include "shell/Prompter.h"

namespace vesk {

void PostIfEditing(db::DataSet& ds)
{
    if (ds.isEditing())
        ds.post();
}

void CancelIfEditing(db::DataSet& ds)
{
    if (ds.isEditing())
        ds.cancel();
}

void AskToSave(db::DataSet& ds, const QString& question, bool& canClose)
{
    if (!ds.isEditing())
        return;
    switch (Ask(question, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
    case Answer::Yes: ds.post(); break;
    case Answer::No: ds.cancel(); break;
    // canClose is only ever lowered, so an earlier refusal stands.
    default: canClose = false; break;
    }
}

} // namespace vesk
