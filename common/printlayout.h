#pragma once
// The print layout of a document type: 17 settings kept in one row of
// `printformat`, keyed by the document type ("进货", "库存查询总表", "药品", …).
//
// The settings travel in two forms: the typed value PrintLayout, and the
// settings list (17 values in the fixed order below) that the preview's
// PrintSave message carries and the print control's SetInit takes. Both
// forms go through the same store, on whatever connection the caller runs:
// the hosts pass ProcessConnection::get(), the print control its own
// connection.
//
//   PrintLayout layout = PrintLayout::defaults(QStringLiteral("竖向"), hostListField);
//   QString key = QStringLiteral("进货");
//   bool stored = mOften::LoadPrintLayout(ProcessConnection::get(), key, layout);
//   ...
//   mOften::SavePrintLayout(ProcessConnection::get(), docType, settings); // on PrintSave

#include "platform/variant.h"

#include <QString>
#include <memory>

class Connection;

// The 17 settings in their fixed order (the order of the list form and of
// the table's columns). Lengths are millimetres, sizes points, zoom percent.
struct PrintLayout
{
    QString pageLx = QStringLiteral("A4");          //  1 paper: "A4", "A3", "特殊纸"
    QString selectH = QStringLiteral("竖向");        //  2 orientation: "竖向", "横向"
    qint16 fontSize = 15;                            //  3 table text size at 100 %
    qint16 large = 100;                              //  4 zoom; 0 = no layout loaded
    qint16 hLineLx = 0;                              //  5 pen style of horizontal lines (0 solid … 5 none)
    qint16 hLineWidth = 1;                           //  6
    qint16 sLineLx = 0;                              //  7 pen style of vertical lines
    qint16 sLineWidth = 1;                           //  8
    qint16 left = 15;                                //  9 margins, mm
    qint16 right = 15;                               // 10
    qint16 top = 15;                                 // 11
    qint16 bottom = 15;                              // 12
    QString fAlign = QStringLiteral("居中对齐");      // 13 vertical placement in a cell
    QString lAlign = QStringLiteral("居中对齐");      // 14 horizontal placement in a cell
    qint16 gridWidth = 0;                            // 15 extra cell width, mm
    qint16 gridHeight = 0;                           // 16 extra cell height, mm
    QString listField;                               // 17 printed fields, "~f1~f2~"

    static constexpr int SettingCount = 17;

    // The print control's defaults with the host's orientation and field
    // list. A stored row's empty (Null) column loads as the value the
    // PrintLayout handed to LoadPrintLayout holds, so hosts start from this.
    static PrintLayout defaults(const QString &orientation = QStringLiteral("竖向"),
                                const QString &hostListField = QString());

    // The list form: 17 values, texts as Text and whole numbers as Integer.
    VariantList toSettings() const;
    // Reads items 1 to 17 of a list (further items are ignored). The twelve
    // whole numbers are rounded half to even (14.5 → 14, 15.5 → 16). Throws
    // DataError (TypeMismatch) for fewer than 17 items, or a whole-number
    // item that is no number or lies outside -32768 to 32767.
    static PrintLayout fromSettings(const VariantList &settings);

    bool operator==(const PrintLayout &o) const = default;
};

namespace mOften {

// Writes the layout into the first `printformat` row whose DjLx equals the
// key (without regard to case), or into a new row when there is none, with
// DjLx set to the key as passed. One transaction.
void SavePrintLayout(const std::shared_ptr<Connection> &cn, const Variant &docType, const PrintLayout &layout);
// The same from the list form. Nothing is written when the list is refused
// (fromSettings throws).
void SavePrintLayout(const std::shared_ptr<Connection> &cn, const Variant &docType, const VariantList &settings);

// Reads the first row whose DjLx equals docType (without regard to case).
// No row: returns false, docType and layout stay as they were. Otherwise
// docType becomes the key as stored, every column that holds a value
// replaces its setting in layout (an empty column keeps the setting the
// caller passed in: its default), and true is returned.
bool LoadPrintLayout(const std::shared_ptr<Connection> &cn, QString &docType, PrintLayout &layout);
// The list form: with a row, appends its 17 settings to `settings`, empty
// columns taken from `defaults`; with none, leaves both arguments alone.
bool LoadPrintLayout(const std::shared_ptr<Connection> &cn, QString &docType, VariantList &settings,
                     const PrintLayout &defaults = PrintLayout());

} // namespace mOften
