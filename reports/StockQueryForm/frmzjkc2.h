#pragma once
// frmZj_kc2 ("仓库查询"): the stock query window, one class for both builds.
// Above, the summary (a line per goods item: stock, average cost, value,
// then the total); below, the voucher lines of the item chosen above; on the
// right, the filters (scope, warehouses, goods, start and end date) and the
// commands. The figures are StockQuery's; the window gathers the filter,
// shows the lists, opens a line's voucher and prints both lists.
//
// What differs between the builds is data (`StockWindow`: sizes, columns,
// titles, print texts, whether the name boxes take typed text, the timer)
// and the hub the window talks to (`StockWindowLink`): the current build is
// a component on the hub (Start/Bye, pickers and vouchers by Call, Select,
// PrintSave/PrintOff, Exit); the older build is entered through `Working`
// with an older hub (MemoClass: registered by index, components by name,
// SelectData).

#include "reports/StockQuery/stockquery.h"
#include "shell/PlumeMemory/componentform.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class CalendarPopup;
class FlexGrid;
class MemoClass;
class PrintHost;
class QFrame;
class QLineEdit;
class QRadioButton;
class QTimer;
namespace KVTbutton {
class Button;
}

// One printed list.
struct StockPrint
{
    QString key;          // the layout's key and the end of the second title
    QString fields;       // "~hpbm~hpmc~…~"
    QStringList titles;   // one per field
};

// What one build of the window is.
struct StockWindow
{
    const StockQuery::Spec *query;
    int widthTwips, heightTwips; // the size set at load
    int designWidthTwips;        // the width it is centred by
    int frameLeftTwips, frameWidthTwips;
    int summaryWidthTwips, detailWidthTwips;
    QList<int> summaryWidths; // twips from the fixed column
    QStringList summaryTitles; // grid columns 1…
    QList<int> detailWidths;
    QStringList detailTitles;
    int detailIdColumn; // the grid column of the voucher's identity
    // The warehouse and goods boxes take typed text (resolved on Enter or
    // leaving); otherwise every box is read-only and each change of a box
    // refreshes.
    bool typedInput;
    int companyValue; // the shared value of the title line
    StockPrint total, detail;
    // The lists are refreshed every 20 seconds from the first print on.
    bool refreshAfterPrinting;
};

// The two builds.
const StockWindow &currentStockWindow();
const StockWindow &olderStockWindow();

// How the window reaches its hub.
class StockWindowLink
{
public:
    virtual ~StockWindowLink() = default;
    // At load: announces the window; `caption` the caption at that moment.
    virtual void load(const QString &caption) = 0;
    virtual void unload() = 0;
    virtual Variant shared(int number) = 0;
    virtual void askWarehouses() = 0;
    virtual void askGoods(const QString &search) = 0;
    // Opens the voucher of a detail line (type and identity as shown).
    virtual void openLine(const QString &type, const QString &id) = 0;
};

class frmZj_kc2 : public ComponentForm
{
    Q_OBJECT
public:
    // The current build; with an older hub, the older build entered by
    // Working with the index lIndex.
    frmZj_kc2();
    frmZj_kc2(MemoClass *memo, int lIndex);
    ~frmZj_kc2() override;
    void start() override;

    // The older build's two public methods: a key "frmzj_kc2_ck" (resp.
    // "frmzj_kc2_hp") and picked MyIDs fill the warehouse (goods) box.
    Q_INVOKABLE void ApplyWarehousePick(const QString &key, const QString &ids);
    Q_INVOKABLE void ApplyGoodsPick(const QString &key, const QString &ids);

    void RefreshStock();
    // The older build's timer tick.
    void Timer1_Timer();

    const StockWindow &spec() const { return m_spec; }
    const StockQuery::Result &result() const { return *m_result; }
    QString PickedHpbmList() const { return m_pickedCodes; }
    QString SelectedHpbm() const { return m_selectedCode; }
    QString SelectedHpmc() const { return m_selectedName; }
    QTimer *timer() const { return Timer1; }

    // A picker's answer (MyIDs joined by "~") for the warehouse ("ck") or
    // goods ("hp") box.
    void applyPick(const QString &tag, const QString &ids);

protected:
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmZj_kc2(const StockWindow &spec, std::unique_ptr<StockWindowLink> link);
    void build();
    void boxChanged(int i);
    void resolve(int i);
    void showSummary(const QList<VariantList> &rows);
    void HFlexDat1_RowColChange();
    void ShowItemDetails();
    void HFlexDat2_DblClick();
    void print(bool total);
    void dateChosen(int box, const QDate &day);
    StockQuery::Filter filter();
    QString scopeCaption() const;

    const StockWindow &m_spec;
    std::unique_ptr<StockWindowLink> m_link;

    QFrame *Frame1;
    QRadioButton *OptionFw[2];
    KVTbutton::Button *cmdCk, *cmdHp, *cmdDate1, *CmdDate2, *cmdRe, *cmdPrint1, *CmdPrint2, *CmdClose;
    KVTbutton::Button *m_boxButtons[4];
    QLineEdit *txtDat[4];
    QFrame *Line3[4];
    FlexGrid *HFlexDat1, *HFlexDat2;
    CalendarPopup *MonthViewRq1, *MonthViewRq2;
    PrintHost *m_print;
    QTimer *Timer1 = nullptr;

    bool m_marks[4] = {false, false, false, false}; // the box's Tag: changed since the window set it
    bool m_filling = false;
    QString m_pickedCodes;
    QString m_selectedCode, m_selectedName;
    int m_item = -1; // the summary line the detail belongs to (kept on the total row)
    std::shared_ptr<const StockQuery::Result> m_result = std::make_shared<StockQuery::Result>();
    QList<VariantList> m_detail;
};
