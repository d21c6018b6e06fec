#pragma once
// The personal mailbox: mail to users of other units in four fixed folders
// (inbox, sent, drafts, wastebasket) and their subfolders. The panel's state
// follows the root of the folder chosen in the tree.

#include "office/OfficeForm/treerecordform.h"

class ButtonCore;
class DropTree;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

class FrmPerMailBox : public TreeRecordForm
{
    Q_OBJECT
public:
    FrmPerMailBox();
    void start() override;

    void NewMail();
    void Save();
    void Send();
    void Delete();
    // Move, or restore for a mail in the wastebasket.
    void MoveOrRestore();

protected:
    VariantList listParams() const override;
    void beforeTreeStart() override;
    void showRecord() override;

private:
    void FillRecipientPicker();
    // Saves the new mail with the checked recipients to the drafts and
    // chooses it; empty when none is checked.
    QString SaveNewMailAsDraft();
    // The checks of saving and sending: title, recipients, text.
    bool filled(bool newMail);
    bool isNewMail() const;
    QString me() const;
    void setReadOnly(bool locked);
    void setPanelTitle(const QString &title);
    QList<QList<std::pair<QString, QString>>> chosenRows();

    QGroupBox *m_panel;
    ButtonCore *m_cmdSele;
    DropTree *m_drop;
    QLineEdit *m_box[3];
    QPlainTextEdit *m_text;
    ButtonCore *m_cmdSend;
    ButtonCore *m_cmdSave;
    ButtonCore *m_cmdMove;
};
