#pragma once
// TreeRecordForm: the office window whose records are leaves of a category
// tree (meetings, the calendar, attendance, business cards, GSP record files,
// documents). The frame keeps the rows and their category paths, starts the
// tree with a mode after every change (0 build, 1 added, 2 deleted, 3
// changed), follows the record the user chooses and deletes it; a member
// says which table and columns, lays out its boxes and fills them.

#include "common/moften.h"
#include "officeform.h"

#include "core/PlumeSuperData/clssuperdata.h"

#include <functional>

class KVTtree;

struct TreeRecordSpec
{
    QString table;
    QString idColumn;
    QString pathColumn;
    QString textColumn;
    QString listSql;  // the rows; `listParams()` binds its parameters
    QString pathsSql; // the distinct category paths
    bool batch = false;
    // Whether the record that the tree selects by itself after a reload
    // becomes the current record (and fills the boxes); otherwise none is
    // current until the user chooses one.
    bool chooseOnReload = true;
};

class TreeRecordForm : public OfficeForm
{
    Q_OBJECT
public:
    TreeRecordForm(const QString &formName, const QString &caption, int widthTwips, int heightTwips,
                   const TreeRecordSpec &spec);

    KVTtree *tree() const { return m_tree; }
    std::shared_ptr<Recordset> rows() { return m_rows.Rs(); }
    bool hasRows();
    // The current record's identity; empty while none is current.
    QString currentId() const { return m_currentId; }
    void setCurrentId(const QString &id) { m_currentId = id; }
    // Puts the rows on the current record; false when there is none (or it
    // has gone).
    bool locateCurrent();
    // The category the user has chosen (the tree's Path).
    QString category() const;

    // Reads the rows and paths again and starts the tree with the mode and
    // identity.
    void reload(int mode, const QString &id = QString());

    // Asks, deletes the current record, runs `afterDelete` and reloads with
    // mode 2; false when nothing was deleted.
    bool deleteCurrent(const QString &prompt, const QString &title, const std::function<void()> &afterDelete = {});

protected:
    // The tree, laid out by the member.
    KVTtree *makeTree(QWidget *parent, const QString &name, int left, int top, int width, int height,
                      const QList<bool> &pictureButtons, const QString &defaultFolders = QString());
    virtual VariantList listParams() const { return {}; }
    // Called before the tree starts (empty the boxes here).
    virtual void beforeTreeStart() {}
    // The rows stand on the record the user chose: fill the boxes.
    virtual void showRecord() = 0;
    void onClosing() override;

    TreeRecordSpec m_spec;

private:
    KVTtree *m_tree = nullptr;
    clsSuperData m_rows;
    clsSuperData m_paths;
    QString m_currentId;
    bool m_reloading = false;
};
