#pragma once
// The base-data editor frame (docs/basedata.md): what every editor of the
// master tables shares, written once. A member is an EditorSpec plus, where
// data cannot say it, a few hooks of its family form.
//
// The editor's side of the picker protocol lives here:
//   - the hand-over (MyIndex, Call_Hwnd, CallTag) is read at load and on
//     every Active addressed to the form; takeTag() splits the tag where the
//     member reads parts;
//   - CallTag "窗体调用" (exact) is edit mode, anything else pick mode;
//   - pick() says Select (Call_Hwnd, CallTag, answerText()) and then
//     afterPick() unloads (the goods picker only minimises); nothing is said
//     when there is nothing to answer, nor when the editor closes unpicked.
// The caller's side is PickerRequest (common/pickerrequest.h).

#include "editorspec.h"
#include "controls/KVTbutton/buttoncore.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class JobRunner;
class PrintHost;
class QFrame;
class QLabel;
class QLineEdit;
class Recordset;
class Variant;

class EditorFrame : public ComponentForm
{
    Q_OBJECT
public:
    explicit EditorFrame(const EditorSpec &spec);

    void start() override;

    const EditorSpec &spec() const { return m_spec; }
    Recordset *list() const { return m_rs.get(); }
    // True while the list is read on a read job (see readList).
    bool reading() const { return m_reading; }
    JobRunner *jobs() const { return m_jobs; }
    bool editMode() const { return m_editMode; }
    // Whether Add may run: always to edit; to pick, only for an operator
    // who holds the editor's own right (its start-menu entry's code).
    bool mayAdd() const;
    QString callTag() const { return m_callTag; }
    qint32 callHwnd() const { return m_callHwnd; }
    bool expanded() const { return m_expanded; }
    // The pending notice ("1", "2", "3" and the identity) that the next
    // reload says.
    QPair<QString, QString> pendingNotice() const { return {m_pendingCmd, m_pendingId}; }

    // The number of rows whose column, trimmed and upper-cased, equals the
    // trimmed, upper-cased text (nonEmptyOnly: rows with a non-empty value).
    int DuplicateCount(const QString &column, const QString &text, bool nonEmptyOnly = false) const;

    // Two stored values are the same: Null reads as "" (or 0 beside a
    // number), numbers compare by value, texts exactly.
    static bool sameValue(const Variant &a, const Variant &b);

    // The member's width and its folded or expanded height.
    QSize sizeHint() const override;

    // The focus underline (Lin(0) under the locate box, Lin(1) under a record box).
    QFrame *underline(int index) const { return m_lin[index]; }

protected:
    // The frame's controls, named as the forms name them.
    QLineEdit *box(int index) const { return m_boxes.value(index); }
    int boxCount() const { return int(m_boxes.size()); }
    QString boxText(int index) const; // trimmed
    QLabel *label(int index) const { return m_labels.value(index); }
    QFrame *listFrame() const { return m_frame1; }
    QFrame *editFrame() const { return m_frameEdit; }
    ButtonCore *CmdSele, *CmdPrint, *CmdEdit, *CmdClose, *CmdAdd, *CmdDel, *CmdChange;

    // Runs f on the button's Click under a HandlerGuard (a second click
    // while a command runs does nothing).
    void onCommand(ButtonCore *b, std::function<void()> f);
    // A command button of the member beside Add, Delete and Change.
    void addCommand(ButtonCore *b);
    // The family's list control, placed in the list frame.
    void setListControl(QWidget *w);

    // Hooks of the families and members.
    virtual void takeTag(const QString &tag) { m_callTag = tag; }
    virtual void applyMode();          // buttons of the mode; members add theirs
    virtual void firstLoad() { reload(0, QString()); }
    virtual void reload(int command, const QString &id) = 0;
    // The answer of a pick; nullopt when there is nothing to answer.
    virtual std::optional<QString> answerText() = 0;
    // Two of the Select answer (the exchange rates answer a fixed tag).
    virtual QString answerTag() const { return m_callTag; }
    virtual void afterPick() { closeForm(); }
    virtual void closeClicked() { closeForm(); }
    virtual void onActivated() {}
    virtual void onBoxChanged(int) {}
    virtual void onBoxLeft(int) {}
    virtual void locateTyped(const QString &) {}
    virtual int nextBox(int index) const;
    virtual void focusList() {}
    virtual void printList();

    // Hooks of the members.
    virtual bool memberCheck(bool /*adding*/) { return true; }
    virtual bool deleteAllowed() { return true; }
    virtual QString newId() const;
    virtual void writeExtra(Recordset & /*rs*/, bool /*adding*/) {}
    virtual bool extraUnchanged() const { return true; }
    // The selected category (the category-tree family).
    virtual QString categoryPath() const { return QString(); }

