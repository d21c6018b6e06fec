#pragma once
// The common dialog's file boxes and the input box, through one service so
// that tests and scenario scripts can answer them (as MessageBoxService does
// for messages).

#include <QString>
#include <functional>

class QWidget;

namespace FileDialogs {

enum class Mode { Open, Save };

struct Request
{
    Mode mode = Mode::Open;
    QString caption;
    QString folder;   // where the box starts
    QString filter;   // "Excel (*.xlsx);;All files (*)"
};

// Shows the box modally and returns the chosen path, or "" when cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder = QString(),
                        const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder = QString(),
                        const QString &filter = QString());

// Replaces how the boxes are answered (tests); an empty function restores
// the real dialog. The answerer returns the path ("" for Cancel).
using Answerer = std::function<QString(const Request &)>;
void setAnswerer(Answerer answerer);

} // namespace FileDialogs

namespace InputBoxes {

struct Request
{
    QString prompt;
    QString title;
    QString text; // shown in the box at first
};

// The input box: a prompt (line breaks kept), a box and OK / Cancel, shown
// modally. Returns the typed text, or "" when cancelled.
QString inputBox(QWidget *parent, const QString &prompt, const QString &title = QString(),
                 const QString &text = QString());

// Replaces how the box is answered (tests); an empty function restores the
// real box. The answerer returns the text ("" for Cancel).
using Answerer = std::function<QString(const Request &)>;
void setAnswerer(Answerer answerer);

} // namespace InputBoxes
