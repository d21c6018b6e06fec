#include "formposting.h"

#include "common/moften.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"

namespace VoucherFrame {

bool postFromForm(ComponentForm &form, clsSuperData &lines, const PostingContext &ctx,
                  const std::function<void(const Refusal &)> &refused,
                  const std::function<void(const Posted &)> &committed)
{
    const qint32 hwnd = form.link()->hwnd();
    try {
        VoucherPosting::post(ctx, [&](const Posted &posted) {
            lines.setRs(nullptr);
            if (committed)
                committed(posted);
            VoucherPosting::announce(
                posted, *ctx.spec,
                [&form](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                    form.say(label, one, two, three);
                },
                [&form] { return !form.isClosing(); }, Variant(hwnd));
        });
    } catch (const PostingRefused &e) {
        refused(e.refusal);
        return false;
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
        // Rolled back: the voucher stays as it was. Without a set it was
        // posted, and only what was said afterwards failed.
        if (lines.Rs() && lines.Rs()->isOpen())
            return false;
    }
    return true;
}

} // namespace VoucherFrame
