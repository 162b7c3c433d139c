/*
 * Each call records what its box would show, then takes the oldest answer from the queue for that
 * kind of box. The queues are separate, so order matters only within one kind.
 */
#include "support/scripted.h"

void ScriptedDialogs::message(const QString& text)
{
    messages.append(text);
    // The text is already recorded here, so a message the hook itself causes is listed after it
    // and enters the hook again.
    if (whileMessageOpen)
        whileMessageOpen(text);
}

bool ScriptedDialogs::askYesNo(const QString& caption, const QString& text)
{
    questions.append(caption + QLatin1Char('|') + text);
    // With a single false queued, the first call returns false and the second true.
    if (answers_.empty())
        return true;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

Dialogs::Answer ScriptedDialogs::askYesNoCancel(const QString& caption, const QString& text)
{
    questions.append(caption + QLatin1Char('|') + text);
    if (choices_.empty())
        return Answer::Yes;
    const Answer answer = choices_.front();
    choices_.pop_front();
    return answer;
}

QString ScriptedDialogs::input(const QString& title, const QString& prompt, const QString& initial)
{
    // The initial text is left out of the record.
    questions.append(title + QLatin1Char('|') + prompt);
    if (inputs_.empty())
        return initial;
    QString text = inputs_.front();
    inputs_.pop_front();
    return text;
}

QString ScriptedDialogs::saveFileName(const QString& caption, const QString& suggested,
                                      const QString& filter)
{
    saveDialogs.append(caption + QLatin1Char('|') + suggested + QLatin1Char('|') + filter);
    if (fileNames_.empty())
        return {};
    QString path = fileNames_.front();
    fileNames_.pop_front();
    return path;
}
