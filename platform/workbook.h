#pragma once
// Workbooks in place of spreadsheet automation: a component lays its sheet
// out in code and writes it as a new .xlsx file (libxlsxwriter). Exports are
// named "<name>-yyyymmddhhmmss.xlsx" in the user's documents folder, never
// overwrite a file, are readable by their owner only, and are opened with
// the desktop's default application where there is a desktop.
//
//   Workbook book(WorkbookFiles::newExportPath(QStringLiteral("药品")));
//   book.writeText(1, 1, QStringLiteral("药品名称"));
//   book.writeNumber(2, 3, 1234.5);                        // shown 1,234.50
//   book.writeDate(2, 4, QDateTime(QDate(2004, 3, 5), {})); // shown 2004-03-05
//   book.close();                                          // throws WorkbookError
//   WorkbookFiles::open(book.path());

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <stdexcept>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class WorkbookError : public std::runtime_error
{
public:
    explicit WorkbookError(const QString &message);
    QString message() const { return QString::fromStdString(what()); }
};

// One workbook with one sheet. Rows and columns count from 1, as the sheet
// shows them.
class Workbook
{
public:
    // Starts a new workbook that close() writes to `path`.
    explicit Workbook(const QString &path);
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    QString path() const { return m_path; }

    void writeText(int row, int column, const QString &text);
    // A number shown with the format ("#,##0.00", "0.000", …).
    void writeNumber(int row, int column, double value, const QString &format = QStringLiteral("#,##0.00"));
    // A date (and time) shown with the format ("yyyy-mm-dd", …).
    void writeDate(int row, int column, const QDateTime &value, const QString &format = QStringLiteral("yyyy-mm-dd"));

    // Writes the file. Throws WorkbookError when it cannot be written.
    void close();

private:
    lxw_format *format(const QString &numberFormat);
    void check(int error); // keeps the first error for close()

    QString m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_formats;
    int m_error = 0;
};

namespace WorkbookFiles {

// A new file "<name>-yyyymmddhhmmss.xlsx" in the documents folder; the name
// is reduced to a plain file name, and a further "-2", "-3", … keeps an
// existing file from being overwritten.
QString newExportPath(const QString &name);
// The folder of exports: the user's documents folder.
QString documentsFolder();
// Opens the file with the desktop's default application; does nothing where
// there is no desktop (a platform without windows, such as offscreen).
void open(const QString &path);
// Starts the desktop's opener (xdg-open) for the file, whatever the
// platform; false when there is none or it could not be started.
bool startOpener(const QString &path, qint64 *pid = nullptr);

// For tests: the folder exports go to, and what open() does (empty values
// restore the defaults).
void setDocumentsFolder(const QString &folder);
void setOpener(std::function<void(const QString &path)> opener);

} // namespace WorkbookFiles
