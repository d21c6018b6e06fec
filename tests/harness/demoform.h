#pragma once
// A small form of the harness's own tests: two boxes, a save button and a
// label, with the message boxes a real form shows.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QLabel;

class DemoForm : public QWidget
{
    Q_OBJECT
public:
    explicit DemoForm(QWidget *parent = nullptr);
    QStringList saved; // what a save wrote

private:
    void save();
    QLineEdit *m_name;
    QLineEdit *m_amount;
    QLabel *m_status;
};
