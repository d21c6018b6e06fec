#pragma once
// The per-type data of the voucher frame. One VoucherForm serves every
// voucher component; what differs between them is a VoucherTypeSpec: the
// type word and number prefix, the header boxes and what each resolves, the
// line columns and grid, the line editor's roles and checks, the posting
// checks in their order, the follow-up draft, the print texts, and a few
// named hooks for what data cannot say (extra posting rows, extra answers).
//
// A component fills a spec and registers the frame under its ProgID:
//   registerForm<VoucherForm>("PlumeWorkDjWlJH.clsWorkDjWlJH", purchaseSpec());
// It never copies or subclasses the form to change it: a need the data
// cannot express is a new field or hook here, used by every member alike.
#include "common/pickerrequest.h"
#include "platform/variant.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <optional>

class Recordset;
class Transaction;

namespace VoucherFrame {

// How the voucher's date is kept and written into djrq: a date-and-time
// form keeps the moment of opening (or of the calendar choice); a date form
// writes the date box at midnight.
enum class DateKind { DateTime, Date };

// When a line gets a new myid: at every write (the goods vouchers), or only
// at Add and for a row without one (the money vouchers keep it at Change).
enum class LineIdRule { NewOnEveryWrite, KeepOnChange };

// How a header box's typed text is resolved and what it keeps.
enum class Resolve {
    None,      // free text
    Base,      // ResolveBaseRecord on table / code column / name column
    Warehouse, // as Base on BaseCK, and refused when the warehouse is another network's
    AnyWarehouse, // as Base on BaseCK, any network's, subject to the type's `refuseWarehouse`
    Account,   // ResolveAccount in a category; keeps the account's root and level-2 name
    NameOnly   // as Base but only the name is kept (a person named on the voucher)
};

// Input filter of a box.
enum class Filter { Strict, Light, Decimal, SignedDecimal, None };

// The rows of a voucher with top goods that a header field is written to
// and read back from: the goods lines, the top row, or both. A voucher
// without top goods writes every field into its lines.
enum class WrittenTo { Lines, Top, Both };

struct HeaderField
{
    int box = 0;               // index in txtdat
    QString column;            // the column the box's text is written to
    QString caption;           // label or picker button caption
    bool button = false;       // the caption is a picker button
    QString buttonName;        // objectName of the picker button (cmdDw)
    Filter filter = Filter::Strict;
    int maxLength = 0;         // 0: no limit
    Resolve resolve = Resolve::None;
    QString table, codeColumn, nameColumn; // Base, Warehouse, NameOnly
    QString accountCategory;   // Account: the ResolveAccount category
    QString pickerProgId;      // empty: no picker
    QString pickerTag;
    QString keptCode;          // column of the kept code (dwbm, ckbm, zybm)
    QString keptExtra;         // column of the kept extra (xkzh)
    // The name the form keeps the code under, where two fields write one
    // column (to different rows); empty: `keptCode`.
    QString keptAs;
    QString keptKey() const { return keptAs.isEmpty() ? keptCode : keptAs; }
    QString requiredMessage;   // posting refuses a blank box with it
    QString requiredTitle;     // its title; empty: "请注意"
    int requiredStyle = 0;     // its message box style
    // Required only when this other box holds a non-zero number (the payment
    // method when something was paid); -1: always.
    int requiredWhenNonZero = -1;
    bool inBlankTest = false;  // part of the untouched-header test at closing
    bool showAsAmount = false; // shown "0.000", written as a number (0 when not one)
    WrittenTo writtenTo = WrittenTo::Both;
    // Account: the root a picker's answer gives (资产合计, 支出类, 收入类),
    // and the column the account's code is kept in (zcbm); empty: not kept.
    QString accountRoot = QStringLiteral("资产合计");
    QString accountCodeColumn;
    // A line field: the pattern its box shows a selected line's value in
    // ("###,##0.00"); empty: the value as stored.
    QString shownFormat;
};

// Checks of posting, in the order of `postChecks`.
enum class PostCheck {
    Number,     // blank number: "请录入单号！" (and a new number when `renumberOnEmpty`)
    NumberUsed, // "单据编号重复,请重新输入"
    Date,       // "请录入正确的日期！"
    Lock,       // the month-end lock, when `monthEndLock`
    Header,     // each required header field, in the order of `header`
    Top,        // the top goods: goods, batch, unit, quantity, price, conversion (TopGoodsSpec)
    NoLine,     // no row, or one row whose key column is empty: `noLineMessage`
    Lines,      // every line complete: `linesIncompleteMessage`
    LinesBatch, // every line has its batch (unless "非药品类"): `linesBatchMessage`
    Conversion  // no line with a quantity but none in the base unit: `conversionMessage`
};

// Line checks of Add and Change, in the order of `lineChecks`.
// Conversion: a quantity that comes to nothing in the base unit (the unit
// not in the conversion text, or its number 0) would be invisible to every
// stock sum; refused with `conversionMessage`, focus the unit list.
// QuantityAndPrice: either 0 refuses with `quantityMessage`, focus the
// quantity box.
enum class LineCheck { Goods, Quantity, Price, QuantityAndPrice, Discount, Batch, Duplicate, Conversion };

// A refusal of a check: the message box's text, style and title, and where
// the focus goes (a box of txtdat, -1 none). `openCalendar`: the date
// calendar opens instead; `renumber`: the number box gets a new number.
struct Refusal
{
    QString message;
    int style = 0;
    QString title;
    int focusBox = -1;
    QString focusControl;      // a control other than a box (ComboDj), by objectName
    bool openCalendar = false;
    bool renumber = false;

