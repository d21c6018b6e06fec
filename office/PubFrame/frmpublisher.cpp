/*
 * Shows one publisher's entries from Net_message in a grid, with the selected one in the boxes
 * below, and republishes its HTML pages after each saved change. The spec's tag keeps the members
 * sharing that table apart. The grid row sets the position of the recordset, and Change and Delete
 * act on that position. Add, Change and Delete write the row and then call publish, which rewrites
 * the pages and reloads the list. An empty list holds a placeholder row that must not be edited or
 * deleted.
 */
#include "frmpublisher.h"

#include "common/moften.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/KVTbutton/buttoncore.h"
#include "office/OfficeForm/officedata.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kIncomplete = QStringLiteral("记录不完整，请重新输入！");
const QString kNotice = QStringLiteral("请注意");

} // namespace

FrmPublisher::FrmPublisher(const PublisherSpec &spec)
    : OfficeForm(spec.formName, spec.caption, spec.widthTwips, spec.heightTwips)
    , m_spec(spec)
    , m_pages(spec, mOften::GetAppPath())
{
    const int w = 7875;
    m_grid = new FlexGrid(skin());
    m_grid->setObjectName(QStringLiteral("HFlexDat"));
    m_grid->setGeometry(px(150), px(330), px(w), px(2340));
    m_grid->setBackColorFixed(OfficeColors::grey());

    const int row1 = 2460;
    auto *lblTitle = label(skin(), QStringLiteral("Label1"), QStringLiteral("标题:"), 150, row1 + 30, 600);
    m_title = lineBox(skin(), QStringLiteral("txtTitle"), 750, row1, 4200);
    m_cmdDate = button(skin(), QStringLiteral("cmdDate"), QStringLiteral("日期(&T):"), 5100, row1, 1000, 300);
    m_cmdDate->setBorderStyle(0);
    m_date = lineBox(skin(), QStringLiteral("txtDate"), 6150, row1, 1875);
    // Read-only, so a date comes from the calendar or from the selected entry and is never typed
    // in another format.
    m_date->setReadOnly(true);
    m_text = textBox(skin(), QStringLiteral("txtHeart"), 150, row1 + 420, w, 3060);

    // Worked out from the text box above: 2460 + 420 + 3060 + 120 = 6060 twips. The four buttons
    // start at 3825, 4875, 5925 and 6975, each 1050 after the last.
    const int bottom = row1 + 420 + 3060 + 120;
    auto *cmdAdd = button(skin(), QStringLiteral("cmdAdd"), QStringLiteral("增加(&A)"), w - 4200 + 150, bottom);
    auto *cmdDel = button(skin(), QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"), w - 3150 + 150, bottom);
    auto *cmdChange = button(skin(), QStringLiteral("cmdChange"), QStringLiteral("修改(&E)"), w - 2100 + 150, bottom);
    auto *cmdClose = button(skin(), QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), w - 1050 + 150, bottom);

    m_calendar = new CalendarPopup(skin(), QStringLiteral("MonthView1"));

    addBox(m_title, lblTitle, BoxRules::basic());
    addBox(m_date, m_cmdDate, BoxRules::basic());
    addBox(m_text, nullptr, BoxRules::basic());
    setEnterOrder({m_title, m_date, m_text});

    connect(m_grid, &FlexGrid::RowColChange, this, [this] { ShowSelectedEntry(); });
    connect(m_cmdDate, &ButtonCore::Click, this, [this] {
        if (!m_calendar->toggle(m_date->text(), m_spec.calendarLeft, m_spec.calendarTop))
            m_date->setFocus();
    });
    connect(m_calendar, &CalendarPopup::chosen, this, [this](const QDate &day) {
        m_date->setText(vb::dayText(day));
        m_date->setFocus();
    });
    connect(cmdAdd, &ButtonCore::Click, this, [this] { Add(); });
    connect(cmdDel, &ButtonCore::Click, this, [this] { Delete(); });
    connect(cmdChange, &ButtonCore::Click, this, [this] { Change(); });
    connect(cmdClose, &ButtonCore::Click, this, [this] { closeForm(); });
}

void FrmPublisher::start()
{
    openWindow();
    Start();
    show();
}

// The grid lets go of the recordset before the list gives it up, so that it is not left bound to
// data the form has dropped.
void FrmPublisher::onClosing()
{
    m_grid->bind(nullptr);
    m_list.setRs(nullptr);
}

