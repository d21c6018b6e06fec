#pragma once
// ReportPanel: the filter panel of the report windows (the stock query and
// the goods-movement analyses, both builds): the scope options "本地仓库" /
// "远程所有仓库", the warehouse and goods boxes with their pickers, the start
// and end date with their calendars, and the commands 刷新 / 打印总表 /
// 打印明细 / 关闭. It owns the boxes' behaviour (refused characters, typed
// names settled on Enter or on leaving, Enter to the next box, Delete and
// Backspace, the focus cues, hover focus) and turns its state into the
// engines' condition object (`StockQuery::Filter`). What a window does with
// it is said through signals.
//
// ReportLink: how a report window reaches its hub. The current builds are
// components on the suite's hub (Start/Bye, pickers by `PickerRequest`,
// vouchers by Call through the voucher type table); the older builds talk
// to the older hub handed to `Working` (`MemoClass`: registered by index,
// components by name, SelectData).

#include "reports/StockQuery/stockquery.h"

#include "platform/variant.h"

#include <QFrame>
#include <functional>
#include <memory>

class CalendarPopup;
class ComponentForm;
class FlexGrid;
struct PrintRequest;
class MemoClass;
class QLineEdit;
class QRadioButton;
namespace KVTbutton {
class Button;
}

// Where the panel's parts stand, in twips of the form (the frame) and of
// the frame (its parts).
struct ReportPanelLayout
{
    int frameLeft, frameWidth, frameHeight;
    int optionLefts[2], optionTop;
    int pickLeft, dateLeft;    // cmdCk / cmdHp, cmdDate1 / CmdDate2
    int labelTops[4];          // the four label buttons
    int boxLeft, boxWidth;
    int boxTops[4];
    int commandTop;
    int commandLefts[4];       // cmdRe, cmdPrint1, CmdPrint2, CmdClose
    int calendarLeft, calendarTops[2];
};

struct ReportPanelSpec
{
    ReportPanelLayout layout;
    // How a box's change takes effect:
    enum class Settling {
        Typed,       // the name boxes take typed text; a changed box settles on
                     // Enter or leaving it and refreshes when it then holds text
        EveryChange, // every box read-only; every change refreshes
        WhenEmpty    // every box read-only; a changed box settles on Enter or
                     // leaving it and refreshes when it is then empty
    } settling;
    bool focusCues = true;          // underline, select-all and label colour on focus
    bool startDateRefreshes = true; // a start day chosen in its calendar refreshes
    bool trimmedSearch = false;     // the goods picker's search text trimmed
};

class ReportPanel : public QFrame
{
    Q_OBJECT
public:
    ReportPanel(ComponentForm *form, const ReportPanelSpec &spec);

    QLineEdit *box(int i) const { return m_boxes[i]; }
    bool ownScope() const;
    QString scopeCaption() const;
    // The goods codes of the goods box, joined by "~" as its names.
    QString pickedCodes() const { return m_pickedCodes; }
    // The condition object of the panel's state.
    StockQuery::Filter filter(const QString &networkId) const;

    // A picker's answer (MyIDs joined by "~") for the warehouse ("ck") or
    // goods ("hp") box: the names found, in the answer's order; the box is
    // settled, and refreshed unless `refresh` is false.
    void applyPick(const QString &tag, const QString &ids, bool refresh = true);
    // The goods picker's search text: the goods box's text (none when the
    // boxes take no typing).
    QString goodsSearch() const;

    // The header pairs of the summary print (its warehouse label) and of the
    // detail print (the goods codes and names it names).
    QStringList totalHeader(const QString &warehouseLabel) const;
    QStringList detailHeader(const QString &codes, const QString &names) const;

signals:
    void refresh();
    void askWarehouses();
    void askGoods(const QString &search);
    void print(bool total);
    void closeAsked();
    // A typed goods name resolved to this code.
    void goodsResolved(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed(int i);
    void settle(int i);
    void dateChosen(int i, const QDate &day);

    ComponentForm *m_form;
    const ReportPanelSpec &m_spec;
    QRadioButton *m_options[2];
    KVTbutton::Button *m_labels[4];
    QLineEdit *m_boxes[4];
    QFrame *m_lines[4];
    CalendarPopup *m_calendars[2];
    bool m_marks[4] = {false, false, false, false}; // the box's Tag: changed since it was settled
    QString m_pickedCodes;
};

// How a report window reaches its hub.
class ReportLink
{
public:
    virtual ~ReportLink() = default;
    // At load: announces the window; `caption` the caption at that moment.
    virtual void load(const QString &caption) = 0;
    virtual void unload() = 0;
    virtual Variant shared(int number) = 0;
    virtual void askWarehouses() = 0;
    virtual void askGoods(const QString &search) = 0;
    // Opens the voucher of a detail line (type and identity as shown).
    virtual void openLine(const QString &type, const QString &id) = 0;

    // A picker's answer arrives here: tag "ck" or "hp", MyIDs joined by "~".
    using Answer = std::function<void(const QString &tag, const QString &ids)>;

    // The current builds: pickers asked with these tags (the goods tag is
    // followed by the search text); a line opens its type's voucher read-only.
    static std::unique_ptr<ReportLink> current(ComponentForm *form, const QString &warehouseTag,
                                               const QString &goodsTag, Answer answer);
    // The older builds on an older hub: pickers "KVTBASECK" "ck" and
    // "KVTBASEHP" "HP"; every line opens in "KVTWORKDJWLJH", with its bare
    // identity or with "不可修改~" before it (`readOnlyTag`).
    static std::unique_ptr<ReportLink> older(ComponentForm *form, MemoClass *memo, int index, bool readOnlyTag,
                                             Answer answer);

    // The detail grid's double-click: the current row's voucher type
    // (column 2) and identity (column `idColumn`) open it; nothing when
    // either is blank.
    void openGridLine(ComponentForm *form, FlexGrid *grid, int idColumn);
    // A print of a report window: the layout key (and the end of the second
    // title), its fields and column titles, the company (shared value
    // `companyValue`) in the titles, the operator, the header pairs.
    PrintRequest print(int companyValue, const QString &key, const QString &fields, const QStringList &titles,
                       const QStringList &header);
};

// A report window that the main window took into its work area (a
// sub-window of it): the sub-window stands at the top of the area, centred
// across it, and holds the window at its size (`sizeHint`). Call from the
// window's first show; a window of its own is left where it stands.
void placeInHostArea(QWidget *form);
