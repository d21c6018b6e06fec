#pragma once
// Small helpers of the image list page: a tooltip wrapper over QToolTip, a
// file dialog wrapper over QFileDialog, the colour dialog and an input box.
// The dialogs can be answered by a test instead of a person.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

namespace TMenuEx {

// Tooltips for tools (widgets) of one parent window.
class cTooltip : public QObject
{
    Q_OBJECT
public:
    explicit cTooltip(QObject *parent = nullptr);
    ~cTooltip() override;

    // Made once, for tools of `parent`.
    bool Create(QWidget *parent);
    // Adds the window as a tool, or replaces its text when it is one; an
    // empty text becomes "Tool" and the tool count + 1.
    void AddTool(QWidget *window, const QString &text = QString());
    void RemoveTool(QWidget *window);
    // Delay types 0 to 3 (3: before showing), in milliseconds.
    int DelayTime(int type) const;
    void setDelayTime(int type, int ms);
    // 0 or less: no limit (-1).
    int MaxTipWidth() const { return m_maxWidth; }
    void setMaxTipWidth(int w) { m_maxWidth = w <= 0 ? -1 : w; }
    QColor BackColor() const { return m_back; }
    void setBackColor(const QColor &c) { m_back = c; }
    QColor ForeColor() const { return m_fore; }
    void setForeColor(const QColor &c) { m_fore = c; }
    // Sides 0 to 3.
    int Margin(int side) const { return m_margins[qBound(0, side, 3)]; }
    void setMargin(int side, int v) { m_margins[qBound(0, side, 3)] = v; }
    QFont Font() const { return m_font; }
    void setFont(const QFont &f) { m_font = f; }
    QString ToolText(QWidget *window) const { return m_tools.value(window); }
    int ToolCount() const { return int(m_tools.size()); }
    qint32 hwnd() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(QWidget *tool, const QPoint &globalPos);
    QPointer<QWidget> m_parent;
    QHash<QWidget *, QString> m_tools;
    int m_delays[4] = {500, 5000, 100, 500};
    int m_maxWidth = -1;
    QColor m_back, m_fore;
    int m_margins[4] = {0, 0, 0, 0};
    QFont m_font;
};

// Open and save dialogs. The filter is "text|patterns|text|patterns..."
// with patterns separated by ";". After an open dialog the initial folder
// becomes the chosen files' folder; cancelling empties the choice.
class clsComDlg
{
public:
    QWidget *Owner = nullptr;
    QString InitDir;
    QString DialogTitle;
    QString DefaultExt;
    QString Filter;
    int Flags = 0; // 0x200 more than one file

    bool ShowOpen();
    bool ShowSave();
    int FileCount() const { return int(m_files.size()); }
    QString FileName() const { return m_files.value(0); }
    QString Folder() const { return m_folder; }
    // Full path of file i (from 0); empty outside.
    QString FileNames(int i) const { return m_files.value(i); }
    // The name after the last separator.
    QString FileTitle(int i) const;

    // Tests choose the files instead of a person (an empty list cancels);
    // an empty function restores the dialog.
    using Chooser = std::function<QStringList(const clsComDlg &, bool save)>;
    static void setChooser(Chooser chooser);

    // The filter in Qt's form.
    static QStringList nameFilters(const QString &filter);

private:
    bool run(bool save);
    QStringList m_files;
    QString m_folder;
};

// The colour dialog: the chosen colour number (0x00BBGGRR), -1 when
// cancelled.
qint64 ChooseColour(QWidget *owner, qint64 initial = 0);

// An input box: the typed text, empty when cancelled. Tests answer it with
// setInputAnswerer.
QString InputBox(QWidget *owner, const QString &prompt, const QString &title);
void setInputAnswerer(std::function<QString(const QString &prompt, const QString &title)> answerer);

} // namespace TMenuEx