// Reads the rows under this member's tag in the order they were added, binds them to the grid and
// fills the boxes from the selected row.
void FrmPublisher::Start()
{
    m_list.SetData(QStringLiteral("SELECT head,rq,netmc,netid,myid,filename,tag,heart,backfilename FROM Net_message "
                                  "WHERE tag = ? ORDER BY rowid"),
                   {Variant(m_spec.tag)});
    auto rs = m_list.Rs();
    if (rs->RecordCount() == 0) {
        // Keeps one blank row in the grid when there are no entries. It is a row of the recordset
        // only, and isPlaceholder knows it by its empty tag.
        OfficeData::addPlaceholderRow(*rs, {QStringLiteral("FileName"), QStringLiteral("Head"), QStringLiteral("Tag"),
                                            QStringLiteral("MyID")});
        rs->MoveFirst();
    }
    m_grid->bind(rs);
    // Ten widths: the narrow column 0, then head, rq and netmc, then zero for the six remaining
    // columns, which hides them. The order of the SELECT list decides which columns show, so both
    // must change together.
    m_grid->setColWidths({200, 5000, 1200, 1500, 0, 0, 0, 0, 0, 0});
    m_grid->setTextMatrix(0, 1, QStringLiteral("标题"));
    m_grid->setTextMatrix(0, 2, QStringLiteral("日期"));
    m_grid->setTextMatrix(0, 3, m_spec.unitHeading);
    ShowSelectedEntry();
}

// Also true without a recordset or a current row, so callers can read the row's values once this
// returns false.
bool FrmPublisher::isPlaceholder()
{
    auto rs = m_list.Rs();
    return !rs || rs->RecordCount() == 0 || rs->Eof() || rs->Bof() || rs->value(QStringLiteral("tag")).toText().isEmpty();
}

// The boxes are emptied first, so that each early return leaves them blank rather than showing the
// previous entry.
void FrmPublisher::ShowSelectedEntry()
{
    m_title->clear();
    m_date->clear();
    m_text->clear();
    auto rs = m_list.Rs();
    if (!rs || !rs->isOpen() || rs->RecordCount() == 0)
        return;
    const int row = m_grid->Row();
    // Row 0 holds the headings; data row n is record n, so no offset is needed below.
    if (row < 1 || row > rs->RecordCount())
        return;
    // Moves the shared recordset, not just the display: Change and Delete later take the id and
    // file name from this position.
    rs->setAbsolutePosition(row);
    if (isPlaceholder())
        return;
    m_title->setText(rs->value(QStringLiteral("head")).toText());
    m_date->setText(rs->value(QStringLiteral("rq")).toText());
    m_text->setPlainText(rs->value(QStringLiteral("heart")).toText());
}

// Two policies, chosen by unitAndDate. Laws are refused when another entry has the same title; for
// the others, title, text, date and network must all match, and the user may still go on. On
// changing, ownId keeps the entry from matching itself; adding passes it empty.
bool FrmPublisher::duplicateAllowed(const QString &title, const QString &date, const QString &text,
                                    const QString &ownId, bool changing)
{
    using OfficeData::Match;
    if (!m_spec.unitAndDate) {
        // An untouched title passes without a count, so the text or date of a law can be edited
        // freely.
        if (changing && title == OfficeData::trimmedValue(*m_list.Rs(), QStringLiteral("head")))
            return true;
        if (OfficeData::countMatching(QStringLiteral("Net_Message"),
                                      {Match{QStringLiteral("Tag"), m_spec.tag, false}, Match{QStringLiteral("Head"), title}},
                                      QStringLiteral("MyID"), ownId)
            == 0)
            return true;
        mOften::ShowMessageBox(QStringLiteral("法规已存在,请不要重复添加"), 10, MsgStyle::Information, kNotice);
        return false;
    }
    if (OfficeData::countMatching(QStringLiteral("Net_Message"),
                                  {Match{QStringLiteral("Tag"), m_spec.tag, false}, Match{QStringLiteral("Head"), title},
                                   Match{QStringLiteral("Heart"), text}, Match{QStringLiteral("Rq"), date},
                                   Match{QStringLiteral("NetId"), sys(HubSys::NetworkId), false}},
                                  QStringLiteral("MyID"), ownId)
        == 0)
        return true;
    // Only No stops the save.
    return mOften::ShowMessageBox(QStringLiteral("记录已存在,真的要重复添加?"), 10,
                                  MsgStyle::YesNo | MsgStyle::Information, kNotice)
        != MsgAnswer::No;
}

