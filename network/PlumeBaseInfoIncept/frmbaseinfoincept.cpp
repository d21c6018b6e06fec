// The receive folder settings ("文件接收设置"): a drive list and a folder
// list choose the folder into which files from other units are written.

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "network/NetSettings/netsettings.h"
#include "network/NetWindows/netwindows.h"
#include "platform/filedialog.h"
#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QListWidget>
#include <QStorageInfo>
#include <optional>

namespace {

constexpr qint64 kBack = 16764800;
// Serves both for registering the form and for looking up the right it needs, so the two always
// refer to the same entry.
const QString kProgId = QStringLiteral("PlumeBaseInfoIncept.clsBaseInfoIncept");

// The folder list: the folders from the drive's top down to the current one,
// then the current one's subfolders. A click highlights an entry; a double
// click (or Enter) opens it, which makes it the current folder (`path`).
class FolderList : public QListWidget
{
public:
    explicit FolderList(QWidget *parent) : QListWidget(parent)
    {
        // The path is copied out of the item before setPath runs, because refresh clears the list
        // and deletes that very item.
        connect(this, &QListWidget::itemActivated, this,
                [this](QListWidgetItem *item) { setPath(item->data(Qt::UserRole).toString()); });
    }

    QString path() const { return m_path; }
    // Enters the folder and rebuilds the list around it. Cleaning the path first resolves parts
    // such as "..": "/a/b/../c" is kept as "/a/c".
    void setPath(const QString &folder)
    {
        m_path = QDir::cleanPath(folder);
        refresh();
    }

    void refresh()
    {
        clear();
        QStringList line;
        // Climbs from the current folder until cdUp fails at the top, putting each parent in
        // front: "/a/b" gives "/", "/a", "/a/b".
        for (QDir d(m_path);; ) {
            line.prepend(d.absolutePath());
            if (!d.cdUp())
                break;
        }
        int depth = 0;
        // Depth grows by one per folder and ends at the level of the subfolders added below. The
        // root "/" is shown as itself because its file name is empty.
        for (const QString &folder : line)
            add(folder, depth++, folder == QLatin1String("/") ? folder : QFileInfo(folder).fileName());
        // The last row is the current folder only at this moment; once the subfolders are
        // appended, count() - 1 would select one of them.
        setCurrentRow(count() - 1);
        const QFileInfoList subs = QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                              QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &sub : subs)
            add(sub.absoluteFilePath(), depth, sub.fileName());
    }

private:
    // The label carries only the indent and the last part of the path, so the full path travels in
    // UserRole, where the activation handler reads it. Passing the list as parent appends the item
    // and gives the list ownership.
    void add(const QString &folder, int depth, const QString &name)
    {
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, folder);
    }
    QString m_path;
};

// The mounted volume that holds the folder.
QString volumeOf(const QString &folder)
{
    return QStorageInfo(folder).rootPath();
}

