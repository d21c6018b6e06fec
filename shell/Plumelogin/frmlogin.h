#pragma once
// The login window: an operator enters the suite, another operator takes
// over, or the user leaves the system. On a database without a user of the
// own unit it opens in first-use mode and creates the first user, with every
// right, from the name typed.

#include "core/PlumeMemory/componentform.h"

#include <QString>
#include <QWidget>

class DropTree;
class QFrame;
class QLabel;
class QLineEdit;
class BeautifulWindow;
namespace KVTbutton { class Button; }

class frmLogin : public ComponentForm
{
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

    // The window's load: hub hand-over and Start, the user list, the last
    // user, first-use mode when the own unit has no user.
    void Form_Load();
    // Form_Load, then shown.
    void start() override;

    // True when the own unit has users, or when `create` is set and the first
    // user was just created from the typed name (its UserID in *createdId).
    // False when the window is (or stays) in first-use mode.
    bool EnsureFirstUser(bool create, QString *createdId = nullptr);

    bool isFirstUseMode() const { return m_firstUse; }
    // The form's own tag: "1" once a different user than the last one logged in.
    QString Tag() const { return m_tag; }

    // The caption of the list group of users without a unit path.
    static QString noUnitGroupCaption();

public slots:
    void CmdOK_Click();
    void CmdClose_Click();
    void CmdShut_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;

private:
    void FillUserList();
    void SelectLastUser();
    void ClearLastUserMark(class clsSuperData &sd);
    void StoreLastUserName(const QString &userName);
    void txtPass_Change();
    void enterFirstUseMode();
    bool otherWindowsOpen();
    bool confirmLosingWork(const QString &warning);
    void reportDataError(const QString &message);
    BeautifulWindow *m_frame = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *Label2 = nullptr;
    DropTree *m_dropTree = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtPass = nullptr;
    QFrame *Line1 = nullptr;
    QLabel *Label4 = nullptr;
    KVTbutton::Button *CmdOK = nullptr;
    KVTbutton::Button *CmdClose = nullptr;
    KVTbutton::Button *CmdShut = nullptr;

    QString m_tag;
    bool m_firstUse = false;
};
