/*
 * Adds printing and the common layout to the tree window. A derived form calls layTop and
 * editFrame while it builds itself, connects the three edit buttons and then loads through
 * refresh, which reloads the tree and sets the Print button by the rows found. Print hands those
 * same rows to the print host.
 */
#include "treefileform.h"

#include "controls/KVTbutton/buttoncore.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/hublabels.h"

#include <QLabel>
#include <QLineEdit>

TreeFileForm::TreeFileForm(const QString &formName, const QString &caption, int widthTwips, int heightTwips,
                           const TreeFileSpec &spec)
    : TreeRecordForm(formName, caption, widthTwips, heightTwips, spec.records)
    , m_file(spec)
    , m_width(widthTwips)
{
    m_print = new PrintHost(this);
    // Mode 0 builds the tree anew, which also leaves the form without a current id until reload's
    // tree start or the user supplies one.
    m_print->setRefresh([this] { refresh(0); });
}

// Must run before refresh, which uses the tree and the Print button made here. With a form width
// of 7200, w is 7020: the box runs from 1100 to 4820, Print starts at 5020 and Close at 6070.
void TreeFileForm::layTop(int treeHeight, const QString &box0Name, const QString &box0Label)
{
    const int w = m_width - 180;
    makeTree(skin(), QStringLiteral("Tree"), 90, 60, w, treeHeight, {true, true, true, true});
    const int top = 60 + treeHeight + 90;
    m_box0Label = label(skin(), QStringLiteral("Label0"), box0Label, 90, top + 30, 1000);
    m_box0 = lineBox(skin(), box0Name, 1100, top, w - 3300);
    m_cmdPrint = button(skin(), QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"), w - 2000, top);
    auto *close = button(skin(), QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"), w - 950, top);
    connect(m_cmdPrint, &ButtonCore::Click, this, [this] { Print(); });
    connect(close, &ButtonCore::Click, this, [this] { closeForm(); });
}

// The buttons are only created here; the derived form connects their clicks. They sit 480 above
// the frame's lower edge, at 4050 in a frame 4530 high.
QWidget *TreeFileForm::editFrame(int top, int height)
{
    const int w = m_width - 180;
    QWidget *f = frame(skin(), QStringLiteral("FrameEdit"), QString(), 90, top, w, height);
    const int y = height - 480;
    m_cmdAdd = button(f, QStringLiteral("CmdAdd"), QStringLiteral("增加(&A)"), w - 3300, y);
    m_cmdDel = button(f, QStringLiteral("CmdDel"), QStringLiteral("删除(&D)"), w - 2200, y);
    m_cmdChange = button(f, QStringLiteral("CmdChange"), QStringLiteral("修改(&E)"), w - 1100, y);
    return f;
}

void TreeFileForm::refresh(int mode, const QString &id)
{
    reload(mode, id);
    // Has to follow the reload, as hasRows looks at the rows just read.
    m_cmdPrint->setEnabled(hasRows());
}

void TreeFileForm::Print()
{
    HandlerGuard guard(this);
    if (!guard || PrintHost::busy())
        return;
    PrintRequest r;
    r.documentType = m_file.printKey;
    r.records = rows();
    r.header = printHeader();
    r.columnTitles = m_file.columnTitles;
    r.fields = m_file.fields;
    r.title1 = sys(HubSys::CompanyName);
    r.title2 = m_file.title2;
    r.name = sys(HubSys::OperatorName);
    m_print->print(r);
}
