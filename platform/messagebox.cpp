/*
 * Shows a message box, or hands the message to an installed answerer instead, and returns the
 * answer code either way. The style number is taken apart into a button set (low three bits), an
 * icon (mask 0x70) and a default button (256 or 512). MsgBox goes through Show, and Show asks the
 * nested loop guard before anything else. The answerer is one process-wide function, which
 * ScriptedAnswerer swaps in for its own lifetime.
 */
#include "messagebox.h"
#include "nestedloop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
MessageBoxService::Answerer &answerer()
{
    static MessageBoxService::Answerer a;
    return a;
}

// Pairs a Qt button with the answer code callers compare against. The order in the list matters,
// as the default button is picked by position.
struct ButtonSpec
{
    QMessageBox::StandardButton button;
    int answer;
};

QList<ButtonSpec> buttonsFor(int style)
{
    // Style 36 (32 + 4) gives 4 here, so Yes and No. The unassigned values 6 and 7 get a lone OK.
    switch (style & 7) {
    case MsgStyle::OkCancel:
        return {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgStyle::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgAnswer::Abort}, {QMessageBox::Retry, MsgAnswer::Retry}, {QMessageBox::Ignore, MsgAnswer::Ignore}};
    case MsgStyle::YesNoCancel:
        return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgStyle::YesNo:
        return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
    case MsgStyle::RetryCancel:
        return {{QMessageBox::Retry, MsgAnswer::Retry}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    default:
        return {{QMessageBox::Ok, MsgAnswer::Ok}};
    }
}
} // namespace

int MessageBoxService::defaultAnswer(int style)
{
    QList<ButtonSpec> b = buttonsFor(style);
    int index = (style & MsgStyle::DefaultButton3) ? 2 : (style & MsgStyle::DefaultButton2) ? 1 : 0;
    // A style may name a button its set lacks: OK only with 256 asks for index 1 of one button,
    // and falls back to the first.
    if (index >= b.size())
        index = 0;
    return b.at(index).answer;
}

int MessageBoxService::Show(QString &prompt, int &number, int &style, QString &title)
{
    // Comes before the answerer, so a message under an open transaction is refused in scripted
    // tests too.
    NestedLoop::check(NestedLoop::Kind::MessageBox);
    ShownMessage m{prompt, number, style, title};
    if (answerer())
        return answerer()(m);

    QMessageBox box;
    box.setText(prompt);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    switch (style & 0x70) {
    case MsgStyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgStyle::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgStyle::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgStyle::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
    }
    QList<ButtonSpec> specs = buttonsFor(style);
    QMessageBox::StandardButtons all;
    for (const ButtonSpec &s : specs)
        all |= s.button;
    box.setStandardButtons(all);
    int index = (style & MsgStyle::DefaultButton3) ? 2 : (style & MsgStyle::DefaultButton2) ? 1 : 0;
    if (index < specs.size())
        box.setDefaultButton(specs.at(index).button);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const ButtonSpec &s : specs)
        if (clicked && box.standardButton(clicked) == s.button)
            return s.answer;
    // Closed without a button: Cancel where there is one, else the default.
    for (const ButtonSpec &s : specs)
        if (s.answer == MsgAnswer::Cancel)
            return s.answer;
    return defaultAnswer(style);
}

void MessageBoxService::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

bool MessageBoxService::hasAnswerer()
{
    return bool(answerer());
}

int MsgBox(const QString &prompt, int style, const QString &title)
{
    // Show takes non-const references, so the constant arguments need local copies.
    QString p = prompt, t = title;
    int n = 0, s = style;
    MessageBoxService box;
    return box.Show(p, n, s, t);
}

ScriptedAnswerer::ScriptedAnswerer()
{
    m_previous = answerer();
    // The lambda holds this object's address, so the object must outlive its installation. The
    // message is recorded before onShown runs, and the answer is picked after it, so onShown can
    // still queue the answer for the current message.
    MessageBoxService::setAnswerer([this](const ShownMessage &m) {
        m_shown.append(m);
        if (onShown)
            onShown(m);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return MessageBoxService::defaultAnswer(m.style);
    });
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    // Nested answerers must be destroyed in reverse order of creation for this to bring back the
    // right one.
    MessageBoxService::setAnswerer(m_previous);
}
