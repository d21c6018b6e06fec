/*
 * Edits the card table through fifteen boxes driven by one field table, which supplies labels,
 * lengths and columns for layout, display and saving alike. Add and Change check the name, write
 * the row, refresh the tree and then mark the card as current. Choosing a leaf fills the boxes
 * through showRecord, and typing in box 0 moves the tree to a name.
 */
#include "frmpercard.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/buttoncore.h"
#include "office/OfficeForm/officedata.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QLabel>
#include <QLineEdit>

namespace {

struct CardField
{
    const char *column;
    const char *label;
    int maxLength; // 0: any
};

// The index is the box number: kFields[i] belongs to m_box[i] and txtDat_i. Entry 0 is blank
// because box 0 locates cards and is not a column, so loops over the columns start at 1.
const CardField kFields[16] = {
    {nullptr, nullptr, 0},          {"Name", "姓 名:", 20},       {"zw", "职 位:", 50},
    {"dwphone", "单位电话:", 50},   {"homephone", "家庭电话:", 20}, {"fax", "传 真:", 50},
    {"ydphone", "移动电话:", 50},   {"Call", "寻 呼:", 0},        {"email", "电子邮件:", 0},
    {"icq", "ICQ:", 0},             {"yzbm", "邮政编码:", 0},     {"zy", "主 页:", 0},
    {"DwMc", "单位名称:", 0},       {"dwdz", "单位地址:", 200},   {"jtdz", "家庭地址:", 200},
    {"fz", "附 注:", 200},
};

TreeFileSpec cardSpec()
{
    TreeFileSpec s;
    s.records.table = QStringLiteral("per_card");
    s.records.idColumn = QStringLiteral("myid");
    s.records.pathColumn = QStringLiteral("cardzl");
    s.records.textColumn = QStringLiteral("name");
    s.records.listSql = QStringLiteral("SELECT * FROM per_card ORDER BY name");
    s.records.pathsSql = QStringLiteral("SELECT DISTINCT cardzl FROM per_card");
    // The tree's selection during a reload is ignored, which is why Add and Change set the current
    // id themselves.
    s.records.chooseOnReload = false;
    s.printKey = QStringLiteral("个人名片夹");
    s.title2 = QStringLiteral("个人名片夹");
    s.columnTitles = {QStringLiteral("姓名"),     QStringLiteral("职位"),     QStringLiteral("单位电话"),
                      QStringLiteral("家庭电话"), QStringLiteral("传真"),     QStringLiteral("移动电话"),
                      QStringLiteral("寻呼"),     QStringLiteral("电子邮件"), QStringLiteral("ICQ"),
                      QStringLiteral("邮政编码"), QStringLiteral("主页"),     QStringLiteral("单位名称"),
                      QStringLiteral("单位地址"), QStringLiteral("家庭地址")};
    // Same order as the fourteen titles above; a column added to one must be added to the other.
    // The note column fz is not printed.
    s.fields = QStringLiteral("~name~zw~dwphone~homephone~fax~ydphone~call~email~icq~yzbm~zy~dwmc~dwdz~jtdz~");
    return s;
}

const QString kNotice = QStringLiteral("请注意");

} // namespace

FrmPerCard::FrmPerCard()
    : TreeFileForm(QStringLiteral("FrmPerCard"), QStringLiteral("个人名片夹"), 7200, 8400, cardSpec())
{
    layTop(2700, QStringLiteral("txtDat_0"), QStringLiteral("定 位:"));
    m_box[0] = m_box0;
    m_box0->setToolTip(QStringLiteral("录入姓名可实现记录快速定位"));
    addBox(m_box0, m_box0Label, BoxRules::basic());
    QWidget *f = editFrame(3570, 4530);
    QList<QWidget *> order{m_box0};
    for (int i = 1; i <= 15; ++i) {
        const bool wide = i >= 12;
        // Boxes 1 to 11 stand in two columns, 12 to 15 take a full row each. Box 4 gets row 1,
        // column 1 (left 3540, top 480); box 12 gets row 6, and box 15 row 9 at top 3600, still
        // above the buttons at 4050.
        const int row = wide ? 6 + (i - 12) : (i - 1) / 2;
        const int col = wide ? 0 : (i - 1) % 2;
        const int left = 90 + col * 3450;
        const int top = 90 + row * 390;
        auto *l = label(f, QStringLiteral("Label%1").arg(i), QString::fromUtf8(kFields[i].label), left, top + 30, 1000);
        m_box[i] = lineBox(f, QStringLiteral("txtDat_%1").arg(i), left + 1000, top, wide ? 5800 : 2300);
        if (kFields[i].maxLength > 0)
            m_box[i]->setMaxLength(kFields[i].maxLength);
        addBox(m_box[i], l, BoxRules::basic());
        order << m_box[i];
    }
    setEnterOrder(order);

    // Each change of the text searches again, so part of a name is enough: "Wa" brings up Wang.
    connect(m_box0, &QLineEdit::textChanged, this, [this](const QString &text) {
        tree()->setPath(text, QStringLiteral("name"));
    });
    connect(m_cmdAdd, &ButtonCore::Click, this, [this] { Add(); });
    connect(m_cmdDel, &ButtonCore::Click, this, [this] { Delete(); });
    connect(m_cmdChange, &ButtonCore::Click, this, [this] { Change(); });
}

