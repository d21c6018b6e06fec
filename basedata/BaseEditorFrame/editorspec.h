#pragma once
// The per-member data of a base-data editor (docs/basedata.md): one value of
// EditorSpec says everything a member of the frame does differently from its
// sisters that data can say; what data cannot say is a hook of the family
// form (treeeditor.h).

#include <QList>
#include <QString>
#include <QStringList>

// A message of the editor: text, title and style of the message box, and
// where the focus goes afterwards.
struct EditorMessage
{
    enum Focus : int { Unchanged = -1, Tree = -2 };
    QString text;
    QString title;
    int style = 0;
    int focus = Unchanged; // a box index, or Unchanged / Tree
    bool silent() const { return text.isEmpty(); }
};

// Which characters a box refuses.
enum class BoxChars {
    None,
    Basic, // tilde, vertical bar, apostrophe
    Full,  // the seventeen characters of code and name boxes
    Accounts // the chart of accounts: tilde, back quote, vertical bar, apostrophe, semicolon, colon, backslash
};

// What a box holds beyond its character set.
enum class BoxKind {
    Text,
    Decimal,       // digits and one point; emptied when it holds "-" or is no number
    DecimalText,   // as Decimal, stored as the text typed
    SignedDecimal, // as Decimal, a minus sign first; emptied unless a number or a lone "-"
    UnitName       // no digit, point, minus, "=" or blank; emptied when it starts with one
};

// One record box txtDat(n), n >= 1 (box 0 is the locate box).
struct EditorBox
{
    QString column;            // the list column it shows and writes
    QString label;
    int maxLength = 0;         // 0: no limit
    BoxChars typed = BoxChars::Basic;   // refused as typed
    BoxChars emptied = BoxChars::Basic; // the box is emptied when its text holds one
    BoxKind kind = BoxKind::Text; // Decimal boxes are stored as numbers (0 when none)
};

// A column whose values are unique in the table (trimmed, case ignored).
struct UniqueRule
{
    int box = 1;
    EditorMessage duplicate;   // at add; the change shows it with style 64
    bool nonEmptyOnly = false; // only rows whose trimmed value is not empty count
};

// What one check of Add or Change tests, in the member's order.
enum class EditorStep {
    Required,   // the required boxes (required rules, in order)
    Path,       // a category is selected
    Illegal,    // no refused character in any box (illegalChars)
    Member,     // the member's own check (TreeEditor::memberCheck)
    HeldTwice,  // change: a code or name already held twice (heldTwice order)
    Duplicates  // add: any row holds it; change: a changed value another row holds
};

// A group of required boxes with the message when one is empty after
// trimming (an empty text: the operation ends silently).
struct RequiredRule
{
    QList<int> boxes;
    EditorMessage message;
};

// Voucher line columns that name a record of the table: the first holds
// the record's `record` column (a code), the others must equal the record's
// `alsoRecord` columns where given (the warehouse's network). Null counts as
// empty; an empty code names nothing.
struct LineReference
{
    LineReference(QString line, QString record, QString alsoLine = {}, QString alsoRecord = {})
        : line(std::move(line)), record(std::move(record)), alsoLine(std::move(alsoLine)),
          alsoRecord(std::move(alsoRecord))
    {
    }
    QString line;
    QString record;
    QString alsoLine;
    QString alsoRecord;
};

// When Change re-reads the row before writing it.
enum class StaleRule { Never, Always, NamedRows, NetworkNamedRows };
// What Delete checks before asking.
enum class DeleteCheck { None, SameRowAlways, SameRowNetwork, RereadNetwork };

// Messages shared by every editor.
namespace EditorMessages {
inline EditorMessage confirmDelete()
{
    return {QStringLiteral("真的删除吗？"), QStringLiteral("请确认"), 36, EditorMessage::Unchanged};
}
inline EditorMessage remoteRow()
{
    return {QStringLiteral("不能删除及修改远程数据！"), QStringLiteral("提示信息"), 0, EditorMessage::Unchanged};
}
} // namespace EditorMessages

