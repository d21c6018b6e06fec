#pragma once
// Official documents: files sent to users of other units (the outbox) and
// received from them (the inbox), in a folder tree with a detail panel and a
// tree of recipients.

#include "office/OfficeForm/treerecordform.h"

class ButtonCore;
class QLabel;
class QLineEdit;

class FrmPubFiles : public TreeRecordForm
{
    Q_OBJECT
public:
    FrmPubFiles();
    void start() override;

    void SendDocument();
    void Move();
    void Delete();
    void Open();
    KVTtree *unitTree() const { return m_unitTree; }

protected:
    VariantList listParams() const override;
    void beforeTreeStart() override;
    void showRecord() override;
    void onClosing() override;

private:
    void LoadRecipientTree();
    // Inbox: subject and summary locked, no file or send; otherwise open.
    void setPanelMode(bool inbox);

    KVTtree *m_unitTree;
    clsSuperData m_users;
    clsSuperData m_userPaths;
    QLineEdit *m_box[5];
    QLabel *m_lblPeople;
    ButtonCore *m_cmdFile;
    ButtonCore *m_cmdSend;
    QWidget *m_recipients;
};
