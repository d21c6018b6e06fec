#pragma once
// The suite's one message box. Every message of every component goes
// through it, so tests can answer it and read what was shown.

#include <QString>
#include <QList>
#include <functional>

struct ShownMessage
{
    QString prompt;
    int number = 0; // 10 for most messages, 20 for the two long warnings, 0 for the plain box
    int style = 0;  // button set + icon
    QString title;
};

// Standard style codes: a button set plus an icon.
namespace MsgStyle {
enum : int {
    OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5,
    Critical = 16, Question = 32, Exclamation = 48, Information = 64,
    DefaultButton2 = 256, DefaultButton3 = 512,
};
}

// Standard answer codes.
namespace MsgAnswer {
enum : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}

class MessageBoxService
{
public:
    // Shows the message modally and returns the answer code. The arguments
    // are taken by reference, as the components pass them; none is changed.
    int Show(QString &prompt, int &number, int &style, QString &title);

    // The answer a box of this style gives when dismissed with its default
    // button (OK or Yes, or the second/third button when the style says so).
    static int defaultAnswer(int style);

    // Replaces how messages are answered (tests install a scripted answerer);
    // an empty function restores the real message box.
    using Answerer = std::function<int(const ShownMessage &)>;
    static void setAnswerer(Answerer a);
    static bool hasAnswerer();
};

// The plain message box of the forms runtime (MsgBox): same service, number 0.
int MsgBox(const QString &prompt, int style = 0, const QString &title = QString());

// For tests: answers each message with the next scripted answer (or the
// box's default answer when none is left) and records every message shown.
// Installing it replaces any earlier answerer; destroying it restores the one
// it replaced.
class ScriptedAnswerer
{
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer &) = delete;
    ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

    void answerNext(int answer) { m_answers.append(answer); }
    const QList<ShownMessage> &shown() const { return m_shown; }
    ShownMessage last() const { return m_shown.isEmpty() ? ShownMessage{} : m_shown.last(); }
    int count() const { return int(m_shown.size()); }
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear() { m_shown.clear(); }
    // Called for each message before it is answered (after recording).
    std::function<void(const ShownMessage &)> onShown;

private:
    QList<int> m_answers;
    QList<ShownMessage> m_shown;
    MessageBoxService::Answerer m_previous;
};
