/*
 * Writes one-sheet .xlsx exports with libxlsxwriter and hands them to the desktop. A usual run
 * takes a free path from newExportPath(), creates the file in the constructor, adds cells through
 * the write methods and ends with close(), after which open() can show it. Cell errors do not
 * throw where they happen: check() keeps the first one and close() reports it. An export that
 * fails or is given up leaves no file behind.
 */
#include "workbook.h"

#include "installation.h"
#include "vbhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

WorkbookError::WorkbookError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

Workbook::Workbook(const QString &path)
    : m_path(path)
{
    // Only its owner may read an export: the file is made new and
    // owner-only before anything goes into it (the writer keeps the mode of
    // the file it empties), and a link in its place is never followed.
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes this fail when the name is already taken, so a file that appears after
    // newExportPath() looked is an error here and is not overwritten.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw WorkbookError(QStringLiteral("无法建立工作簿：%1").arg(path));
    ::close(fd);
    m_book = workbook_new(name.constData());
    if (!m_book) {
        QFile::remove(path);
        throw WorkbookError(QStringLiteral("无法建立工作簿：%1").arg(path));
    }
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    // A constructor that throws gets no destructor call, so the book and the file must be cleaned
    // up here.
    if (!m_sheet) {
        workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(path);
        throw WorkbookError(QStringLiteral("无法建立工作表：%1").arg(path));
    }
}

Workbook::~Workbook()
{
    // A workbook that was never closed is dropped: nothing is left behind.
    if (m_book) {
        // workbook_close() frees the book but also writes the file, so the removal has to come
        // after it.
        workbook_close(m_book);
        QFile::remove(m_path);
    }
}

// Cached by format string: 1,000 prices in "#,##0.00" share one format object. The book owns the
// formats, so the cached pointers die with it and writes must come before close().
lxw_format *Workbook::format(const QString &numberFormat)
{
    auto it = m_formats.constFind(numberFormat);
    if (it != m_formats.constEnd())
        return *it;
    lxw_format *f = workbook_add_format(m_book);
    format_set_num_format(f, numberFormat.toUtf8().constData());
    m_formats.insert(numberFormat, f);
    return f;
}

void Workbook::check(int error)
{
    if (error != LXW_NO_ERROR && m_error == LXW_NO_ERROR)
        m_error = error;
}

void Workbook::writeText(int row, int column, const QString &text)
{
    if (text.isEmpty())
        return;
    // Callers count from 1 and the library from 0: row 1, column 1 becomes 0, 0. A row or column
    // of 0 wraps to a huge index, which the library refuses, and close() then throws.
    check(worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), text.toUtf8().constData(),
                                 nullptr));
}

void Workbook::writeNumber(int row, int column, double value, const QString &numberFormat)
{
    check(worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value, format(numberFormat)));
}

void Workbook::writeDate(int row, int column, const QDateTime &value, const QString &numberFormat)
{
    if (!value.isValid())
        return;
    lxw_datetime d{value.date().year(), value.date().month(), value.date().day(),
                   value.time().hour(), value.time().minute(), double(value.time().second())};
    check(worksheet_write_datetime(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), &d, format(numberFormat)));
}

void Workbook::close()
{
    if (!m_book)
        return;
    // The book is freed here even when writing fails, so the pointer is cleared before the throw
    // below; otherwise a later close() or the destructor would free it a second time.
    const lxw_error error = workbook_close(m_book);
    m_book = nullptr;
    if (error != LXW_NO_ERROR || m_error != LXW_NO_ERROR) {
        QFile::remove(m_path);
        // A failure of the final write takes precedence over an earlier cell error.
        const int reason = error != LXW_NO_ERROR ? int(error) : m_error;
        throw WorkbookError(QStringLiteral("无法写入工作簿 %1：%2")
                                .arg(m_path, QString::fromUtf8(lxw_strerror(lxw_error(reason)))));
    }
    // Owner-only also if the writer made the file anew.
    ::chmod(QFile::encodeName(m_path).constData(), 0600);
}

namespace WorkbookFiles {

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

std::function<void(const QString &)> &openerOverride()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

// A name that stays inside its folder: separators and characters that file
// systems refuse become "_".
QString plainName(const QString &name)
{
    // For example "a/b?" becomes "a_b_" and "..x" becomes "x". Leading dots go because they would
    // hide the file; a name with nothing left becomes "workbook".
    QString out;
    for (QChar c : name)
        out += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('*')
                || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
                || c == QLatin1Char('|') || c.unicode() < 32)
            ? QLatin1Char('_') : c;
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out.isEmpty() ? QStringLiteral("workbook") : out;
}

} // namespace

QString documentsFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

QString newExportPath(const QString &name)
{
    const QDir dir(documentsFolder());
    dir.mkpath(QStringLiteral("."));
    // "nn" stands for minutes in VB formats, since "mm" is the month.
    const QString stem = plainName(name) + QLatin1Char('-') + vb::formatDate(vb::now(), QStringLiteral("yyyymmddhhnnss"));
    QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.xlsx").arg(stem).arg(n));
    return path;
}

void open(const QString &path)
{
    if (openerOverride()) {
        openerOverride()(path);
        return;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    startOpener(path);
}

bool startOpener(const QString &path, qint64 *pid)
{
    // The desktop's opener, started with an argument list and the
    // environment of a program the suite starts.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // The argument list reaches the program without a shell, so spaces and quotes in the path need
    // no escaping. A true result means that the opener started, not that the file was shown.
    QProcess p;
    p.setProgram(opener);
    p.setArguments({QFileInfo(path).absoluteFilePath()});
    p.setProcessEnvironment(Installation::childEnvironment());
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached(pid);
}

void setDocumentsFolder(const QString &folder)
{
    folderOverride() = folder;
}

void setOpener(std::function<void(const QString &)> opener)
{
    openerOverride() = std::move(opener);
}

} // namespace WorkbookFiles
