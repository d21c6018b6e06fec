#pragma once
// The data of one GSP quality record (quality acceptance, returned goods,
// rejection report, outbound review): its columns and grid, its boxes, how a
// line is written from the boxes, the line and posting checks in their
// order, the header stamped onto the rows, the number and the workbook
// layout. The record window (GspRecordForm) and the engine (gsprecord.h)
// read nothing else; a member is one function that fills this struct.
#include "vouchers/frame/voucherspec.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Gsp {

inline const QString NonDrug = QStringLiteral("非药品类");

// A grid column: the row column shown, its heading and width in twips.
// `widths` with three entries gives the width per category code (1, 2, 3).
struct Column
{
    QString field;
    QString heading;
    QList<int> widths;
    int width(int categoryCode) const
    {
        if (widths.size() >= 3 && categoryCode >= 1 && categoryCode <= 3)
            return widths.at(categoryCode - 1);
        return widths.value(0);
    }
};

// How a typed name in a box is resolved, and what a miss keeps.
enum class LookUp { None, Goods, Partner, Staff };

struct Box
{
    int index = 0;
    QString caption;          // the label or picker button beside it
    QString buttonName;       // a picker or calendar button's objectName; empty: a label
    QString column;           // the row column the box shows for the current line (empty: header)
    bool header = false;      // a header box (not filled from the line)
    bool lockedInEdit = false;
    bool selectAll = false;   // the whole text selected on focus
    bool decimal = false;     // decimal keys; a text with "-" or not numeric is emptied
    QString shownFormat;      // the line's value shown as ("0.000"); empty: as stored
    bool multiLine = false;   // Enter makes a new line (rejection report's opinions)
    bool dayOfValue = false;  // the line's value shown as "yyyy-mm-dd" (expiry)
    bool calendar = false;    // its button opens a month view (else a picker)
    LookUp lookUp = LookUp::None;
    QString pickerTag;        // the tag of its picker ("dw", "zy", "fjr", "hp")
    bool keepsPrivate = false;  // a partner miss keeps "个人"
    bool keepsOperator = false; // a staff miss keeps the operator's name
    int enterNext = -1;       // Enter moves here; -1: the next box
    bool enterStays = false;  // Enter keeps the focus here
    QString tooltip;
};

// What a line column is written from.
enum class Source {
    Text,       // the box, trimmed
    RawText,    // the box as it stands
    Number,     // the box's number when numeric, else 0
    Quantity,   // the box's number rounded to cents when numeric, else 0
    Unit,       // the unit list's text
    Conversion, // the current unit conversion text
    Category,   // the current category
    Expiry,     // the box as a normalised day, Null when empty
    Empty,      // ""
    Zero,       // 0
    Null,
};

// One column of the line write: `then` when the category is `when` (or
// always when `when` is empty), else `otherwise`.
struct LineField
{
    QString column;
    Source then = Source::Text;
    int thenBox = -1;
    QString when;
    Source otherwise = Source::Empty;
    int otherwiseBox = -1;
};

// A check of Add and Change, or of posting, as data.
enum class Condition {
    BoxEmpty,         // the box (trimmed) is empty
    BoxZero,          // the leading number of the box is 0
    CategoryNonDrug,  // the current goods category is "非药品类"
    BatchEmpty,       // the box is empty and the current category is not "非药品类"
                      //   (nor `exempt`, the chosen category)
    NoStoredLine,     // posting: the record has no stored line
    NumberUsed,       // posting: the number is posted already
    LinesIncomplete,  // posting: a draft row lacks one of `columns` (ph only when not "非药品类")
    MonthLocked,      // posting: the record date is at or before the unit's newest month-end closing
};

struct Check
{
    Condition condition;
    int box = -1;
    QString message;          // empty: no message, only the focus
    QString title;
    int style = 0;
    int focus = -1;           // -1: the focus stays
    QStringList columns;      // LinesIncomplete: "dwmc", "ph"
    QString exempt;           // BatchEmpty: a chosen category that needs no batch
};

// A header value stamped onto every row at unload and at posting.
struct Stamp
{
    QString column;
    int box = -1;
};

// A column of the workbook's lines.
enum class CellSource { Field, DateBox, Box, PersonAndDate };
struct ExportColumn
{
    int column = 1;           // sheet column, from 1 (A)
    CellSource source = CellSource::Field;
    QString field;            // Field: the row column; PersonAndDate: the date column
    int box = -1;             // DateBox, Box
    QString heading;
    bool asDate = false;      // a day written as a date
};

// A workbook layout: the lines from `firstRow`, or the card of one line.
struct ExportLayout
{
    QString name;             // the template's name: the title and the file's name
    int firstRow = 3;
    QList<ExportColumn> columns;
    QString note;             // written two rows below the last line in column A (empty: none)
};

// A card cell of the rejection report's export.
struct CardCell
{
    QString cell;             // "B2"
    QString field;
    QString label;
};

// A category of the quality acceptance record, with its workbook and
// the boxes its lines do not use.
struct Category
{
    QString name;
    QList<int> disabledBoxes;
    bool unitList = false;
    bool expiryButton = false;
    ExportLayout layout;
};

// A box's text after goods were taken: `text` when the box is empty (or,
// with `whenZero`, when its number is 0), for the categories named (empty:
// all); with `clearOtherwise` the box is emptied for the other categories.
struct Default
{
    int box = -1;
    QString text;
    QStringList categories;
    bool whenZero = false;
    bool clearOtherwise = false;
};

struct RecordSpec
{
    QString progId, formName, caption;
    QString typeWord, prefix;
    int widthTwips = 11445, heightTwips = 7320;
    bool enterSkipsDisabled = false; // Enter passes over disabled boxes

    QStringList columns;      // the row columns in grid order
    QList<Column> grid;       // the shown ones (the others are hidden)
    QList<Box> boxes;
    int numberBox = 0;
    int dateBox = 1;          // the record date box; -1: the year, month and day boxes
    QList<int> dateParts;     // the year, month and day boxes (rejection report)
    QString dateButtonName, dateButtonCaption; // their calendar button
    int goodsBox = 4;
    int firstLineBox = 4, lastLineBox = 20;
    int unitAfterBox = -1;    // the unit list follows this box (-1: no unit list)
    int expiryBox = -1;
    // What the first stored row gives the header when the record opens.
    QList<Stamp> headerFromRow;
    // A new record's day in this box (the acceptance date).
    int todayBox = -1;
    // Which box's date gives the number at posting (-1: the record date).
    int numberDateBox = 1;

    QList<LineField> lineFields;
    QList<Check> lineChecks;
    QList<Check> changeChecks;   // empty: as lineChecks (without the goods box check)
    QList<Check> postChecks;
    QString confirmText;
    int confirmNoFocus = 4;
    QList<Stamp> stamps;         // the header columns stamped onto the rows

    int addFocus = 1, changeFocus = 1, deleteFocus = 4, pickedFocus = -1, exportFailFocus = 4;

    // The goods' fields: the boxes a found or picked goods item fills.
    int packSizeBox = -1, producerBox = -1, approvalBox = -1;
    bool unitFromGoods = false;   // the unit list set to the goods' unit (else its first entry)
    // Defaults after a typed goods name was found, and after each picked
    // goods item (with the boxes it empties).
    QList<Default> lookUpDefaults, pickedDefaults;
    QList<int> pickedEmptied;

    // The quality acceptance record's categories (empty: none, no filter).
    QList<Category> categories;

    // The workbook: lines, or the card of the current line.
    ExportLayout layout;
    QList<CardCell> card;
};

} // namespace Gsp
