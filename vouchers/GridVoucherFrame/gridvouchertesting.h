#pragma once
// Test support of the grid vouchers: the voucher components' fixture
// (vouchers/frame/voucherscenario.h: real hub and database, creation by
// ProgID with a hand-over tag, Net and Call recorded) with the grid voucher
// form in front and the grid driven as a user drives it.
#include "gridvoucherform.h"

#include "vouchers/frame/voucherscenario.h"

#include "controls/KVTeditBox/editbox.h"
#include "controls/KVTeditGrid/editgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableView>
#include <QTest>

class GridVoucherTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        VoucherScenario::SetUp();
        hub->setSys(HubSys::OperatorName, QStringLiteral("操作员"));
        runner.setCreateFunction([this](const QString &progId, const QString &tag) {
            hub->SetStore(7, 0, tag);
            object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
            if (ComponentForm *f = opened()) {
                f->activateWindow();
                (void)QTest::qWaitForWindowActive(f);
            }
        });
    }

    static void exec(const QString &sql, const VariantList &params = {}) { ProcessConnection::get()->Execute(sql, params); }

    GridVoucherFrame::GridVoucherForm *form() const
    {
        return object ? object->formAs<GridVoucherFrame::GridVoucherForm>() : nullptr;
    }
    EditGrid *grid() const { return form()->grid(); }

    // The grid column of a line column (the marker column is 0).
    int column(const QString &field) const
    {
        const QStringList &cols = form()->spec().voucher.line.columns;
        for (int i = 0; i < cols.size(); ++i)
            if (cols.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i + 1;
        return -1;
    }

    // Clicks a cell (row 1 is the first line).
    void clickCell(int row, const QString &field)
    {
        auto *v = grid()->findChild<QTableView *>(QStringLiteral("MSHFlexGrid1"));
        const QModelIndex i = v->model()->index(row - 1, column(field));
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    }

    // Clicks a cell and waits for its editor to hold the focus.
    bool enterCell(int row, const QString &field)
    {
        clickCell(row, field);
        auto *editor = grid()->findChild<EditBox *>(QStringLiteral("EditBox1"));
        return TestEnv::waitUntil([&] {
            QWidget *f = QApplication::focusWidget();
            return grid()->Row() == QString::number(row) && grid()->Col() == QString::number(column(field))
                   && editor->isVisible() && f && editor->isAncestorOf(f);
        });
    }

    // Types ASCII text into the cell, after its text when not `replace`
    // (the editor keeps the text until the row is left).
    bool typeInto(int row, const QString &field, const QString &text, bool replace = false)
    {
        if (!enterCell(row, field))
            return false;
        if (replace)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), text);
        return true;
    }

    // Presses the button of the cell under the editor.
    bool pressCellButton(int row, const QString &field)
    {
        if (!enterCell(row, field))
            return false;
        auto *editor = grid()->findChild<EditBox *>(QStringLiteral("EditBox1"));
        auto *button = editor->findChild<QAbstractButton *>(QStringLiteral("Command1"));
        if (!button || !TestEnv::waitUntil([&] { return button->isVisible(); }))
            return false;
        button->click();
        return true;
    }
};