    static Refusal of(const QString &message, int style, const QString &title, int focusBox = -1)
    {
        Refusal r;
        r.message = message;
        r.style = style;
        r.title = title;
        r.focusBox = focusBox;
        return r;
    }
};

struct LineMessage
{
    QString text;              // empty: no message, only the focus
    int style = 0;
    QString title;
};

struct PostingContext;

// A check of the field line editor at Add or Change on the form's boxes
// (trimmed; "1,234.50" is 1234.5). A failure shows the message (none: only
// the focus) and puts the focus into the box; after a question (style 36)
// only when the answer is Yes.
struct FieldCheck
{
    enum Kind {
        Filled,       // the box is not blank
        Number,       // the box holds a number
        NonZero,      // the box's value is not 0 (blank or no number counts 0)
        EitherFilled, // the box or `otherBox` is not blank
        Unique        // no other line holds the box's value in `column` (the code the
                      // field keeps there, or its text), nor does `taken` know it
    };
    FieldCheck(Kind kind, int box, LineMessage message = {}) : kind(kind), box(box), message(std::move(message)) {}
    Kind kind;
    int box;
    LineMessage message;
    int otherBox = -1;
    QString column;
    std::function<bool(const QString &value, const PostingContext &form)> taken;
};

struct GridColumn
{
    QString field;
    QString title;
    int width = 0;             // twips; 0 hides
};

enum class PriceKind { RecentPrices, TextBox, None };
enum class BatchKind { Typed, StockList };

// The goods line editor.
struct LineEditorSpec
{
    QString keyColumn = QStringLiteral("hpmc"); // empty in the blank line
    QStringList columns;       // the line set's columns, in grid order
    QList<GridColumn> grid;    // shown columns; every other has width 0
    LineIdRule idRule = LineIdRule::NewOnEveryWrite;
    PriceKind price = PriceKind::RecentPrices;
    BatchKind batch = BatchKind::Typed;
    bool expiry = true;        // expiry box and its calendar
    bool expiryNullWhenEmpty = false; // an empty expiry box writes Null (else the column stays as it was)
    bool storeRecentPrices = true; // the recent prices kept in hpcodebar
    QString quantityAfterBarcode = QStringLiteral("1"); // empty: the quantity box is left as it is
    QString priceAfterBarcode;    // empty: the price box is left as it is
    QString unitSwitchFormat = QStringLiteral("0.000");
    QPoint expiryCalendarAt{1530, 4005};
    QList<LineCheck> checks{LineCheck::Goods, LineCheck::Quantity, LineCheck::Price, LineCheck::Batch};
    QList<LineCheck> changeChecks; // the order at Change; empty: as `checks`
    LineMessage quantityMessage;
    LineMessage priceMessage;
    LineMessage discountMessage; // a discount below 0 or above 100
    LineMessage batchMessage;
    LineMessage duplicateMessage;
    // The texts at Change where they differ from Add's (empty text: Add's).
    LineMessage batchMessageChange;
    LineMessage duplicateMessageChange;
    LineMessage conversionMessage{QStringLiteral("单位换算不正确，请检查！"), 0, QStringLiteral("请注意")};
    bool signedQuantity = false; // the quantity box takes a minus sign in first place
    // Also refused by the Duplicate check: the goods name and batch are on
    // a posted voucher of the type already (a goods item's one opening line).
    std::function<bool(const QString &name, const QString &batch)> alreadyPosted;
    QString deleteTitle = QStringLiteral("请确认");
    // Boxes of the line editor by role (-1: the editor has no such box; the
    // outbound vouchers choose the batch in ComboPh and have no expiry box).
    int barcodeBox = 9, goodsBox = 10, quantityBox = 11, batchBox = 12, expiryBox = 13, infoBox = 14;
    int priceBox = -1;         // a text box for the price; -1: the ComboDj drop-down
    int discountBox = -1;      // the discount in percent, written to hpzk, taken off hpje; -1: none
    int infoMaxLength = 0;     // 0: no limit
    QString batchCaption = QStringLiteral("生产批号/中药自定义号");
    Filter barcodeFilter = Filter::None;
    // Every way of choosing goods (bar code, typed, picked) proposes the
    // goods' price HpDj and discount HpZk, and the typed road the quantity
    // too; otherwise the price box keeps its text.
    bool priceFromGoods = false;
    bool showSalesUnit = false;    // a new line shows the goods' sales unit xsdw, not HpDw
    bool addOnScan = false;        // a bar code that finds goods adds the line at once, with every check
    bool zeroWhenPriceLeftEmpty = false; // leaving the price box empty puts "0" into it
    bool clearBarcodeOnLeave = false;
    // Picked goods: the bar-code and price boxes are not emptied first, so
    // every picked line takes the price box's value.
    bool pickKeepsPrice = false;
    bool focusQuantityAfterPick = false; // else the goods box
    bool readOnlyGoodsEnterMoves = true; // Enter in a read-only goods box moves on
    bool plainDeleteQuestion = false;    // "真的删除吗？" through the plain MsgBox
    QString goodsPickerProgId = QString::fromLatin1(Pickers::Goods);
    QString goodsPickerMode = QStringLiteral("checkbox");
    // Names and captions of the editor's controls where a type differs.
    QString goodsButtonName = QStringLiteral("cmdHp");
    QString goodsButtonCaption = QStringLiteral("药品(&H)");
    QString unitListName = QStringLiteral("ComboDW");
    QString expiryButtonName = QStringLiteral("cmdTime");

