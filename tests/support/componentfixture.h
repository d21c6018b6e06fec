#pragma once
// A fixture for one component's window with the real hub and database:
// `create <ProgID> [tag]` in a script makes the component through the
// ProgID registry with that hand-over tag, the hub messages whose labels
// are in `recorded` are kept in `said` as "label|one|two|three", and the
// form still open at the end is deleted.
//
//   struct CompanyInfoTest : ComponentFixture<FrmBaseCompanyINFO> {
//       void SetUp() override { registerPlumeBaseCompanyInfo(); ComponentFixture::SetUp(); }
//   };

#include "scenariofixture.h"
#include "testenv.h"

#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

template <class Form>
struct ComponentFixture : ScenarioFixture
{
    void SetUp() override
    {
        hub = std::make_unique<clsMemory>();
        QObject::connect(hub.get(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             for (const QString &r : std::as_const(recorded)) {
                                 if (label.compare(r, Qt::CaseInsensitive) == 0)
                                     said << QStringList{label, one.toText(), two.toText(), three.toText()}.join('|');
                             }
                         });
        runner.setCreateFunction([this](const QString &progId, const QString &tag) {
            hub->SetStore(index, caller, tag);
            object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
        });
    }

    void TearDown() override
    {
        if (form())
            delete form();
    }

    Form *form() const { return object ? object->template formAs<Form>() : nullptr; }

    // The form has closed (its deletion included).
    bool formGone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !form();
        });
    }

    QStringList recorded{QStringLiteral("Select")};
    int index = 5;   // the hand-over's list index
    qint32 caller = 0; // the hand-over's caller window (0: the start menu)
    std::unique_ptr<clsMemory> hub;
    QPointer<ComponentObject> object;
    QStringList said;
};
