/*
 * Supplies small helpers for forms: message boxes, a wait that keeps events running, checks on
 * number input, and text selection for edit and combo boxes. The key filters judge one keystroke
 * against the text already there, whereas IsDecimalText judges a whole text and so also covers
 * pasting. SetComboText decides which text to show and leaves it to detail::showComboText to
 * handle editable and list-only boxes.
 */
#include "moften.h"

#include "internal.h"

#include "core/PlumeMemory/clsmemory.h"

#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/nestedloop.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextEdit>
#include <QThread>

#include <cmath>

namespace CharSets {
const QString Full = QStringLiteral("~!*@`^&_+|';:\"<>\\");
const QString Basic = QStringLiteral("~|'");
const QString ReportFilter = QStringLiteral("%|*\"'");
const QString VehicleLog = QStringLiteral("~|'*\\");
const QString GspFiles = QStringLiteral("~*|'\\");
const QString Publishing = QStringLiteral("~'|");
const QString DocumentTitle = QStringLiteral("/\"<>|");
const QString ReceiveFolder = QStringLiteral("/\\:\"<>|");
const QString Accounts = QStringLiteral("~`|';:\\");
const QString CompanyDetails = QStringLiteral("~!*`^&_+|';:\"<>\\");
} // namespace CharSets

namespace mOften {

int ShowMessageBox(const QString &prompt, int number, int style, const QString &title)
{
    // Local copies keep whatever Show does to its arguments from reaching the caller.
    QString p = prompt, t = title;
    int n = number, s = style;
    MessageBoxService box;
    return box.Show(p, n, s, t);
}

void SayNotDone(const QString &why)
{
    ShowMessageBox(QStringLiteral("操作没有完成，数据库保持原样。") + why, 10, MsgStyle::OkOnly,
                   QStringLiteral("请注意"));
}

void WaitMilliseconds(int milliseconds)
{
    NestedLoop::check(NestedLoop::Kind::Wait);
    QElapsedTimer clock;
    clock.start();
    // The test comes last so that even a wait of 0 handles events once. The wait ends only when
    // the elapsed whole milliseconds exceed the request, so 40 ends at 41 or later.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Checked again because event handlers may have used up the time; the short sleep keeps
        // the loop from spinning at full load.
        if (clock.elapsed() <= milliseconds)
            QThread::usleep(500);
    } while (clock.elapsed() <= milliseconds);
}

namespace {
constexpr int KeyBackspace = 8;
constexpr int KeyPoint = 46;
constexpr int KeyMinus = 45;
bool isDigit(int k) { return k >= 48 && k <= 57; }
} // namespace

void FilterDecimalKey(const QString &currentText, int &keyCode)
{
    if (currentText.contains(QLatin1Char('.')) && keyCode == KeyPoint)
        keyCode = 0;
    // Backspace must be let through by name, as control keys arrive here too; Enter (13) is
    // cancelled. A key already set to 0 stays 0.
    if (!isDigit(keyCode) && keyCode != KeyBackspace && keyCode != KeyPoint)
        keyCode = 0;
}

void FilterSignedDecimalKey(const QString &currentText, int &keyCode, int caretPosition)
{
    if (keyCode == KeyPoint && currentText.contains(QLatin1Char('.')))
        keyCode = 0;
    // With "5" a minus is kept at caret 0 and cancelled at caret 1; with "-5" it is cancelled
    // everywhere.
    if (keyCode == KeyMinus && (caretPosition != 0 || currentText.contains(QLatin1Char('-'))))
        keyCode = 0;
    if (!isDigit(keyCode) && keyCode != KeyMinus && keyCode != KeyBackspace && keyCode != KeyPoint)
        keyCode = 0;
}

bool IsDecimalText(const QString &text, bool withSign)
{
    const QString t = vb::Trim(text);
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit() also accepts digits of other scripts, such as full-width ones, hence the limit
        // to codes below 128.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char(',') && c != QLatin1Char('.')
            && !(withSign && i == 0 && c == QLatin1Char('-')))
            return false;
    }
    // Catches what the character test lets through, such as "1.2.3", a lone "." or empty text.
    return vb::IsNumeric(t);
}

bool IsSoundNumber(double x)
{
    // NaN and infinities fail, and so does the limit itself.
    return std::isfinite(x) && std::fabs(x) < SoundNumberLimit;
}

bool ContainsAnyChar(const QString &text, const QString &charSet)
{
    for (QChar c : text)
        if (charSet.contains(c, Qt::CaseSensitive))
            return true;
    return false;
}

void SelectAllText(QLineEdit *box)
{
    if (box)
        box->setSelection(0, int(box->text().size()));
}

void SelectAllText(QTextEdit *box)
{
    if (box)
        box->selectAll();
}

void SetComboText(QComboBox *combo, const QString &wanted)
{
    if (!combo)
        return;
    // A text that matches an item, apart from outer spaces, is left untouched even if `wanted`
    // differs. Otherwise `wanted` is shown, or the first item when `wanted` is empty, or nothing
    // when the list is empty too.
    QString current = vb::Trim(combo->currentText());
    for (int i = 0; i < combo->count(); ++i)
        if (vb::Trim(combo->itemText(i)) == current)
            return;
    detail::showComboText(combo, wanted.isEmpty() ? (combo->count() > 0 ? vb::Trim(combo->itemText(0)) : QString())
                                                  : wanted);
}

void AddPair(PairList &pairs, const QString &first, const Variant &second)
{
    pairs.append(Pair{first, second});
}

QString GetAppPath()
{
    return Installation::programFolderWithSeparator();
}

namespace detail {

QString sharedText(int number)
{
    return clsMemory::readSysKept(number).toText();
}

void showComboText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text));
}

} // namespace detail

} // namespace mOften
