/*
 * Keeps a tree of file records in gsp_files, where addpath places a row in the tree and three text
 * columns hold its subject, summary and file path. The constructor passes the table's description
 * to TreeRecordForm and wires the buttons to Open, Add, Delete and Modify. Data goes from rows()
 * through showRecord into the three boxes, and back from the trimmed boxes into an insert or
 * update, followed by a reload that is given the row's id. The boxes are the shared state: Open
 * reads the path from there, not from the table.
 */
#include "frmgsp.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/buttoncore.h"
#include "office/OfficeForm/fileopener.h"
#include "office/OfficeForm/officedata.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("提示信息！");
// Stands for the application's folder inside a stored path; shownPath swaps it for the real
// folder.
const QString kMarker = QStringLiteral("<Vesk_GSP_CHECK_TABLE>_");
// The order must match m_box: index i names the column that box i is compared with and saved to,
// so reordering one side alone would mix up the values.
const char *const kColumns[3] = {"filehead", "fileheart", "filepath"};

TreeRecordSpec gspSpec()
{
    TreeRecordSpec s;
    s.table = QStringLiteral("gsp_files");
    s.idColumn = QStringLiteral("fileid");
    s.pathColumn = QStringLiteral("addpath");
    s.textColumn = QStringLiteral("filehead");
    // showRecord and Modify read filehead, fileheart and filepath from the rows by name, so these
    // columns must stay in the list.
    s.listSql = QStringLiteral("SELECT fileid, addpath, filehead, fileheart, filepath FROM gsp_files ORDER BY filehead");
    s.pathsSql = QStringLiteral("SELECT DISTINCT addpath FROM gsp_files");
    s.batch = true;
    return s;
}

} // namespace

