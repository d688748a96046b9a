// Stepping a label's records: every barcode whose content moved on is
// encoded once, one whose content stayed is not encoded at all, and contents
// that take their value from another component follow it.
#include "tests/model/model_test_support.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;
using namespace model_test;

// Owns the one label of a test and fills it with named barcodes that are linked and evaluated
// before the test begins to count.
class RecordStepTest : public LabelFixture {
protected:
    void TearDown() override
    {
        // The label goes first because the base class compares component counts; members are
        // destroyed only after TearDown, when its barcodes would already have been counted as left
        // over.
        label_.reset();
        LabelFixture::TearDown();
    }

    CComponentManager* Barcode(const QString& name, DataSourceList sources)
    {
        CComponentManager* m = label_->AddBarcode(0, 0);
        m->SetName(name);
        SetSources(m, std::move(sources));
        // Linking needs the sources in place, and the evaluation after it needs the links.
        label_->LinkObjectSources(m);
        label_->UpdateContent(m);
        return m;
    }

    std::unique_ptr<CLabelModel> label_ = std::make_unique<CLabelModel>();
};

TEST_F(RecordStepTest, OnlyChangedContentsAreEncoded)
{
    CComponentManager* fixed = Barcode(QStringLiteral("Fixed"), { ScreenSource(QStringLiteral("LOT-7")) });
    CComponentManager* every = Barcode(QStringLiteral("Every"), { SerialSource(QStringLiteral("100"), 1) });
    CComponentManager* second = Barcode(QStringLiteral("Second"), { SerialSource(QStringLiteral("500"), 2) });
    // Every is created before this one, so its name can already be found when the object source is
    // linked.
    CComponentManager* linked = Barcode(QStringLiteral("Linked"), { ObjectSource(QStringLiteral("Every")) });
    const auto encodes = [](CComponentManager* m) { return QVZ_GetEncodeCount(m->Component()); };
    // Taken after set-up, these counts leave out any encoding done while the barcodes were made.
    const std::uint64_t fixedBefore = encodes(fixed);
    const std::uint64_t everyBefore = encodes(every);
    const std::uint64_t secondBefore = encodes(second);
    const std::uint64_t linkedBefore = encodes(linked);

    QStringList everyContents;
    QStringList secondContents;
    QStringList linkedContents;
    for (int record = 0; record < 4; ++record) {
        // The step comes before the refresh, so the first content read from Every is 101, not its
        // starting 100.
        label_->AdvanceRecords();
        label_->RefreshContents();
        everyContents << Content(every);
        secondContents << Content(second);
        linkedContents << Content(linked);
    }
    EXPECT_EQ(everyContents, QStringList({ "101", "102", "103", "104" }));
    // This serial moves on at every second step: 500 stays after the first, 501 holds for the
    // second and third, 502 comes with the fourth.
    EXPECT_EQ(secondContents, QStringList({ "500", "501", "501", "502" }));
    EXPECT_EQ(linkedContents, everyContents);
    EXPECT_EQ(Content(fixed), QStringLiteral("LOT-7"));

    EXPECT_EQ(encodes(fixed), fixedBefore);
    EXPECT_EQ(encodes(every), everyBefore + 4);
    // Four steps bring two changes, 500 to 501 and 501 to 502, so two encodes; encoding at each
    // refresh would give four.
    EXPECT_EQ(encodes(second), secondBefore + 2);
    EXPECT_EQ(encodes(linked), linkedBefore + 4);
    EXPECT_TRUE(QVZ_GetEncodeError(every->Component()).isEmpty());
}

} // namespace
