/*
 * Asks the user for a file path or a line of text, with one route for real boxes and scripted
 * answers. Each request first passes the nested loop check, then goes to the answerer if one is
 * set, else to Qt's modal dialog. The file boxes and the input box keep separate answerers, each
 * shared by the whole process until it is replaced.
 */
#include "filedialog.h"
#include "nestedloop.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace FileDialogs {

namespace {

Answerer &answerer()
{
    static Answerer a;
    return a;
}

QString ask(QWidget *parent, const Request &r)
{
    // Checked before the answerer is tried, so a scripted answer meets the same check as a real
    // box.
    NestedLoop::check(NestedLoop::Kind::Dialog);
    if (answerer())
        return answerer()(r);
    return r.mode == Mode::Open ? QFileDialog::getOpenFileName(parent, r.caption, r.folder, r.filter)
                                : QFileDialog::getSaveFileName(parent, r.caption, r.folder, r.filter);
}

} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return ask(parent, Request{Mode::Open, caption, folder, filter});
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return ask(parent, Request{Mode::Save, caption, folder, filter});
}

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace FileDialogs

namespace InputBoxes {

namespace {

Answerer &answerer()
{
    static Answerer a;
    return a;
}

} // namespace

QString inputBox(QWidget *parent, const QString &prompt, const QString &title, const QString &text)
{
    NestedLoop::check(NestedLoop::Kind::Dialog);
    if (answerer())
        return answerer()(Request{prompt, title, text});
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &ok);
    // Cancel and OK on an empty box both give an empty string to the caller.
    return ok ? typed : QString();
}

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace InputBoxes
