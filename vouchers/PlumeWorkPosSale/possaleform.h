#pragma once
// The point-of-sale screen ("Pos机销售"): a keyboard till. The cashier
// builds a retail sale line by line (bar code, goods code or name, or the
// goods picker), sees the total and the change, and with one key of the
// function box posts the sale, posts it as a sales return, holds it or
// recalls a held one. The sale lives in a batch set of warehouse_cg rows
// under its identity; posting, numbering and the follow-up drafts are the
// voucher frame's posting engine (PointOfSale::spec), the line amounts,
// base quantities and unit switch the frame's line rules.
//
// Controls by name: TxtDat_0 (bar code) … TxtDat_8 (doses), ComboDw (unit,
// a PickText), ComboPh (batch), Text1_0 … Text1_6 (header), Label2_0 (total),
// Label2_1 (change), Label1_0/Label1_1 (key help), HFlexDat (lines), Frame1.
#include "vouchers/PointOfSale/pointofsale.h"
#include "vouchers/frame/draftkeeper.h"

#include "common/stockbatch.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QHash>
#include <QScopedValueRollback>

namespace mOften {
struct BaseRecord;
}
class PickerRequest;
class FlexGrid;
class PickText;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

class PosSaleForm : public ComponentForm
{
    Q_OBJECT
public:
    PosSaleForm();
    ~PosSaleForm() override;

    void start() override;

    QString djid() const { return m_djid; }
    // The sale's set (nullptr while none is open).
    Recordset *lines() const;
    QLineEdit *box(int index) const { return index >= 0 && index < 9 ? TxtDat[index] : nullptr; }

    // The boxes of TxtDat by role.
    enum Box { Barcode = 0, Goods = 1, Quantity = 2, Price = 3, Discount = 4, Function = 5, Paid = 6, Expiry = 7, Doses = 8 };

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();

    // The sale (possaleform.cpp).
    bool CheckPosSettings();
    void StartSale();
    void LoadPosDefaults();
    void newSale();
    void openLines();
    void RefreshSale();
    void BindSaleGrid();
    void LoadSaleLine();
    bool selectedHasName() const;
    void selectGridRow();
    double doses() const;
    void showChange(const char *pattern);
    void runKey(QChar key);
    void boxEnter(int index);
    void boxLeft(int index);
    void toFunction(const QString &shown);
    void activate();

    // Line entry (possalelines.cpp).
    void takeGoods(const QString &name, const mOften::BaseRecord &goods);
    void showGoods(const QString &name, const mOften::BaseRecord &goods, const QString &batchPreset);
    void FillSaleUnits(const QString &conversion);
    void showUnit(const QString &unit);
    void unitChanged();
    void stepUnit(int by);
    void fillBatches(const QString &preset);
    void FindBatchExpiry(const QString &batch);
    void barcodeRoad();
    void goodsRoad(bool entered);
    void AddPickedSaleGoods(const QString &ids);
    VoucherFrame::VoucherLines::GoodsLine entry() const;
    bool lineChecksPass();
    void appendLine();
    void AddSaleLine();
    void ModifySaleLine();
    void WriteSaleLine();
    void DeleteSaleLine();

    // The sale as a whole (possaleposting.cpp).
    PointOfSale::Header header() const;
    void postSale();
    void postReturn();
    bool PostSale(PointOfSale::Kind kind);
    void holdOrList();
    void quit();
    // Writes what is on screen into warehouse_cg (saveSale throws DataError
    // when it cannot; keepSale reports it and answers false).
    void saveSale();
    bool keepSale();
    void showRefusal(const VoucherFrame::Refusal &r);

    QLineEdit *TxtDat[9] = {};
    QLineEdit *Text1[7] = {};
    QLabel *Label1[2] = {}, *Label2[2] = {};
    QHash<int, QLabel *> m_caption; // the label of each entry box
    PickText *ComboDw = nullptr;
    QComboBox *ComboPh = nullptr;
    QFrame *Frame1 = nullptr;
    FlexGrid *HFlexDat = nullptr;
    PickerRequest *m_pick = nullptr;

    clsSuperData m_data;               // the sale's lines
    VoucherFrame::DraftKeeper *m_keeper = nullptr;
    QString m_djid;
    PointOfSale::Settings m_settings;  // as read when the sale started
    QString m_saleDateTime;            // the sale's date and time of day
    int m_gridRow = 1;
    QHash<int, QString> m_tags;        // typed marks of the entry boxes: "", "0", "1"
    bool m_filling = false;            // the screen itself fills boxes

    // The current goods (from a look-up or the selected line).
    VoucherFrame::VoucherLines::GoodsLine m_goods;
    double m_price = 0, m_discount = 0;
    QString m_salesUnit;
    QString m_lineId;                  // myid of the selected line
    int m_unitPosition = 0;
    VoucherFrame::VoucherLines::UnitSwitchState m_unitSwitch;
    bool m_keepBatches = false;        // the batch list shown is the written line's (no second query)
    mOften::StockBatchList m_batchList; // the unit and network read once for the screen's batch lists
    bool m_running = false;            // a key or Enter is being handled
    bool m_activePending = false;      // an Active that came meanwhile, run when it has finished

    // Runs a handler of the cashier's input: nothing while another runs (a
    // posting waiting for its confirmation or for Net) or once the screen
    // closes; an Active heard meanwhile runs afterwards.
    template <typename F>
    void guarded(F &&f)
    {
        {
            HandlerGuard guard(this);
            if (!guard)
                return;
            QScopedValueRollback<bool> running(m_running, true);
            f();
        }
        if (m_activePending && !m_running && !isClosing()) {
            m_activePending = false;
            activate();
        }
    }
};