class FrmBaseInfoIncept : public ComponentForm
{
public:
    FrmBaseInfoIncept() : ComponentForm(Kind::Work)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmBaseInfoIncept"), QStringLiteral("文件接收设置"), 4575, 3045,
                              kBack, FormLook::MinimiseButton::Shown);
        FormLook::place(this, 4575, 3045, 600);
        auto *frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("Frame1"));
        frame->setFrameShape(QFrame::Box);
        FormLook::setTwips(frame, 120, 120, 2900, 2700);
        drvList = new QComboBox(frame);
        drvList->setObjectName(QStringLiteral("drvList"));
        FormLook::setTwips(drvList, 100, 100, 2700, 315);
        for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
            drvList->addItem(v.rootPath());
        // activated fires for a choice by the user but not for setCurrentIndex, so showFolder can
        // set the drive without setting off driveChanged, which would jump to the drive's root.
        connect(drvList, &QComboBox::activated, this, [this] { driveChanged(); });
        dirList = new FolderList(frame);
        dirList->setObjectName(QStringLiteral("dirList"));
        FormLook::setTwips(dirList, 100, 500, 2700, 2100);

        const struct
        {
            const char *name, *caption;
            int top;
        } buttons[] = {{"cmdNew", "新建文件夹(&J)", 300}, {"cmdOK", "确定(&D)", 1200}, {"cmdCancel", "取消(&C)", 1800}};
        // The order of the table above fixes the indexes used below: cmd[0] creates a folder,
        // cmd[1] saves, cmd[2] closes.
        for (const auto &b : buttons) {
            auto *button = new KVTbutton::Button(this);
            button->setObjectName(QString::fromLatin1(b.name));
            button->setCaption(QString::fromUtf8(b.caption));
            button->setBorderStyle(0);
            FormLook::setTwips(button, 3150, b.top, 1300, 400);
            cmd << button;
        }
        connect(cmd[0], &KVTbutton::Button::Click, this, [this] { newFolder(); });
        connect(cmd[1], &KVTbutton::Button::Click, this, [this] { save(); });
        connect(cmd[2], &KVTbutton::Button::Click, this, [this] { closeForm(); });
        FormLook::paint(this, kBack);
    }

    // Checks the right before anything is read or shown, then picks the folder to open with. A
    // failed read or write is reported, and the window still appears.
    void start() override
    {
        loadLink();
        if (NetWindows::refusedRight(this, kProgId)) {
            closeForm();
            return;
        }
        // Gives the list a folder to stand in before the database is asked; it stays there if
        // there is no own-unit row or the query fails.
        showFolder(Installation::programFolder());
        try {
            if (const std::optional<QString> stored = ownPath()) {
                // The one rule of the network client: an absolute folder
                // beside the program, else the program folder's "temp".
                const QString folder = NetSettings::receiveFolder(*stored);
                // A blank stored path is replaced at once by the folder worked out above, so the
                // table holds the default even if the user then cancels. A path that is not blank
                // is left as stored, even where receiveFolder gives another one.
                if (vb::Trim(*stored).isEmpty())
                    storePath(folder);
                showFolder(folder);
            }
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
        show();
    }

private:
    // The own unit's stored folder; nothing without an own-unit row.
    static std::optional<QString> ownPath()
    {
        // Keeps "no own-unit row" (no value) apart from "row with an empty path" (an empty
        // string): start fills in the second, save refuses the first.
        std::optional<QString> path;
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT pathname FROM Login_Self WHERE temp = '1' LIMIT 1"),
                                             {}, [&](const VariantList &r) {
                                                 path = r.value(0).toText();
                                                 return false;
                                             });
        return path;
    }
    static void storePath(const QString &folder)
    {
        ProcessConnection::get()->Execute(QStringLiteral("UPDATE Login_Self SET pathname = ? WHERE temp = '1'"),
                                          {folder});
    }

    void showFolder(const QString &folder)
    {
        // findText gives -1 for a volume that is not in the list; the drive box then keeps its
        // entry while the folder list still moves.
        const int drive = drvList->findText(volumeOf(folder));
        if (drive >= 0)
            drvList->setCurrentIndex(drive);
        dirList->setPath(folder);
    }

    // A volume that cannot be read is reported, and the program folder's
    // volume takes its place.
    void driveChanged()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const QString root = drvList->currentText();
        const QStorageInfo volume(root);
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(root).isReadable()) {
            mOften::ShowMessageBox(QStringLiteral("请插入软盘"), 10, MsgStyle::Critical, QStringLiteral("警告"));
            // Resets both controls, since the drive box already shows the volume that could not be
            // read.
            showFolder(Installation::programFolder());
            return;
        }
        dirList->setPath(root);
    }

    void newFolder()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const QString current = dirList->path();
        // A root already ends in a slash: "/" with the name "x" must give "/x", not "//x".
        const QString withSeparator = current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/');
        const QString answer = InputBoxes::inputBox(
            this, QStringLiteral("新的文件夹将被创建在当前的文件夹下：\n") + current + QStringLiteral("\n请输入新的文件夹的名称："),
            QStringLiteral("新建文件夹"));
        // An answer that is empty or only blanks ends the handler without a message.
        const QString name = vb::Trim(answer);
        if (name.isEmpty())
            return;
        // Works on the trimmed name, so " a?b " is refused for its "?". Refusing both slashes also
        // keeps the name to one folder directly below the current one.
        for (const QChar c : QStringLiteral("/\\:*?<>|\"")) {
            if (name.contains(c)) {
                mOften::ShowMessageBox(QStringLiteral("文件名不能包括以下字符:/\\:*\"?<>|"), 10, MsgStyle::Information,
                                       QStringLiteral("提示"));
                return;
            }
        }
        if (QFileInfo::exists(withSeparator + name) || name == QLatin1String(".") || name == QLatin1String("..")) {
            mOften::ShowMessageBox(QStringLiteral("文件夹已存在"), 10, MsgStyle::Information, QStringLiteral("提示"));
            return;
        }
        if (!QDir(current).mkdir(name)) {
            mOften::ShowMessageBox(QStringLiteral("无法创建 ") + withSeparator + name, 10, MsgStyle::Critical,
                                   QStringLiteral("提示"));
            return;
        }
        mOften::ShowMessageBox(QStringLiteral("创建 ") + withSeparator + name + QStringLiteral(" 文件夹成功"), 10,
                               MsgStyle::OkOnly, QStringLiteral("请注意:"));
        // Rebuilds the list so the new folder appears, but does not enter it: a save now would
        // still store the parent.
        dirList->refresh();
    }

    void save()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // Takes the folder that was opened, not the row that is highlighted. With "temp" open and
        // its subfolder only clicked, "temp" is stored.
        const QString folder = dirList->path();
        if (NetSettings::refusedReceiveFolder(folder)) {
            mOften::ShowMessageBox(QStringLiteral("此文件夹不能用于接收文件"), 10, MsgStyle::Exclamation,
                                   QStringLiteral("提示"));
            return;
        }
        try {
            Connection &cn = *ProcessConnection::get();
            Transaction tx(cn);
            // Without an own-unit row the update would match nothing and still look like a
            // success. Leaving here keeps the window open and sends no notice.
            if (!ownPath())
                return;
            storePath(folder);
            tx.commit();
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
            return;
        }
        // Sent only after the commit, so a folder whose write failed is never announced.
        say(QString::fromLatin1(HubLabel::Net), Variant(QStringLiteral("FilePathChange")), Variant(folder),
            Variant(QString()));
        closeForm();
    }

    QComboBox *drvList = nullptr;
    FolderList *dirList = nullptr;
    QList<KVTbutton::Button *> cmd;
};

} // namespace

// Must run before a form can be created by this ProgID.
void registerPlumeBaseInfoIncept()
{
    registerForm<FrmBaseInfoIncept>(kProgId);
}
