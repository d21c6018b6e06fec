#pragma once
// A demo form for tests and benchmarks: the editable grid as the accounting
// voucher hosts it, with the voucher's 18 line columns over warehouse_cg,
// its line check and its account picker answered in code.

#include "controls/KVTeditGrid/editgrid.h"
#include "platform/messagebox.h"
#include "core/PlumeSuperData/clssuperdata.h"

namespace VoucherDemo {

inline const QStringList &lineColumns()
{
    static const QStringList cols = {"hpxx", "djbm", "djlx", "djrq", "bz", "djid", "zybm", "zymc", "netid",
                                     "netmc", "unitid", "unit", "zckmmc", "myid", "ZCBM", "ZCMC", "fkje", "fyje"};
    return cols;
}

inline QString lineQuery()
{
    return QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?").arg(lineColumns().join(QStringLiteral(", ")));
}

// The voucher's column definitions: the summary (a long text), twelve hidden
// header columns, the hidden key, the general account (a locked picker
// cell), the detail account (read-only) and the two amounts.
inline EditCollection columns()
{
    EditCollection out;
    for (const QString &name : lineColumns()) {
        auto d = std::make_shared<clsEdit>();
        d->sFieldName = name;
        d->lColWidth = 0;
        out << d;
    }
    out[0]->sFieldShowName = QStringLiteral("摘要");
    out[0]->lColWidth = 2000;
    out[0]->iTypes = clsEdit::TypeLongText;
    out[13]->bEdit = false;
    out[14]->sFieldName = QStringLiteral("zcbm");
    out[15]->sFieldName = QStringLiteral("zcmc");
    out[14]->sFieldShowName = QStringLiteral("总帐科目");
    out[14]->lColWidth = 2000;
    out[14]->iStyle = clsEdit::StyleButton;
    out[14]->iLocked = true;
    out[15]->sFieldShowName = QStringLiteral("明细科目");
    out[15]->lColWidth = 2000;
    out[15]->bEdit = false;
    out[16]->sFieldShowName = QStringLiteral("借方");
    out[16]->lColWidth = 1050;
    out[16]->iTypes = clsEdit::TypeUnsigned;
    out[17]->sFieldShowName = QStringLiteral("贷方");
    out[17]->lColWidth = 1050;
    out[17]->iTypes = clsEdit::TypeSigned;
    return out;
}

// Grid columns of the shown fields.
enum Column { Summary = 1, Key = 14, General = 15, Detail = 16, Debit = 17, Credit = 18 };

struct Form
{
    QWidget window;
    EditGrid *grid;
    clsSuperData lines;
    QString djid;
    // The accounting voucher's line check (else every row is accepted).
    bool checkLines = false;
    // The account path the picker answers with.
    QString pickedAccount = QStringLiteral("资产\\现金\\人民币");
    QString pickerKey;
    QList<int> asked;
    QList<QStringList> infos;
    QList<PairList> written;
    QList<QStringList> clicks;

    explicit Form(const QString &voucher, const EditCollection &cols = columns())
        : djid(voucher)
    {
        window.resize(700, 400);
        grid = new EditGrid(&window);
        grid->setObjectName(QStringLiteral("EditGrid1"));
        grid->setGeometry(10, 10, 680, 300);
        QObject::connect(grid, &EditGrid::UpdateIsOK, [this](int &oldRow) {
            asked << oldRow;
            if (checkLines && (grid->TextMatrix(oldRow, "ZCMC").isEmpty() || grid->TextMatrix(oldRow, "ZCBM").isEmpty())) {
                mOften::ShowMessageBox(QStringLiteral("总帐科目未填写或明细科目未填写"), 10, 0, QStringLiteral("请注意"));
                grid->UpdateOK = false;
            }
        });
        QObject::connect(grid, &EditGrid::UpdateDataBase, [this](QString &, QStringList &info, PairList &data) {
            infos << info;
            written << data;
        });
        QObject::connect(grid, &EditGrid::CommandClick, [this](Variant &key, QString &field, QString &txt) {
            clicks << QStringList{key.toText(), field, txt};
            if (field.toUpper() == QLatin1String("ZCBM")) {
                pickerKey = key.toText();
                answerPicker();
            }
        });
        lines.SetDataBatch(lineQuery(), {djid});
        grid->setIsEdit(true);
        grid->setEditColl(cols);
        grid->KeyFieldName = QStringLiteral("myid");
        grid->TableName = QStringLiteral("warehouse_cg");
        grid->setRecord(lines.Rs());
    }

    // The chart of accounts answers: general, second-level and detail
    // account from the path of names.
    void answerPicker()
    {
        const QStringList names = pickedAccount.split(QLatin1Char('\\'));
        PairList pairs;
        mOften::AddPair(pairs, QStringLiteral("zcbm"), names.first());
        mOften::AddPair(pairs, QStringLiteral("zckmmc"), names.value(1, names.first()));
        mOften::AddPair(pairs, QStringLiteral("zcmc"), names.last());
        Variant key(pickerKey);
        grid->ModiData(key, pairs);
    }
};

// Rows of a voucher in warehouse_cg: (myid, summary, general, detail, debit,
// credit).
inline void insertLine(const QString &djid, const QString &myid, const QString &summary, const QString &general,
                       const QString &detail, const Variant &debit, const Variant &credit)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT myid FROM warehouse_cg WHERE 1 = 0"));
    sd.Cn()->Execute(QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, hpxx, zcbm, zcmc, fkje, fyje) "
                                    "VALUES (?, ?, '记帐凭证', ?, ?, ?, ?, ?)"),
                     {djid, myid, summary, general, detail, debit, credit});
}

} // namespace VoucherDemo
