#pragma once
// The voucher form: one window for every voucher component, driven by its
// VoucherTypeSpec. It opens a new voucher, a draft ("~" and its djid) or a
// posted voucher read-only ("不可修改", "~" and its djid); holds the lines in
// a batch set of `warehouse_cg` rows while the user edits; posts through
// VoucherPosting; keeps an unfinished voucher as a draft when it closes.
//
// Controls by name: txtdat_0 … (header and line boxes), ComboDW (unit),
// ComboDj (recent prices) or the price box, ComboPh (batch list of outbound
// vouchers), HFlexDat (the lines), LabJe (the total), cmdSave, cmdPrint,
// CmdClose, CmdAdd, CmdDel, CmdChange, cmdDate, cmdTime, cmdHp, the header's
// picker buttons (each HeaderField's buttonName), MonthViewRq, MonthView1, and the
// hidden print control datRSprint1 (PrintHost).
#include "draftkeeper.h"
#include "voucherlines.h"
#include "voucherposting.h"
#include "voucherspec.h"

#include "common/stockbatch.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QHash>
#include <QVector>

#include <optional>

namespace mOften {
struct BaseRecord;
}
namespace KVTbutton {
class Button;
}
class JobRunner;
class PickerRequest;
class PrintHost;
struct PickerAnswer;
class QCalendarWidget;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class RecordsetModel;

namespace VoucherFrame {

class VoucherForm : public ComponentForm
{
    Q_OBJECT
public:
    explicit VoucherForm(const VoucherTypeSpec &spec);
    ~VoucherForm() override;

    void start() override;
    // The refresh: a blank line when the set is empty, the total, the grid
    // rebound on the remembered row, the editor reloaded from it.
    void refresh();
    void layoutGrid(); // the grid's titles, hidden columns and widths after a reset