// The account editors (accounteditor.h): the part of the chart of accounts
// below a top account, or the whole chart.
struct AccountSpec
{
    QString top;               // the top account's name; empty: the whole chart
    QStringList categories;    // its children shown as the tree's top items
    bool cash = false;         // also every "现金" account, with nothing added below it
    QString answerWhen;        // the column that must not be empty for Select
    // Select answers the account's path of names from the top level down
    // (the chart of accounts picker) instead of code~name~path.
    bool answerNames = false;
    bool moves = false;        // accounts can be dragged under another
    // Change of an account without the right C is refused; false: only when
    // its name changes (the code, short name and note stay changeable).
    bool changeNeedsRight = true;
    // The member's own words; an empty text skips the check (the member's
    // Required rules say it instead).
    EditorMessage incompleteAdd{QStringLiteral("请输入完整信息"), QStringLiteral("提示信息"), 64, EditorMessage::Unchanged};
    EditorMessage incompleteChange{QStringLiteral("请输入完整记录"), QStringLiteral("提示信息"), 64, EditorMessage::Unchanged};
    EditorMessage addRefused{QStringLiteral("此科目为系统建立，不能增加！"), QStringLiteral("请注意:"), 64, EditorMessage::Unchanged};
    EditorMessage hasChildren{QStringLiteral("此项目包含有子项,不能删除！"), QStringLiteral("提示信息"), 64, EditorMessage::Unchanged};
    EditorMessage confirmDelete = EditorMessages::confirmDelete();
};

struct EditorSpec
{
    // Component and form
    QString progId;
    QString formName;
    QString caption;
    int widthTwips = 6300;
    int collapsedHeightTwips = 4845;
    int expandedHeightTwips = 5220;
    int topTwips = 600;

    // Table and list
    QString table;
    QString listColumns;     // the select list, in the member's order
    QString orderBy;
    QString listWhere;       // the rows listed (empty: every row)
    QString idColumn;        // identity (vehicles: the code)
    QString pathColumn;
    QString leafColumn;
    QString locateColumn;
    QString locateTip;
    BoxChars locateTyped = BoxChars::Full;   // the locate box (box 0)
    BoxChars locateEmptied = BoxChars::Full;
    bool batch = false;      // SetDataBatch: writes saved with UpdateBatch
    bool hasRowId = true;    // MyID made at add (false: the code is the identity)
    QString netWord;         // the table word of Net; empty: no notices
    QStringList answerColumns;

    // Tree
    QString defaultCategories;      // comma-separated, always shown
    bool companyCategory = false;   // an empty table shows the company's category
    bool treeButtons[4] = {true, true, true, false};
    QString treeName = QStringLiteral("KVTtree");

    // Boxes 1.. (box 0 is the locate box)
    QList<EditorBox> boxes;

    // Add and change
    QList<EditorStep> addSteps;
    QList<EditorStep> changeSteps;
    QList<RequiredRule> required;
    EditorMessage pathMissing;
    BoxChars illegalChars = BoxChars::None;
    EditorMessage illegal;
    QList<UniqueRule> unique;
    QStringList uniqueChangeTexts;  // per unique rule, the change's text where it differs
    QList<int> heldTwice;           // indexes into unique, in the member's order
    QList<int> changeUnique;        // the order of Duplicates at change (empty: unique's)
    QString heldTwiceWhen;          // the stored column that must not be empty
    StaleRule stale = StaleRule::Never;
    DeleteCheck deleteCheck = DeleteCheck::None;
    // A record that posted lines (warehouse) or drafts (warehouse_cg) still
    // name is not deleted: the message says the record (`inUseWord`, e.g.
    // "往来单位") is in use.
    QList<LineReference> namedByLines;
    QString inUseWord;

    // Flat lists
    QStringList gridHeaders;        // one per list column ("" hides it)
    QList<int> gridWidths;          // twips
    bool locateByName = false;      // the locate text also prefixes names
    bool placeholderChanges = false; // Add on the blank row is a Change
    bool clearLocateOnActive = false;

    // Account subtrees
    AccountSpec account;

    // Print
    QString printKey;
    QString printTitle;
    QString printIndexCaption;  // empty: no header entries
    QString printAllWord;
    QStringList printColumns;
    QStringList printCaptions;

    // The box of a column (1-based), or 0.
    int boxOf(const QString &column) const
    {
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes.at(i).column.compare(column, Qt::CaseInsensitive) == 0)
                return i + 1;
        return 0;
    }
    // The field list of the print: "~a~b~".
    QString printFieldList() const
    {
        return QLatin1Char('~') + printColumns.join(QLatin1Char('~')) + QLatin1Char('~');
    }
};
