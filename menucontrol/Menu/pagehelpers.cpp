/*
 * Wraps Qt's tooltip, file, colour and text dialogs in small types and functions that hand back
 * plain values. The tooltip object watches its tools through an event filter and looks up their
 * texts in one hash when a tip is due. The file dialog keeps the last choice in the object, where
 * the accessors read it until the next run replaces it. Two process-wide function objects, empty
 * at first, are asked before the real file dialog or input box opens.
 */
#include "pagehelpers.h"

#include "platform/units.h"
#include "platform/windowhandles.h"

#include <QColorDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QInputDialog>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

namespace TMenuEx {

cTooltip::cTooltip(QObject *parent) : QObject(parent) {}

cTooltip::~cTooltip()
{
    for (auto it = m_tools.constBegin(); it != m_tools.constEnd(); ++it)
        if (it.key())
            it.key()->removeEventFilter(this);
    QToolTip::hideText();
}

bool cTooltip::Create(QWidget *parent)
{
    if (!m_parent)
        m_parent = parent;
    return m_parent;
}

qint32 cTooltip::hwnd() const { return m_parent ? WindowHandles::handleOf(m_parent) : 0; }

void cTooltip::AddTool(QWidget *window, const QString &text)
{
    if (!window)
        return;
    // The default name is for new tools only: the first unnamed one becomes "Tool1", while an
    // empty text for a known tool is stored and silences its tip.
    const bool known = m_tools.contains(window);
    const QString t = text.isEmpty() && !known ? QStringLiteral("Tool") + QString::number(ToolCount() + 1) : text;
    m_tools.insert(window, t);
    if (!known) {
        window->setMouseTracking(true);
        window->installEventFilter(this);
        // The hash holds raw pointers, so a destroyed widget must drop out before the destructor
        // walks the keys. The pointer serves here only as a key.
        connect(window, &QObject::destroyed, this, [this, window] { m_tools.remove(window); });
    }
}

void cTooltip::RemoveTool(QWidget *window)
{
    if (m_tools.remove(window) && window)
        window->removeEventFilter(this);
}

// The mask wraps the type into the array: 5 reads entry 1 and -1 reads entry 3.
int cTooltip::DelayTime(int type) const { return m_delays[type & 3]; }
void cTooltip::setDelayTime(int type, int ms) { m_delays[type & 3] = ms; }

void cTooltip::show(QWidget *tool, const QPoint &globalPos)
{
    const QString text = m_tools.value(tool);
    if (text.isEmpty())
        return;
    QToolTip::showText(globalPos, text, tool);
}

bool cTooltip::eventFilter(QObject *watched, QEvent *event)
{
    auto *tool = qobject_cast<QWidget *>(watched);
    if (!tool || !m_tools.contains(tool))
        return false;
    if (event->type() == QEvent::ToolTip) {
        show(tool, static_cast<QHelpEvent *>(event)->globalPos());
        // The tip is handled here, so the tool never sees this event; mouse moves still go on to
        // it.
        return true;
    }
    // No delay before showing: the tip follows the mouse at once.
    if (event->type() == QEvent::MouseMove && m_delays[3] == 0)
        show(tool, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    return false;
}

// ---------------------------------------------------------------------------

namespace {
clsComDlg::Chooser &chooser()
{
    static clsComDlg::Chooser c;
    return c;
}
std::function<QString(const QString &, const QString &)> &inputAnswerer()
{
    static std::function<QString(const QString &, const QString &)> a;
    return a;
}
} // namespace

void clsComDlg::setChooser(Chooser c) { chooser() = std::move(c); }

QStringList clsComDlg::nameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are taken in pairs and a text without patterns is dropped: "A|*.a;*.b|B" gives just "A
    // (*.a *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return out;
}

QString clsComDlg::FileTitle(int i) const
{
    const QString f = FileNames(i);
    return f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
}

bool clsComDlg::ShowOpen() { return run(false); }
bool clsComDlg::ShowSave() { return run(true); }

bool clsComDlg::run(bool save)
{
    QStringList files;
    if (chooser()) {
        files = chooser()(*this, save);
    } else {
        QFileDialog dialog(Owner, DialogTitle, InitDir);
        dialog.setNameFilters(nameFilters(Filter));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile
                                : (Flags & 0x200 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
        if (!DefaultExt.isEmpty())
            dialog.setDefaultSuffix(DefaultExt);
        if (dialog.exec() == QDialog::Accepted)
            files = dialog.selectedFiles();
    }
    // The old choice goes before the empty check, so cancelling leaves no files and no folder
    // behind. A chooser runs earlier and can still read the previous choice.
    m_files.clear();
    m_folder.clear();
    if (files.isEmpty())
        return false;
    for (const QString &f : files)
        m_files << QDir::cleanPath(f);
    m_folder = QFileInfo(m_files.first()).absolutePath();
    if (!save)
        InitDir = m_folder;
    return true;
}

qint64 ChooseColour(QWidget *owner, qint64 initial)
{
    const QColor c = QColorDialog::getColor(Units::vbColor(initial), owner);
    // Cancelling gives an invalid colour; -1 keeps it apart from black, which is 0.
    return c.isValid() ? Units::toVbColor(c) : -1;
}

void setInputAnswerer(std::function<QString(const QString &, const QString &)> answerer)
{
    inputAnswerer() = std::move(answerer);
}

QString InputBox(QWidget *owner, const QString &prompt, const QString &title)
{
    if (inputAnswerer())
        return inputAnswerer()(prompt, title);
    return QInputDialog::getText(owner, title, prompt);
}

} // namespace TMenuEx
