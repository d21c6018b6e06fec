// The mail subscriptions ("订阅邮件"): the mail items the unit may subscribe
// to, by type; a tick marks an item subscribed. Ticks stay in the list's
// batch until "确定(&Y)", another type or the reload after a print preview
// stores them.

#include "controls/FlexGrid/flexgrid.h"
#include "controls/KVTbutton/buttoncore.h"
#include "controls/PickText/picktext.h"
#include "network/NetWindows/netwindows.h"
#include "office/OfficeForm/officedata.h"
#include "office/OfficeForm/officeform.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Must match the name the caller asks for, as in the test's "create
// PlumeNetEmailList.clsNetEmailList".
const QString kProgId = QStringLiteral("PlumeNetEmailList.clsNetEmailList");
// Both an entry of the type box and the value typeChanged() compares with to drop the type
// condition.
const QString kAllTypes = QStringLiteral("所有的...");
const QString kPrintKey = QStringLiteral("订阅邮件");
// Written to bj for a tick; unticking writes an empty text. When read back, any text that isn't
// empty counts as ticked.
const QString kSubscribed = QStringLiteral("已订阅");

// One batch recordset, held by m_data, feeds the whole window: the grid is bound to it, grid row n
// is its record n, and the boxes below show the current record. A tick goes into that record first
// and reaches the table through save(), which load() and confirm() call before the recordset is
// replaced or released.
class FrmNetEmailList : public OfficeForm
{
public:
    FrmNetEmailList() : OfficeForm(QStringLiteral("FrmNetEmailList"), QStringLiteral("订阅邮件"), 6240, 4275)
    {
        QWidget *s = skin();
        // Controls placed straight on the skin have to be moved down past its title. Those inside
        // fraDetail are placed relative to the frame and need no offset.
        const int top = titleOffset(s);
        m_grid = new FlexGrid(s);
        m_grid->setObjectName(QStringLiteral("Grid1"));
        m_grid->setGeometry(px(60), px(60 + top), px(6120), px(2200));
        m_grid->setBackColorFixed(OfficeColors::grey());
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        connect(m_grid, &FlexGrid::RowColChange, this, [this] { rowChanged(); });

        label(s, QStringLiteral("lblType"), QStringLiteral("类型"), 60, 2360 + top, 500);
        m_type = new PickText(s);
        m_type->setObjectName(QStringLiteral("PickText1"));
        m_type->setShowCob(true);
        m_type->setLocked(true);
        m_type->setGeometry(px(560), px(2320 + top), px(2000), px(315));
        connect(m_type, &PickText::Change, this, [this] { typeChanged(); });
        ButtonCore *ok = button(s, QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), 2700, 2300 + top, 1100);
        m_print = button(s, QStringLiteral("cmdPrint"), QStringLiteral("打印(&P)"), 3850, 2300 + top, 1100);
        ButtonCore *close = button(s, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 5000, 2300 + top, 1100);
        connect(ok, &ButtonCore::Click, this, [this] { confirm(); });
        connect(m_print, &ButtonCore::Click, this, [this] { print(); });
        connect(close, &ButtonCore::Click, this, [this] { closeForm(); });

        QWidget *f = frame(s, QStringLiteral("fraDetail"), QString(), 60, 2780 + top, 6120, 900);
        m_check = new QCheckBox(f);
        m_check->setObjectName(QStringLiteral("Check1"));
        m_check->setGeometry(px(120), px(120), px(300), px(300));
        paint(m_check);
        // Qt emits clicked for the user's click but not for setChecked(), so showing a record's
        // mark in rowChanged() doesn't write it back.
        connect(m_check, &QCheckBox::clicked, this, [this](bool on) { checkClicked(on); });
        QLabel *lblItem = label(f, QStringLiteral("lblItem"), QStringLiteral("邮件项目"), 480, 150, 900);
        m_item = lineBox(f, QStringLiteral("txtItem"), 1400, 120, 1500);
        QLabel *lblKind = label(f, QStringLiteral("lblKind"), QStringLiteral("所属类型"), 3050, 150, 900);
        m_kind = lineBox(f, QStringLiteral("txtKind"), 3950, 120, 2000);
        // Locked: their lengths (20, 49) would only bound typing, so a longer
        // text shows whole.
        for (QLineEdit *box : {m_item, m_kind}) {
            box->setReadOnly(true);
            box->setFrame(false);
            QPalette pal = box->palette();
            pal.setColor(QPalette::Text, Units::vbColor(0xC00000));
            box->setPalette(pal);
        }
        addBox(m_item, lblItem, BoxRules::none());
        addBox(m_kind, lblKind, BoxRules::none());

