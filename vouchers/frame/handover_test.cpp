// The hand-over tag of the voucher components: only a split into exactly
// two parts names a voucher.
#include "handover.h"

#include <gtest/gtest.h>

using namespace VoucherFrame;

TEST(HandOver, OnlyTwoPartsNameAVoucher)
{
    struct Case
    {
        const char *tag, *mode, *djid;
        bool readOnly;
    };
    const Case cases[] = {
        {"~D1", "", "D1", false},                // a draft
        {" ~ D1 ", "", "D1", false},             // parts are trimmed
        {"不可修改~D1", "不可修改", "D1", true}, // a posted voucher, read-only
        {" 不可修改 ~D1", "不可修改", "D1", true},
        {"~", "", "", false},                    // no identity: new
        {"a~b~c", "a~b~c", "", false},           // three parts: new, the tag whole
        {"不可修改~D1~x", "不可修改~D1~x", "", false},
        {"窗体调用", "窗体调用", "", false},
        {"", "", "", false},
        {"不可修改", "不可修改", "", true},       // read-only without a voucher: shows nothing
    };
    for (const Case &c : cases) {
        const HandOver h = splitHandOver(QString::fromUtf8(c.tag));
        EXPECT_EQ(h.mode, QString::fromUtf8(c.mode)) << c.tag;
        EXPECT_EQ(h.djid, QString::fromUtf8(c.djid)) << c.tag;
        EXPECT_EQ(h.readOnly, c.readOnly) << c.tag;
    }
}