    // A line of plain fields (the money and asset vouchers): when not empty
    // the editor is these boxes, each written into its column at Add and
    // Change (VoucherFields), in place of the goods editor and its roles.
    QList<HeaderField> fields;
    QList<FieldCheck> fieldChecks;       // at Add; its Unique checks after the blank-line test
    QList<FieldCheck> fieldChangeChecks; // at Change, also at Add on the blank line
    int enterWrapTo = -1;                // Enter in the last box goes here; -1: the first line field
    // Line values the fields cannot say (the asset line's value, the
    // opening balance of two boxes): written after the fields, shown after them.
    std::function<void(Recordset &line, const QHash<int, QString> &boxes)> writeLine;
    std::function<void(Recordset &line, QHash<int, QString> &boxes)> showLine;
    QString orderBy;                     // the column the lines are read in order of; empty: as stored
    // The lines' total: `totalColumn` (a line without one adds nothing) in
    // `totalBox` (-1: the label LabJe) in `totalFormat`; empty column: none.
    QString totalColumn = QStringLiteral("hpje");
    int totalBox = -1;
    QString totalFormat = QStringLiteral("#,##0.00");
    // Lines that are not goods lines (the grid vouchers): the columns every
    // line must hold (neither Null nor blank) and the amounts that may be
    // neither Null nor 0. When `requiredColumns` is set these replace the
    // goods rules of the Lines check.
    QStringList requiredColumns;
    QStringList nonZeroColumns;
};

// The top goods of the assembly and splitting vouchers: one goods item above
// the lines (the product assembled, the item split), with its own bar-code,
// goods, quantity, price, batch and expiry boxes, its own unit list and
// unit-change memory. While the voucher is edited it lives in the form only;
// keeping a draft and posting write it as one row of its role (`cklx`)
// beside the lines; opening a draft reads that row back and takes it out of
// the line set, so that the next save writes exactly one again.
struct TopGoodsSpec
{
    QString lineRole;          // cklx of the lines ("原料" in the assembly)
    QString topRole;           // cklx of the top row ("成品")
    int barcodeBox = 5, goodsBox = 6, quantityBox = 7, priceBox = 8;
    int batchBox = 9;          // a typed batch; -1: the batch list from stock (`batchListName`)
    int expiryBox = 10;        // -1: no expiry
    QString buttonName;        // the goods picker button
    QString buttonCaption;
    QString pickerTag = QStringLiteral("basehp"); // asked as "basehp~" and the goods box's text
    QString unitListName;
    QString batchListName;
    QString expiryButtonName = QStringLiteral("cmdTime");
    QPoint expiryCalendarAt{225, 1935};
    bool keepsApproval = false; // the top row carries the goods' approval number
    // Posting's refusals of the top goods (PostCheck::Top), in this order;
    // a focusBox or focusControl of -1 / empty leaves the focus.
    Refusal goodsMissing;      // no goods name
    Refusal batchMissing;      // no batch while the goods is not "非药品类"
    Refusal unitMissing;
    Refusal quantityZero = Refusal::of(QStringLiteral("数量不正确,请重新输入"), 0, QStringLiteral("请注意"), 7);
    Refusal priceZero = Refusal::of(QStringLiteral("单价不正确,请重新输入"), 0, QStringLiteral("请注意"), 8);
};

// A printed text: a fixed text followed by a value read when the user
// prints. The header is a list of them (label, value, label, value, …), so
// is each foot row; the operator's name is one.
enum class PrintValue {
    None,
    Box,              // the text of txtdat(box)
    DateBox,          // txtdat(box) as "yyyy年mm月dd日"
    PartnerLicence,   // GetPartnerDetails of the partner box
    PartnerTelephone,
    OwnLicence,       // GetOwnCompanyDetails (the own company as supplier)
    OwnTelephone,
    TotalInCapitals,  // the lines' total in capital money text
    TotalInFigures,   // the lines' total, ".00" after a whole number
    OperatorName,     // the shared value OperatorName
    TopUnit,          // the top goods' unit list (TopGoodsSpec)
    TopBatch          // the top goods' batch box or list
};

struct PrintItem
{
    QString text;
    PrintValue value = PrintValue::None;
    int box = -1;              // Box, DateBox
};

// Short forms for the spec tables.
inline PrintItem printed(const QString &text) { return PrintItem{text}; }
inline PrintItem printed(const QString &text, PrintValue value, int box = -1) { return PrintItem{text, value, box}; }
inline PrintItem printedBox(int box) { return PrintItem{QString(), PrintValue::Box, box}; }

struct PrintSpec
{
    QString layoutKey;         // printformat's DjLx
    QString title1;            // after CompanyName in the first title
    QString title2;            // after CompanyName in the second title
    bool companyInTitle2 = true; // false: the second title is title2 alone
    QList<PrintItem> header;   // label, value, label, value, …
    QStringList columnTitles;  // one per field
    QString fields;            // "~hpmc~…~"
    QList<PrintItem> foot1, foot2;
    PrintItem name{QString(), PrintValue::OperatorName};
    int partnerBox = 2;        // the box GetPartnerDetails reads
    int tag = 1;               // the print control's Tag: 1 portrait list, 3 landscape with foot rows
    bool saveLayout = true;    // store the layout when the preview says PrintSave
};

// What the follow-up draft of a posted voucher is made of: one row per
// posted line that `takes`, under a new identity, filled by `fill` from the
// posted row (column name -> value, by lookup) and started with `component`.
struct FollowUpSpec
{
    QString type;
    QString prefix;
    std::function<bool(const std::function<Variant(const QString &)> &posted)> takes;
    std::function<QList<QPair<QString, Variant>>(const std::function<Variant(const QString &)> &posted)> fill;
    QString component;         // empty: no Call
    QStringList copied;        // columns copied as they are from the posted row (before `fill`)
};

// Named hooks: what a member needs beyond data.
struct VoucherHooks
{
    // Further checks after the type's own, before the confirmation.
    std::function<std::optional<Refusal>(const PostingContext &)> extraChecks;
    // Further rows inside the posting transaction (companion vouchers);
    // answers the further voucher identities to announce with Net.
    std::function<QStringList(Transaction &, const PostingContext &)> extraRows;
    // Announce the further vouchers before the voucher itself.
    bool announceOwnLast = false;
    // Inside the transaction, on the voucher's rows as they go into the
    // ledger (the header written, not yet stored): change, turn or add rows
    // (a transfer's out and in vouchers). Answers the identities of the
    // vouchers the rows make, to announce in place of the voucher's own.
    std::function<QStringList(Recordset &rows, const PostingContext &)> shapeRows;
    // Refuses a warehouse of an AnyWarehouse box (picked or typed): the
    // message, or empty to take it. `form` holds the form's boxes and kept
    // codes as they are.
    std::function<QString(const HeaderField &, const QString &code, const QString &name, const QString &netId,
                          const PostingContext &form)>
        refuseWarehouse;
    // The number proposed for a date (empty: today); empty hook: the
    // type's own count (GetNextVoucherNumber).
    std::function<QString(const QString &dateText)> nextNumber;
    // The column a header field is read from in a stored row of `rowType`
    // when opening (a posted transfer-out holds its warehouses the other way
    // round); empty hook: the field's own column.
    std::function<QString(const QString &column, const QString &rowType)> storedColumn;
    // After the confirmation, before the transaction: what the posting will
    // write. Its answer reaches the transaction's hooks as
    // PostingContext::prepared. It shows nothing: with `postAsJob` it runs on
    // a worker, reading the lines from a copy.
    std::function<std::any(const PostingContext &)> prepare;
    // On the painting thread once `prepare` answered, before the
    // transaction: what the form tells the user about it.
    std::function<void(const PostingContext &)> tellPrepared;
    // Checks run again inside the posting transaction, before anything is
    // written: what another window may have posted meanwhile.
    std::function<std::optional<Refusal>(const PostingContext &)> checkAgain;
};

struct VoucherTypeSpec
{
    QString typeWord;          // djlx
    QString caption;           // the window's caption and the Start title
    QString formName;          // the form's objectName (frmWorkDjWlJH)
    QString title;             // the title label ("进 货 单")
    QString prefix;            // number prefix
    QString progId;
    QSize size{8565, 6765};    // twips
    DateKind dateKind = DateKind::DateTime;
    QList<int> lockedBoxes{1}; // locked also in edit mode
    bool monthEndLock = true;
    QString confirmTitle = QStringLiteral("请确认");
    QString confirmText = QStringLiteral("即将过帐……\r\n\r\n数据过帐后不可以再进行修改！");
    int confirmNoFocus = 10;
    bool renumberOnEmpty = true;
    // The number is taken inside the posting transaction: the next free one
    // of the type for the voucher's date (VoucherPosting::nextNumber),
    // whatever the form showed. For a form whose number is never typed (the
    // point of sale), so that no other window's voucher posted meanwhile
    // makes its number a duplicate.
    bool numberTakenInPosting = false;
    // The posting is long work (a stocktake reads the company's rows for its
    // plan): `prepare` runs as a read job and the transaction as a write job
    // on the process connection, behind a modal progress dialog, while the
    // suite keeps painting.
    bool postAsJob = false;
    QPoint calendarAt{225, 1170};
    bool calendarToggleKeepsFocus = false; // a second click on cmdDate/cmdTime only hides the calendar
    bool pickerFocusFirst = true;          // a header picker button focuses its box before Call
    QString numberCaption = QStringLiteral("单号:");
    int announcePauseSeconds = 0;          // after the commit, before Net: a pause handling no message
    int numberMaxLength = 30;
    bool enterResolvesPicked = false; // Enter resolves a box's text whatever its origin, a picked one too
    QList<int> emptiedByDelete;       // locked boxes that Delete or Backspace empties in an editable form
    bool printNeedsLine = false;      // cmdPrint disabled while the refresh finds no line
    QList<HeaderField> header; // boxes 2 on (0 and 1 are the frame's)
    QList<PostCheck> postChecks{PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock,
                                PostCheck::Header, PostCheck::NoLine, PostCheck::Lines};
    QString noLineMessage = QStringLiteral("请录入原始数据！");
    // NoLine refuses a lone line whose key column is blank (Null or blanks);
    // with `noLineOnlyEmptyText` only one whose key column is exactly the
    // empty text, so a Null key (the untouched blank line of the grid
    // vouchers) passes on to the Lines check.
    bool noLineOnlyEmptyText = false;
    int noLineFocus = 10;
    QString linesIncompleteMessage;
    int linesIncompleteFocus = 11;
    bool linesNeedPrice = true;  // the completeness test also wants a price
    QString linesBatchMessage;
    int linesBatchFocus = -1;
    QString dateMessage = QStringLiteral("请录入正确的日期！");
    // The texts, styles and titles of checks that differ from the usual
    // ones (an empty text keeps the check's own; an empty title "请注意").
    QMap<PostCheck, LineMessage> checkTexts;
    LineEditorSpec line;
    std::optional<TopGoodsSpec> top;
    PrintSpec print;
    std::optional<FollowUpSpec> followUp;
    VoucherHooks hooks;
    int boxCount = 15;         // txtdat(0) … txtdat(boxCount - 1)
};

} // namespace VoucherFrame
