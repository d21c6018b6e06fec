#pragma once
// The business card file: one card per person with fifteen contact fields,
// filed in a tree of categories, found by name through the locate box.

#include "office/OfficeForm/treefileform.h"

class FrmPerCard : public TreeFileForm
{
    Q_OBJECT
public:
    FrmPerCard();
    void start() override;

    void Add();
    void Change();
    void Delete();

protected:
    void beforeTreeStart() override;
    void showRecord() override;
    QStringList printHeader() override;

private:
    // The trimmed name; empty after its message.
    QString givenName();
    // Asks about a name that another card bears; false on No.
    bool nameAllowed(const QString &name, const QString &ownId);
    PairList values() const;

    QLineEdit *m_box[16];
};
