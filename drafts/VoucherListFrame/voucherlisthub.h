#pragma once
// VoucherListHub: what a voucher list says and hears, in one small
// interface with two servers:
//   - FormListHub: the suite's hub through the form's own clsMemory
//     (ComponentForm): Start at load, Bye at unload, Call to open a voucher
//     or ask a picker, Select answers through PickerRequest;
//   - OlderListHub: an older hub object (MemoClass) handed to the form:
//     WindowCall kind 0 at load and kind 1 at unload, kind 2 to open or ask,
//     SelectData answers. The form hears no other message then.

#include "platform/variant.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class ComponentForm;
class MemoClass;
class PickerRequest;

class VoucherListHub : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // At the end of the load: Start (MyIndex, the window handle, the
    // caption), or registering the window.
    virtual void announce() = 0;
    // At unload: Bye, or unregistering.
    virtual void withdraw() = 0;
    // Opens a voucher or asks a picker: Call (the window handle, component,
    // tag), or the older hub's request by component name.
    virtual void call(const QString &component, const QString &tag) = 0;
    // A numbered shared value.
    virtual Variant sharedValue(int number) = 0;
    // Whether the hub delivers the suite's messages (Exit, Bye, PrintOff …)
    // to the form.
    virtual bool hearsMessages() const = 0;
    // The handler of picker answers addressed to the form, by answer tag
    // (compared exactly).
    virtual void onAnswer(const QString &tag, std::function<void(const QString &answer)> handler) = 0;
};

class FormListHub : public VoucherListHub
{
    Q_OBJECT
public:
    explicit FormListHub(ComponentForm *form);
    void announce() override;
    void withdraw() override {}
    void call(const QString &component, const QString &tag) override;
    Variant sharedValue(int number) override;
    bool hearsMessages() const override { return true; }
    void onAnswer(const QString &tag, std::function<void(const QString &answer)> handler) override;

private:
    ComponentForm *m_form;
    PickerRequest *m_pick;
};

class OlderListHub : public VoucherListHub
{
    Q_OBJECT
public:
    // `myIndex`: the index handed to the build's Working.
    OlderListHub(ComponentForm *form, MemoClass *memo, int myIndex);
    void announce() override;
    void withdraw() override;
    void call(const QString &component, const QString &tag) override;
    Variant sharedValue(int number) override;
    bool hearsMessages() const override { return false; }
    void onAnswer(const QString &tag, std::function<void(const QString &answer)> handler) override;

    int myIndex() const { return m_myIndex; }
    qint32 callHwnd() const { return m_callHwnd; }

private:
    ComponentForm *m_form;
    QPointer<MemoClass> m_memo;
    int m_myIndex;
    qint32 m_callHwnd = 0;
    QHash<QString, std::function<void(const QString &)>> m_handlers;
};
