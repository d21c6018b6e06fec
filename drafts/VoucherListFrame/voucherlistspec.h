#pragma once
// VoucherListSpec: everything one kind of voucher list says (docs/drafts.md).
// The draft browser, the voucher look-up, the older draft browser and the
// held-sales list are one VoucherListForm each with its spec; start from
// VoucherList::draftBrowser() and change what differs.

#include "drafts/VoucherTypeTable/vouchertypetable.h"
#include "core/PlumeSuperData/condition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace VoucherList {

// A grid column from column 1 on (column 0 is the fixed column, 200 twips).
struct Column
{
    QString field;
    QString heading;
    int widthTwips; // 0 hides it
};

// What a printed header pair shows after its label.
enum class Printed {
    Nothing,  // an empty value
    TypeText, // the type list's text
    Payment,  // the caption of the chosen payment option
    Box,      // the text of filter box `box`
};

struct PrintedPair
{
    QString label;
    Printed value = Printed::Nothing;
    int box = -1;
};

struct PrintSpec
{
    QString layoutKey;            // the layout's key in printformat
    QList<PrintedPair> header;    // the header pairs, in order
    QStringList columnTitles;     // one per field
    QString fields;               // "~djlx~djbm~…~"
    int titleValue = 5;           // shared value of the first title line (CompanyName)
    QString titleSuffix;          // the second title line: that value and this text
    int nameValue = 7;            // shared value of the printed operator (OperatorName)
    bool minimise = true;         // minimised and disabled until the preview's PrintOff
    bool saveLayout = true;       // PrintSave from its preview stores the layout
    bool rerunOnPrintOff = true;  // the list is re-run when the preview closes
    bool rerunAfterPrint = false; // the list is re-run as soon as the preview opened
};

// Collapsing and expanding (CmdEdit): a window exactly `expandedHeight`
// high collapses to `collapsedHeight` (frame hidden, "展开(&O)"); any other
// height expands (frame shown, "收敛(&O)").
struct Collapse
{
    int expandedHeight = 4900;
    int collapsedHeight = 3570;
    bool opensCollapsed = false;
    bool hidesCalendars = true;  // an open month view is hidden when collapsing
    int topAfterToggle = -1;     // twips; -1 leaves the window where it is
    bool focusAfterToggle = false; // box 0 after expanding, the grid after collapsing
};

// A month view's place in the form (twips); its size is 4065 × 2220.
struct CalendarPlace
{
    int left;
    int top;
};

enum class Placement {
    ThirdFromTop, // centred, one third of the remaining screen height above it
    Top450,       // centred, 450 twips from the top
};

struct VoucherListSpec
{
    // The window.
    QString formName;             // objectName: frmWork_CG …
    QString caption;              // "草搞单据"
    int widthTwips = 7830;
    Placement placement = Placement::ThirdFromTop;
    Collapse collapse;

    // The rows: the distinct `columns` of `table` (myid neither Null nor
    // "*"), the fixed condition, the filter, newest djrq first.
    QString table;
    QList<Column> columns;
    Condition fixed;

    // The filters: the type list (empty: none) and the payment options.
    QStringList typeList;
    bool paymentOptions = true;

    // Opening the chosen row: the component of its `typeField` in the
    // type table's column `typeTable` (or the `component` hook's answer,
    // which replaces the table), said with the tag `openTag` + its
    // `idField`. Nothing opens a row of an empty type or one that leads
    // nowhere.
    QString typeField = QStringLiteral("djlx");
    QString idField = QStringLiteral("djid");
    VoucherTypeTable::List typeTable = VoucherTypeTable::List::Drafts;
    std::function<QString(const QString &typeWord)> component;
    QString openTag = QStringLiteral("~");
    bool closeAfterOpen = false;

    // When the list is re-run besides every filter change.
    bool rerunOnActivate = true;
    bool rerunOnBye = true;

    // The date buttons, their month views, the pickers.
    QString fromButton = QStringLiteral("cmdfrom");
    QString fromCaption = QStringLiteral("日期从(&G)");
    QString toButton = QStringLiteral("cmdto");
    QString toCaption = QStringLiteral("到(&T)");
    CalendarPlace firstCalendar{1350, 2160};
    CalendarPlace secondCalendar{3150, 1485};
    QString warehousePicker = QStringLiteral("Plumebaseck.clsBASECK");
    QString warehouseTag = QStringLiteral("ck~checkbox");
    QString staffPicker = QStringLiteral("Plumebasezy.clsBASEZY");
    QString staffTag = QStringLiteral("zy");
    // The picker buttons give their box the focus before asking, and the
    // warehouse answer gives box 3 the focus (the staff answer always
    // focuses box 4).
    bool pickerFocusesBox = false;
    // The box with the focus is underlined (green, 270 twips below its top).
    bool underline = false;

    PrintSpec print;
};

} // namespace VoucherList

namespace VoucherList {
// The draft browser's spec: the template the other lists change.
VoucherListSpec draftBrowser();
} // namespace VoucherList
