#pragma once
// Test support of the grid vouchers: a fixture with the real hub and
// database, the form created by ProgID with a hand-over tag, the hub's Net
// and Call recorded, and the grid driven as a user drives it.
#include "gridvoucherform.h"

#include "controls/KVTeditBox/editbox.h"
#include "controls/KVTeditGrid/editgrid.h"

#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "scenario.h"
#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/connection.h"
#include "shell/PlumeSuperData/recordset.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

class GridVoucherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vb::setClock([] { return QDateTime(QDate(2023, 6, 1), QTime(9, 30)); });
        hub = std::make_unique<clsMemory>();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::NetworkName, QStringLiteral("总部"));
        hub->setSys(HubSys::OperatorName, QStringLiteral("操作员"));
        QObject::connect(hub.get(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             if (HubLabel::is(label, HubLabel::Net) || HubLabel::is(label, HubLabel::Call))
                                 said << QStringList{label, one.toText(), two.toText(), three.toText()}.join('|');
                         });
        runner.setCreateFunction([this](const QString &progId, const QString &tag) { open(progId, tag); });
    }

    void TearDown() override
    {
        if (form())
            delete form();
        vb::setClock({});
    }

    static void exec(const QString &sql, const VariantList &params = {})
    {
        ProcessConnection::get()->Execute(sql, params);
    }

    void open(const QString &progId, const QString &tag)
    {
        hub->SetStore(7, 0, tag);
        object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
        if (GridVoucherFrame::GridVoucherForm *f = form()) {
            f->activateWindow();
            (void)QTest::qWaitForWindowActive(f);
        }
    }

    GridVoucherFrame::GridVoucherForm *form() const
    {
        return object ? object->formAs<GridVoucherFrame::GridVoucherForm>() : nullptr;
    }
    QString hwnd() const { return QString::number(form()->link()->hwnd()); }
    EditGrid *grid() const { return form()->grid(); }

    bool formGone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !form();
        });
    }

    void run(const QString &script)
    {
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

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

    // Types ASCII text into the cell, after its text when not `replace` (the editor
    // keeps the text until the row is left).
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

    std::unique_ptr<clsMemory> hub;
    ScenarioRunner runner;
    QPointer<ComponentObject> object;
    QStringList said;
};