    const VoucherTypeSpec &spec() const { return m_spec; }
    QString djid() const { return m_djid; }
    bool isReadOnly() const { return m_readOnly; }
    QLineEdit *box(int index) const { return m_boxes.value(index); }
    // The draft set (nullptr once posted).
    Recordset *lines() const;
    // The runner of a posting that is long work (nullptr before one).
    JobRunner *jobs() const { return m_jobs; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QWidget *makeCaption(const HeaderField &field);
    void buildGoodsEditor(QGridLayout *editor);
    void buildFieldEditor(QGridLayout *editor);
    void openVoucher();
    void loadHeader();
    void setDate(const QDate &day, bool withTime);
    void renumber();
    QString nextNumber(const QString &dateText) const;
    PostingContext context() const;
    bool headerBlank() const;
    // Keeps the voucher as a draft (or drops an untouched one); throws
    // DataError when the write fails, the changes left pending.
    void saveDraft();

    // Line editor.
    void selectLine();
    void clearTags(const QString &value);
    VoucherLines::GoodsLine editorLine() const;
    // The texts that goods taken into the editor give its boxes (by a scan:
    // with the type's quantity and price after a bar code); an absent one
    // leaves its box as it is.
    struct TakenGoods
    {
        QString name, conversion, unit;
        std::optional<QString> quantity, price, discount;
    };
    TakenGoods takenGoods(const QString &name, const mOften::BaseRecord &goods, bool scanned) const;
    void takeGoods(const QString &name, const mOften::BaseRecord &goods, bool scanned = false);
    // The editor's line once it shows the taken goods (the batch list built).
    VoucherLines::GoodsLine lineOf(const TakenGoods &taken) const;
    QWidget *batchOrInfo() const;
    void fillUnitList(const QString &conversion, const QString &unit);
    void fillPrices(const QString &prices, const QString &shown);
    void fillBatches(const QString &batch);
    void fillBatchesOf(const QString &goodsName, const QString &batch);
    QString batchKey() const; // the goods whose batches fillBatches lists
    QString batchKeyOf(const QString &goodsName) const;
    // The first check of Add (`adding`) or Change the line fails: its
    // message (empty: none) and the widget to complete.
    struct LineRefusal
    {
        LineMessage message;
        QWidget *focus = nullptr;
    };
    std::optional<LineRefusal> lineRefusal(const VoucherLines::GoodsLine &l, bool adding) const;
    bool lineChecksPass(bool adding);
    void addLine();
    // Adds a line that passed Add's checks (under the caller's guard).
    void appendLine(const VoucherLines::GoodsLine &line);
    void changeLine();
    void deleteLine();
    void unitChosen(int position);
    void barcodeEntered();
    void resolveGoods();
    void pickGoods();
    void addPickedGoods(const QString &ids);
    void goodsPicked(const QString &ids);
    int keyBox() const;

    // The field line editor (the money and asset vouchers).
    void selectFieldLine();
    bool fieldChecksPass(const QList<FieldCheck> &checks, bool adding);
    void addFieldLine();
    bool changeFieldLine();
    QWidget *nextFieldBox(int index) const;

    // Top goods (vouchertopgoods.cpp).
    void buildTopGoods(QVBoxLayout *root);
    bool isTopBox(int index) const;
    VoucherLines::GoodsLine topLine() const;
    void takeTopGoods(const QString &name, const mOften::BaseRecord &goods);
    void topGoodsPicked(const PickerAnswer &answer);
    void pickTopGoods();
    void resolveTopGoods();
    void topBarcodeEntered();
    void topUnitChosen(int position);
    void readTopRow();
    void topBoxEnter(int index);

    // Header.
    void resolveHeader(const HeaderField &field);
    void callPicker(const HeaderField &field);
    QString warehouseRefusal(const HeaderField &field, const QString &code, const QString &name,
                             const QString &netId) const;
    void applySelect(const HeaderField &f, const PickerAnswer &answer);
    const HeaderField *field(int box) const;
    Filter filterOf(int box) const;
    void boxEdited(int index, const QString &text);
    void boxEnter(int index);
    void boxLeft(int index);

    // Posting, calendars, printing.
    void post();
    // The confirmation before posting; false when the user said No or the
    // window went meanwhile.
    bool confirmed();
    void showRefusal(const Refusal &r);
    void toggleCalendar(QCalendarWidget *calendar, int box, const QPoint &atTwips);
    void calendarChosen(QCalendarWidget *calendar, const QDate &day);
    void print();

    VoucherTypeSpec m_spec;
    QVector<QLineEdit *> m_boxes;
    QHash<int, QWidget *> m_companion; // the label or button that names a box
    QHash<int, QString> m_tags;        // change flags: "", "0", "1"
    QHash<QString, QString> m_kept;    // kept header codes by column
    QLabel *Label1 = nullptr, *LabJe = nullptr, *Ima = nullptr;
    QComboBox *ComboDW = nullptr, *ComboDj = nullptr, *ComboPh = nullptr;
    QTableView *HFlexDat = nullptr;
    RecordsetModel *m_model = nullptr;
    QCalendarWidget *MonthViewRq = nullptr, *MonthView1 = nullptr;
    QList<KVTbutton::Button *> m_editButtons;     // disabled in read-only mode
    KVTbutton::Button *cmdSave = nullptr, *cmdPrint = nullptr, *CmdClose = nullptr;

    PrintHost *m_print = nullptr;
    PickerRequest *m_pick = nullptr; // a child of the hub link
    clsSuperData m_data;
    DraftKeeper *m_keeper = nullptr;
    JobRunner *m_jobs = nullptr;
    QString m_djid;
    bool m_isNew = true;
    bool m_readOnly = false;
    bool m_filling = false;            // the form itself fills boxes
    QString m_keptDateTime;
    VoucherLines::GoodsLine m_goods;   // kept goods fields of the line in the editor
    QString m_lineId;
    int m_gridRow = 1;
    VoucherLines::UnitSwitchState m_unitSwitch;
    // The top goods: its kept fields, its lists, its unit-change memory.
    VoucherLines::GoodsLine m_top;
    QComboBox *m_topUnits = nullptr, *m_topBatches = nullptr;
    VoucherLines::UnitSwitchState m_topSwitch;
    QHash<QCalendarWidget *, int> m_calendarBox; // the box a calendar was opened for
    int m_lastHoverY = -1000;
    QString m_scannedBatches; // while a scan adds its line: the batchKey its list was built for
    mOften::StockBatchList m_batchList; // the unit and network read once for the window's batch lists
    QStringList m_gridFields;           // the lines' fields the grid's titles and widths were worked out for
    QList<int> m_gridWidths;            // the grid's width of each field in twips (0: hidden)
};

} // namespace VoucherFrame