    // Reads the list (the recordset the commands write through) on a read
    // job and returns at once: the window keeps painting and shows its
    // progress at its foot. The pending notice is said at once (the write
    // is committed). Until the list is there the old one stays shown but
    // the list control, Select, Print and the edit frame are disabled (a
    // command cannot start on a list about to change, and the boxes keep
    // what was typed); text typed into the locate box meanwhile is located
    // once the list is shown. Then m_rs is the new list, `shown` builds the
    // list control, and what waited with afterList runs. A second read
    // cancels the first; closing the window cancels it. `onWorker` runs on
    // the job's worker with the list just read (what the family can make of
    // it there instead of on the painting thread); the list before is
    // released off the painting thread too.
    void readList(const QString &sql, const VariantList &params, bool batch, std::function<void()> shown,
                  std::function<void(Recordset &)> onWorker = {});
    // Runs fn once the list being read is shown (at once when none is read).
    void afterList(std::function<void()> fn);
    // The list is read shortly (a member's timer starts the read after the
    // window shows): until then the window takes input as while it is read.
    void awaitList() { setReading(true); }
    // The next readList leaves the list control live: it already shows what
    // the read brings (an account the tree itself added, named in place).
    void keepListLive() { m_listLive = true; }

    // The list and the helpers of the commands.
    bool listEmpty() const;
    // Puts the list back on the record the boxes show (the list control
    // may have moved it since); false when there is none.
    bool onShownRecord();
    void setShownId(const QString &id) { m_shownId = id; }
    QString shownId() const { return m_shownId; }
    QString currentId() const;
    bool gotoId(const QString &id);
    Variant boxValue(int box) const;
    Variant stored(const QString &column) const;
    bool unchanged() const;
    bool runSteps(const QList<EditorStep> &steps, bool adding);
    bool networked() const;
    enum class Fresh { Gone, Same, Changed };
    // Reads the row of the identity again and compares the columns with
    // the loaded row (Null as "", numbers by value).
    Fresh reread(const QString &id, const QStringList &columns, std::shared_ptr<Recordset> *fresh = nullptr);
    // Writes the box values (and the member's extra columns) into rs.
    void writeBoxes(Recordset &rs, bool adding);
    // Saves rs (the list: Update or UpdateBatch); on failure the message is
    // shown, no notice is said, and false returned.
    bool save(Recordset &rs, bool isList);
    QStringList boxColumns() const;

    // True (after saying so) when posted lines or drafts still name the
    // shown record (the editor's namedByLines): it must not be deleted.
    bool namedByLines();

    // The Select answer, then afterPick().
    void pick();
    // Shows a message and moves the focus; returns the answer.
    int message(const EditorMessage &m);
    void focusBox(int index);
    void setPending(const QString &command, const QString &id);
    // Says the pending Net notice (when both parts are set) and clears it.
    void sayPending();
    // Reports a failed save (conflict, locked file): no notice is said.
    void saveFailed(const QString &why);
    void setExpanded(bool on);
    // Minimises the form (its frame in the main window when it has one),
    // and shows it again in front.
    void minimise();
    void showAgain();
    // Shared values of the hub.
    QString sysText(int number) const;

    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    virtual void layoutFrames();

    EditorSpec m_spec;
    clsSuperData m_listData;
    std::shared_ptr<Recordset> m_rs;
    QString m_callTag;
    qint32 m_callHwnd = 0;

private:
    void buildControls();
    void setReading(bool on, bool listLive = false);
    static void release(std::shared_ptr<Recordset> list);
    // What waited for the list, then the locate box's text typed meanwhile.
    void listShown();
    void boxEdited(int index);
    bool refusedKey(int index, const QString &text) const;

    JobRunner *m_jobs = nullptr;
    bool m_reading = false;
    bool m_locateWaits = false;
    bool m_listLive = false;
    QList<std::function<void()>> m_afterList;
    bool m_editMode = true;
    bool m_expanded = false;
    bool m_settingText = false;
    double m_lastPointerHeight = -1;
    QString m_pendingCmd, m_pendingId;
    QString m_shownId;
    QFrame *m_frame1 = nullptr;
    QFrame *m_frameEdit = nullptr;
    QFrame *m_lin[2] = {nullptr, nullptr};
    QWidget *m_list = nullptr;
    PrintHost *m_print = nullptr;
    class QHBoxLayout *m_commands = nullptr;
    QList<QLineEdit *> m_boxes;
    QList<QLabel *> m_labels;
};

// The text of a refused-character set.
QString editorCharSet(BoxChars chars);