// The list is loaded again after writing, because writeIndexPages stores page names and back links
// in the rows and Change and Delete need them. A page error is reported and caught here, so the
// second load runs in that case too.
void FrmPublisher::publish()
{
    Start();
    try {
        m_pages.writeIndexPages();
    } catch (const PageError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, kNotice);
    }
    Start();
}

void FrmPublisher::Add()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    const QString title = vb::Trim(m_title->text());
    const QString date = vb::Trim(m_date->text());
    const QString text = vb::Trim(m_text->toPlainText());
    // A missing date is accepted here, unlike in Change.
    if (title.isEmpty() || text.isEmpty()) {
        mOften::ShowMessageBox(kIncomplete, 10, MsgStyle::Information, kNotice);
        return;
    }
    if (!duplicateAllowed(title, date, text, QString(), false))
        return;
    // FileName goes in empty, which marks the entry as having no page yet; publish then names it,
    // such as Memo-1.htm for the first memo.
    ProcessConnection::get()->Execute(
        QStringLiteral("INSERT INTO Net_Message (MyID, Head, Rq, Heart, NetMc, NetId, FileName, Tag) "
                       "VALUES (?, ?, ?, ?, ?, ?, '', ?)"),
        {Variant(RowIdentity::next()), Variant(title), Variant(date), Variant(text), Variant(sys(HubSys::NetworkName)),
         Variant(sys(HubSys::NetworkId)), Variant(m_spec.tag)});
    publish();
}

void FrmPublisher::Change()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    if (isPlaceholder())
        return;
    auto rs = m_list.Rs();
    const QString title = vb::Trim(m_title->text());
    const QString date = vb::Trim(m_date->text());
    const QString text = vb::Trim(m_text->toPlainText());
    // Unchanged input ends here, before the completeness check, so a memo saved without a date can
    // be left alone without a message.
    if (title == rs->value(QStringLiteral("head")).toText() && date == rs->value(QStringLiteral("rq")).toText()
        && text == rs->value(QStringLiteral("heart")).toText())
        return;
    if (title.isEmpty() || text.isEmpty() || (m_spec.unitAndDate && date.isEmpty())) {
        mOften::ShowMessageBox(kIncomplete, 10, MsgStyle::Information, kNotice);
        return;
    }
    const QString id = rs->value(QStringLiteral("myid")).toText();
    if (!duplicateAllowed(title, date, text, id, true))
        return;
    // File name, unit and back link are copied now, as publish reloads the list these values come
    // from.
    const QString fileName = rs->value(QStringLiteral("filename")).toText();
    const QString unit = OfficeData::trimmedValue(*rs, QStringLiteral("netmc"));
    const QString back = OfficeData::trimmedValue(*rs, QStringLiteral("backfilename"));
    ProcessConnection::get()->Execute(
        QStringLiteral("UPDATE Net_Message SET Head = ?, Rq = ?, Heart = ? WHERE MyID = ? AND Tag = ?"),
        {Variant(title), Variant(date), Variant(text), Variant(id), Variant(m_spec.tag)});
    // The entry page has to be written here: publish writes entry pages only when they are new,
    // moved or missing, so an edited text would not reach an existing page. A failure is reported,
    // but the row is already saved and publishing goes on.
    if (!fileName.isEmpty()) {
        try {
            m_pages.writeEntryPage(fileName, title, text, date, unit, back);
        } catch (const PageError &e) {
            mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, kNotice);
        }
    }
    publish();
}

void FrmPublisher::Delete()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    if (isPlaceholder())
        return;
    if (mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                               QStringLiteral("请确认"))
        == MsgAnswer::No)
        return;
    // The row is taken and tested after the answer, so that the deletion works on the list as it
    // stands then.
    auto rs = m_list.Rs();
    if (isPlaceholder())
        return;
    // The page goes first, while the row still tells its file name.
    m_pages.deleteEntryPage(rs->value(QStringLiteral("filename")).toText());
    ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM Net_Message WHERE MyID = ? AND Tag = ?"),
                                      {rs->value(QStringLiteral("myid")), Variant(m_spec.tag)});
    publish();
}

// One window class serves all publishers; the spec is handed to the constructor whenever a form is
// created under its program id.
void registerPublisher(const PublisherSpec &spec)
{
    registerForm<FrmPublisher>(spec.progId, spec);
}
