#pragma once
// The own company's details: name, telephone, fax, e-mail, web site, main
// business, contact, address, post code and drug trading licence, kept in
// Login_Self (the identity row marked temp "1", else a row marked "2" that
// this form made). The printed vouchers read them from there.
//
// Controls by name: Frame1, LabDW_0 … LabDW_9, TxtDat_0 … TxtDat_9, cmdOK,
// cmdCancel.
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QVector>

namespace KVTbutton {
class Button;
}
class HoverFocus;
class QLabel;
class QLineEdit;

class FrmBaseCompanyINFO : public ComponentForm
{
    Q_OBJECT
public:
    FrmBaseCompanyINFO();
    void start() override;

    QLineEdit *box(int index) const { return m_boxes.value(index); }
    // The position of the row shown among the rows of Login_Self (-1:
    // none; OK adds one).
    int shownRow() const { return m_shownRow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void loadRow();
    void boxChanged(int index);
    void cmdOK_Click();

    QVector<QLineEdit *> m_boxes;
    QVector<QLabel *> m_labels;
    KVTbutton::Button *cmdOK = nullptr, *cmdCancel = nullptr;
    HoverFocus *m_hover = nullptr;
    clsSuperData m_data;
    int m_shownRow = -1;
    bool m_emptying = false;
};