        m_printHost = new PrintHost(this);
        m_printHost->setRefresh([this] { load(); });
    }

    // fillTypes() holds back typeChanged(), so the list is read once, by the load() here, with
    // m_condition still empty and therefore with every type.
    void start() override
    {
        openWindow();
        move(x(), px(600));
        fillTypes();
        load();
        show();
    }

protected:
    void onClosing() override
    {
        // Ticks not stored by now are dropped.
        m_grid->bind(nullptr);
        // Released after the grid has been unbound, so the grid isn't left bound to a recordset
        // that is gone.
        m_data.setRs(nullptr);
    }

private:
    std::shared_ptr<Recordset> rs() { return m_data.Rs(); }

    // True as well when there is no recordset or no record. Otherwise it takes exactly one record
    // with both lx and item blank, the kind load() adds; a record with just one of them blank
    // counts as a real item.
    bool onlyPlaceholder()
    {
        auto r = rs();
        return !r || r->RecordCount() == 0 ||
               (r->RecordCount() == 1 && OfficeData::trimmedValue(*r, QStringLiteral("lx")).isEmpty() &&
                OfficeData::trimmedValue(*r, QStringLiteral("item")).isEmpty());
    }

    // The grid's current row as the recordset's current record.
    bool currentRow()
    {
        auto r = rs();
        if (!r || !r->isOpen() || r->RecordCount() == 0)
            return false;
        const int row = m_grid->Row();
        // Row 0 holds the headings, so with four records rows 1 to 4 are accepted and row 2
        // selects record 2.
        if (row < 1 || row > r->RecordCount())
            return false;
        r->setAbsolutePosition(row);
        return true;
    }

    // Lists the types without repeats, in the order they first appear in the table: rows of 行情,
    // 行情, 政策, 政策 give 所有的..., 行情, 政策. An empty table leaves the box blank, without even the entry
    // for all types.
    void fillTypes()
    {
        m_filling = true;
        m_type->Clear();
        QStringList types;
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT Lx FROM Net_BookEmail ORDER BY rowid"), {},
                                             [&](const VariantList &r) {
                                                 if (!types.contains(r.at(0).toText()))
                                                     types << r.at(0).toText();
                                                 return true;
                                             });
        if (!types.isEmpty()) {
            m_type->AddItem(kAllTypes);
            for (const QString &t : std::as_const(types))
                m_type->AddItem(t);
            m_type->setText(kAllTypes);
        }
        m_filling = false;
    }

    void typeChanged()
    {
        // Changes the code makes itself, in fillTypes() and in the reset below, must not start a
        // reload.
        if (m_filling)
            return;
        HandlerGuard guard(this);
        if (!guard)
            return;
        QString text = m_type->Text();
        // A blank box is put back to the entry for all types, with m_filling set so that this
        // change isn't handled as a second choice.
        if (text.isEmpty()) {
            m_filling = true;
            m_type->setText(kAllTypes);
            m_filling = false;
            text = kAllTypes;
        }
        // An empty condition makes load() leave out the WHERE clause.
        m_condition = text == kAllTypes ? QString() : vb::Trim(text);
        load();
    }

    // Stores the pending ticks (unless the list shows only its placeholder),
    // then reads the list again.
    void load()
    {
        auto r = rs();
        if (r && r->isOpen() && r->RecordCount() > 0) {
            // The value read below needs a current record, which a recordset standing past its end
            // doesn't have.
            if (r->Eof())
                r->MoveFirst();
            // A blank lx marks the placeholder, which must not be written to the table. As it is
            // added only to an empty result, looking at the current record is enough. If storing
            // fails, the old list stays on the screen instead of being replaced.
            if (!vb::Trim(r->value(QStringLiteral("lx")).toText()).isEmpty() && !save())
                return;
        }
        QString sql = QStringLiteral("SELECT lx, item, bj, tag FROM Net_BookEmail");
        VariantList params;
        if (!m_condition.isEmpty()) {
            sql += QStringLiteral(" WHERE Lx = ?");
            params << m_condition;
        }
        // The grid lets go of the old recordset before SetDataBatch() puts a new one in its place.
        m_grid->bind(nullptr);
        m_data.SetDataBatch(sql + QStringLiteral(" ORDER BY rowid"), params);
        r = rs();
        // Decided before the placeholder is added; afterwards the count would be 1 even for an
        // empty table and printing would be enabled.
        m_print->setEnabled(r->RecordCount() > 0);
        if (r->RecordCount() == 0) {
            OfficeData::addPlaceholderRow(*r, {QStringLiteral("lx"), QStringLiteral("item")});
            r->MoveFirst();
        }
        m_grid->bind(r);
        // Widths for the leading column 0 and then lx, item, bj and tag, in the order of the
        // SELECT. A width of 0 keeps tag out of sight, so only columns 1 to 3 get headings.
        m_grid->setColWidths({300, 2000, 2000, 1200, 0});
        m_grid->setTextMatrix(0, 1, QStringLiteral("类型"));
        m_grid->setTextMatrix(0, 2, QStringLiteral("项目"));
        m_grid->setTextMatrix(0, 3, QStringLiteral("邮件"));
        // Called directly so that the boxes below match the new list whether or not binding moved
        // the grid's row.
        rowChanged();
    }

    // Writes the pending changes of the whole batch, not just the current record. A DataError is
    // reported here and turned into false, on which load() keeps the list and confirm() keeps the
    // window open.
    bool save()
    {
        try {
            rs()->UpdateBatch();
            return true;
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
            return false;
        }
    }

    void rowChanged()
    {
        if (!currentRow()) {
            m_item->clear();
            m_kind->clear();
            return;
        }
        auto r = rs();
        m_item->setText(r->value(QStringLiteral("item")).toText());
        m_kind->setText(r->value(QStringLiteral("lx")).toText());
        // The text boxes are already filled, with blanks, but the placeholder has no mark to show,
        // so the tick box keeps its state.
        if (onlyPlaceholder())
            return;
        const Variant bj = r->value(QStringLiteral("bj"));
        if (bj.isNull())
            return; // a missing value leaves the box as it is
        m_check->setChecked(!bj.toText().isEmpty());
    }

    // Changes the batch, not the table. In the test, ticking rows 1 and 2 leaves the stored count
    // at 1 until another type is chosen, and then it is 3.
    void checkClicked(bool on)
    {
        if (onlyPlaceholder() || !currentRow())
            return;
        auto r = rs();
        r->setValue(QStringLiteral("bj"), Variant(on ? kSubscribed : QString()));
        r->Update();
        // Repaints the grid so that its 邮件 column shows the new mark.
        m_grid->viewport()->update();
    }

    void confirm()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // currentRow() comes first because it also selects the record that the two value reads
        // use. On the placeholder the chain stops before save() and the window simply closes; a
        // failed save() keeps it open. Storing has to come before closeForm(), since onClosing()
        // drops the batch.
        if (currentRow() && !vb::Trim(rs()->value(QStringLiteral("item")).toText()).isEmpty() &&
            !vb::Trim(rs()->value(QStringLiteral("lx")).toText()).isEmpty() && !save())
            return;
        closeForm();
    }

    void print()
    {
        HandlerGuard guard(this);
        if (!guard || PrintHost::busy())
            return;
        PrintRequest p;
        p.documentType = kPrintKey;
        p.tag = 1;
        // The list's own recordset is handed over, so ticks not yet stored go with it.
        p.records = rs();
        p.columnTitles = {QStringLiteral("类型"), QStringLiteral("项目"), QStringLiteral("邮件")};
        // Field names between tildes, in the same order as columnTitles: lx under 类型, item under
        // 项目, bj under 邮件.
        p.fields = QStringLiteral("~lx~item~bj~");
        p.title1 = sys(HubSys::CompanyName);
        p.title2 = QStringLiteral("邮件列表");
        p.name = sys(HubSys::OperatorName);
        m_printHost->print(p);
    }

    FlexGrid *m_grid = nullptr;
    PickText *m_type = nullptr;
    ButtonCore *m_print = nullptr;
    QCheckBox *m_check = nullptr;
    QLineEdit *m_item = nullptr;
    QLineEdit *m_kind = nullptr;
    PrintHost *m_printHost = nullptr;
    clsSuperData m_data;
    // The type the list is limited to; empty for all types.
    QString m_condition;
    // True while the code itself changes the type box, which makes typeChanged() return at once.
    bool m_filling = false;
};

} // namespace

void registerPlumeNetEmailList()
{
    registerForm<FrmNetEmailList>(kProgId);
}