void FrmPerCard::start()
{
    openWindow();
    refresh(0);
    show();
}

// Box 0 is left alone, so the locate text outlives a reload. Values still needed from the other
// boxes must be read before refresh.
void FrmPerCard::beforeTreeStart()
{
    for (int i = 1; i <= 15; ++i)
        m_box[i]->clear();
}

void FrmPerCard::showRecord()
{
    auto rs = rows();
    for (int i = 1; i <= 15; ++i)
        m_box[i]->setText(rs->value(QString::fromLatin1(kFields[i].column)).toText());
}

QStringList FrmPerCard::printHeader()
{
    const QString index = vb::Trim(m_box0->text());
    return {QStringLiteral("索引编号："), index.isEmpty() ? QStringLiteral("所有人") : index};
}

// Trims here, so names are stored without outer blanks, and an emptied box is written as empty
// text.
PairList FrmPerCard::values() const
{
    PairList out;
    for (int i = 1; i <= 15; ++i)
        out << Pair{QString::fromLatin1(kFields[i].column), vb::Trim(m_box[i]->text())};
    return out;
}

QString FrmPerCard::givenName()
{
    const QString name = vb::Trim(m_box[1]->text());
    if (name.isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请输入姓名！"), 10, MsgStyle::Information, QStringLiteral("提示"));
        m_box[1]->setFocus();
    }
    return name;
}

// Add passes an empty ownId, as its card has no identity yet; Change passes its own so that the
// card does not count as its own duplicate. Any answer but No lets the name through.
bool FrmPerCard::nameAllowed(const QString &name, const QString &ownId)
{
    if (OfficeData::countMatching(m_spec.table, {OfficeData::Match{QStringLiteral("Name"), name}}, m_spec.idColumn, ownId)
        == 0)
        return true;
    return mOften::ShowMessageBox(QStringLiteral("姓名已存在,真的要重复添加吗？"), 10,
                                  MsgStyle::YesNo | MsgStyle::Information, kNotice)
        != MsgAnswer::No;
}

void FrmPerCard::Add()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // The chosen category is stored in cardzl, so a card cannot be added before one is selected in
    // the tree.
    if (category().isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请先加入名片种类"), 10, MsgStyle::OkOnly, kNotice);
        return;
    }
    const QString name = givenName();
    if (name.isEmpty())
        return;
    if (!nameAllowed(name, QString()))
        return;
    const QString id = RowIdentity::next();
    // Boxes and category are read before the refresh, which empties the boxes.
    OfficeData::insertRow(m_spec.table, values() << Pair{QStringLiteral("MyID"), id}
                                                 << Pair{QStringLiteral("cardzl"), category()});
    refresh(1, id);
    // Must follow refresh, because reload clears the current id.
    setCurrentId(id);
}

void FrmPerCard::Change()
{
    HandlerGuard guard(this);
    // locateCurrent also puts the rows on this card, which the comparison with the stored name
    // below relies on.
    if (!guard || !locateCurrent())
        return;
    const QString name = givenName();
    if (name.isEmpty())
        return;
    const QString id = currentId();
    // An unchanged name is not questioned, even if another card bears it. The comparison is
    // case-sensitive, so Wang to WANG does reach nameAllowed, where the card's own id is left out
    // and no question appears.
    if (name != OfficeData::trimmedValue(*rows(), QStringLiteral("Name")) && !nameAllowed(name, id))
        return;
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, values());
    refresh(3, id);
    setCurrentId(id);
}

void FrmPerCard::Delete()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    deleteCurrent(QStringLiteral("真的删除吗？"), QStringLiteral("请确认"));
    // deleteCurrent reloads without going through refresh, so Print is set here; after the last
    // card is deleted it goes grey.
    m_cmdPrint->setEnabled(hasRows());
}

void registerPlumePerCard()
{
    registerForm<FrmPerCard>(QStringLiteral("PlumePerCard.clsPerCard"));
}
