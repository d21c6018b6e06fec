/*
 * Builds a small form whose button click and Enter key in the name box both lead to save(). That
 * slot checks the name, asks for confirmation and appends one "name|amount" row to the public
 * saved list, which the tests read back. Keys typed into the amount box pass an event filter
 * first, so a refused character never enters its text.
 */
#include "demoform.h"

#include "common/moften.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Refuses the decimal filter's keys, as a voucher's amount box does.
class AmountFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // Backspace carries text of its own, so it needs naming here; arrows and other keys
        // without text pass too.
        if (k->text().isEmpty() || k->key() == Qt::Key_Backspace)
            return false;
        int code = k->text().at(0).unicode();
        // The call sets code to 0 for a refused key, and returning true then swallows it.
        mOften::FilterDecimalKey(static_cast<QLineEdit *>(o)->text(), code);
        return code == 0;
    }
};
} // namespace

DemoForm::DemoForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDemo"));
    setWindowTitle(QStringLiteral("演示"));
    auto *layout = new QVBoxLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtdat_0"));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("txtdat_1"));
    m_amount->installEventFilter(new AmountFilter(m_amount));
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_name);
    layout->addWidget(m_amount);
    layout->addWidget(save);
    layout->addWidget(m_status);
    connect(save, &QPushButton::clicked, this, &DemoForm::save);
    connect(m_name, &QLineEdit::returnPressed, this, &DemoForm::save);
}

void DemoForm::save()
{
    QString name = vb::Trim(m_name->text());
    if (name.isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请输入名称！"), 10, 48, QStringLiteral("请注意"));
        return;
    }
    // The name was read before this box, the amount is read after it; 7 is the answer No.
    if (mOften::ShowMessageBox(QStringLiteral("确定保存吗？"), 10, 36, QStringLiteral("请确认")) == 7)
        return;
    saved << name + QLatin1Char('|') + vb::formatNumber(vb::Val(m_amount->text()), QStringLiteral("0.00"));
    m_status->setText(QStringLiteral("已保存"));
}