FrmGSP::FrmGSP() : TreeRecordForm(QStringLiteral("FrmGSP"), QStringLiteral("GSP记录表"), 7200, 7200, gspSpec())
{
    makeTree(skin(), QStringLiteral("KVTtree1"), 90, 60, 7020, 3600, {true, true, true, true});
    QWidget *panel = frame(skin(), QStringLiteral("Frame1"), QString(), 90, 3750, 7020, 2700);
    auto *lblSearch = label(panel, QStringLiteral("Label0"), QStringLiteral("查找："), 120, 150, 700);
    m_search = lineBox(panel, QStringLiteral("txtSearch"), 840, 120, 2400);
    // The null entry marks the row that gets a button instead of a label. Tops step by 450, so
    // that third row sits at 570 + 2 * 450 = 1470.
    const char *labels[3] = {"主题：", "摘要：", nullptr};
    QWidget *captions[3];
    for (int i = 0; i < 3; ++i) {
        const int top = 570 + i * 450;
        if (labels[i]) {
            captions[i] = label(panel, QStringLiteral("Label%1").arg(i + 1), QString::fromUtf8(labels[i]), 120, top + 30, 700);
        } else {
            auto *b = button(panel, QStringLiteral("cmdFolder"), QStringLiteral("文件夹(&W)"), 60, top, 1100, 300);
            b->setBorderStyle(0);
            captions[i] = b;
            connect(b, &ButtonCore::Click, this, [this] {
                const QString path = chooseExistingFile(QStringLiteral("文件不存在，是否继续？"), QStringLiteral("询问："),
                                                        MsgStyle::YesNo | MsgStyle::Question, MsgAnswer::Yes);
                // An empty result leaves the path already in the box; the focus moves to the box
                // either way.
                if (!path.isEmpty())
                    m_box[2]->setText(path);
                m_box[2]->setFocus();
            });
        }
        m_box[i] = lineBox(panel, QStringLiteral("txtDat_%1").arg(i), 1200, top, 5700);
        m_box[i]->setMaxLength(100);
    }
    // Blocks typing only: setText still works, so the path comes from the file chooser or from the
    // shown record.
    m_box[2]->setReadOnly(true);
    m_box[2]->setToolTip(QStringLiteral("<—请选择文件！"));
    for (QLineEdit *b : {m_search, m_box[0], m_box[1]}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    addBox(m_search, lblSearch, BoxRules::none());
    for (int i = 0; i < 3; ++i)
        addBox(m_box[i], captions[i], BoxRules::none());
    addFullWidthGroup({m_box[0], m_box[1], m_box[2]});
    setEnterOrder({m_search, m_box[0], m_box[1], m_box[2]});
    m_search->installEventFilter(this);

    const char *names[5] = {"cmdOpen", "cmdAdd", "cmdDel", "cmdChange", "cmdClose"};
    const char *captionsText[5] = {"打开(&O)", "增加(&A)", "删除(&D)", "修改(&E)", "关闭(&C)"};
    ButtonCore *buttons[5];
    // Left edges step by 1140 from 1200: the fifth button starts at 5760 and ends at 6810, inside
    // the panel's 7020.
    for (int i = 0; i < 5; ++i)
        buttons[i] = button(panel, QString::fromLatin1(names[i]), QString::fromUtf8(captionsText[i]), 1200 + i * 1140,
                            2100, 1050);
    connect(buttons[0], &ButtonCore::Click, this, [this] { Open(); });
    connect(buttons[1], &ButtonCore::Click, this, [this] { Add(); });
    connect(buttons[2], &ButtonCore::Click, this, [this] { Delete(); });
    connect(buttons[3], &ButtonCore::Click, this, [this] { Modify(); });
    connect(buttons[4], &ButtonCore::Click, this, [this] { closeForm(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Clearing emits textChanged again with an empty text, so the nested call handles the
        // emptied box; the return keeps the rejected text from reaching setPath.
        if (mOften::ContainsAnyChar(text, CharSets::GspFiles)) {
            m_search->clear();
            return;
        }
        tree()->setPath(vb::Trim(text), QStringLiteral("filehead"));
    });
}

void FrmGSP::start()
{
    openWindow();
    reload(0);
    show();
}

bool FrmGSP::eventFilter(QObject *watched, QEvent *event)
{
    // The selection waits for the event loop, because a mouse click that gives the focus would
    // otherwise set the cursor afterwards and undo it.
    if (watched == m_search && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_search, &QLineEdit::selectAll);
    return TreeRecordForm::eventFilter(watched, event);
}

// Replaces only the first marker, wherever it stands; a path without one comes back unchanged.
QString FrmGSP::shownPath(const QString &stored)
{
    QString path = stored;
    const int at = path.indexOf(kMarker);
    if (at >= 0)
        path.replace(at, kMarker.size(), mOften::GetAppPath());
    return path;
}

void FrmGSP::showRecord()
{
    auto rs = rows();
    m_box[0]->setText(rs->value(QStringLiteral("filehead")).toText());
    m_box[1]->setText(rs->value(QStringLiteral("fileheart")).toText());
    m_box[2]->setText(shownPath(rs->value(QStringLiteral("filepath")).toText()));
}

// Stops at the first box that is empty after trimming, so spaces alone do not count, and puts the
// focus there. With boxes 1 and 2 both empty, only the message for box 1 appears.
bool FrmGSP::checked()
{
    const char *messages[3] = {"请输入主题！", "请输入内容摘要！", "请选择存放文件夹！"};
    for (int i = 0; i < 3; ++i) {
        if (vb::Trim(m_box[i]->text()).isEmpty()) {
            mOften::ShowMessageBox(QString::fromUtf8(messages[i]), 10, MsgStyle::Information, kTitle);
            m_box[i]->setFocus();
            return false;
        }
    }
    return true;
}

void FrmGSP::Add()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    if (category().isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请先建立主标题！"), 10, MsgStyle::Information, kTitle);
        return;
    }
    if (!checked())
        return;
    // The id is taken before the insert so that the same value can go to reload afterwards.
    const QString id = RowIdentity::next();
    PairList values{Pair{QStringLiteral("fileid"), id}, Pair{QStringLiteral("addpath"), category()}};
    for (int i = 0; i < 3; ++i)
        values << Pair{QString::fromLatin1(kColumns[i]), vb::Trim(m_box[i]->text())};
    OfficeData::insertRow(m_spec.table, values);
    reload(1, id);
}

void FrmGSP::Modify()
{
    HandlerGuard guard(this);
    // The record is located before rows() is read, since the comparison below needs the current
    // row's values.
    if (!guard || category().isEmpty() || !locateCurrent())
        return;
    auto rs = rows();
    // An unchanged record is left without a message or a write. A stored "A" and a typed " A "
    // count as equal, because the box is trimmed first.
    bool same = true;
    for (int i = 0; i < 3 && same; ++i)
        same = vb::Trim(m_box[i]->text()) == rs->value(QString::fromLatin1(kColumns[i])).toText();
    if (same || !checked())
        return;
    const QString id = currentId();
    PairList values;
    for (int i = 0; i < 3; ++i)
        values << Pair{QString::fromLatin1(kColumns[i]), vb::Trim(m_box[i]->text())};
    // addpath is not among the values, so an edit leaves the row at its place in the tree.
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, values);
    reload(3, id);
}

void FrmGSP::Delete()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // The callback empties the three record boxes but leaves the search text alone.
    deleteCurrent(QStringLiteral("真的要删除这项信息吗？"), QStringLiteral("请确认！"), [this] {
        for (QLineEdit *b : m_box)
            b->clear();
    });
}

void FrmGSP::Open()
{
    // Works on the box's text, where shownPath has already put in the real folder; a path just
    // chosen can be opened before it is saved.
    FileOpener::open(vb::Trim(m_box[2]->text()));
}

void registerPlumeGSP()
{
    registerForm<FrmGSP>(QStringLiteral("PlumeGsp.clsGsp"));
}
