// A barcode is encoded again exactly when its content or a symbology setting
// changed; anything else (a repeated content, the module width, the font of
// the readable line, the position) keeps the symbol and only fits the frame.
// Texts are laid out again only for a new content or record. Stepping
// records relies on this: an unchanged component costs no encoding.
#include "engine_fixture.h"

#include "platform/elemiq/component.h"

#include <zint.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace elemiq_test {
namespace {

class EncodeCacheTest : public EngineTest {
protected:
    // A Code 128 barcode of "12345678", encoded once.
    ComponentHandle MakeBarcode() { return MakeBarcodeOf(BARCODE_CODE128, QStringLiteral("12345678")); }

    ComponentHandle MakeBarcodeOf(int symbology, const QString& content)
    {
        const ComponentHandle barcode = Keep(QVZ_AddCodebar(nullptr, 5, 5));
        CodebarAttribBlock record {};
        QVZ_GetCodebarAttrib(barcode, &record);
        record.Zint.symbology = symbology;
        record.Zint.show_hrt = 1;
        record.BarWidth = 0.25f;
        QVZ_SetCodebarAttrib(barcode, record);
        QVZ_SetContent(barcode, content);
        QVZ_Encode(barcode);
        return barcode;
    }

    static CodebarAttribBlock Record(ComponentHandle barcode)
    {
        CodebarAttribBlock record {};
        QVZ_GetCodebarAttrib(barcode, &record);
        return record;
    }

    // Pushes the record with one change, then steps as a record refresh does.
    static void PushChanged(ComponentHandle barcode, const std::function<void(CodebarAttribBlock&)>& change)
    {
        CodebarAttribBlock record = Record(barcode);
        change(record);
        QVZ_SetCodebarAttrib(barcode, record);
        QVZ_SetContent(barcode, *QVZ_GetContent(barcode));
        QVZ_Encode(barcode);
    }
};

TEST_F(EncodeCacheTest, EncodesAgainOnlyForANewContentOrSymbologySetting)
{
    struct Case {
        const char* name;
        std::function<void(ComponentHandle)> step;
        bool encodesAgain;
    };
    const auto push = [](std::function<void(CodebarAttribBlock&)> change) {
        return [change](ComponentHandle barcode) { PushChanged(barcode, change); };
    };
    const Case cases[] = {
        { "same content again",
            [](ComponentHandle b) {
                QVZ_SetContent(b, QStringLiteral("12345678"));
                QVZ_Encode(b);
            },
            false },
        { "encode without a new content", [](ComponentHandle b) { QVZ_Encode(b); }, false },
        { "the same record pushed", push([](CodebarAttribBlock&) {}), false },
        { "new content",
            [](ComponentHandle b) {
                QVZ_SetContent(b, QStringLiteral("12345679"));
                QVZ_Encode(b);
            },
            true },
        { "symbology", push([](CodebarAttribBlock& r) { r.Zint.symbology = BARCODE_QRCODE; }), true },
        { "option 1", push([](CodebarAttribBlock& r) { r.Zint.option_1 = 3; }), true },
        { "option 2", push([](CodebarAttribBlock& r) { r.Zint.option_2 = 1; }), true },
        { "option 3", push([](CodebarAttribBlock& r) { r.Zint.option_3 = 2; }), true },
        { "readable line", push([](CodebarAttribBlock& r) { r.Zint.show_hrt = 0; }), true },
        { "input mode", push([](CodebarAttribBlock& r) { r.Zint.input_mode = UNICODE_MODE; }), true },
        { "symbol height", push([](CodebarAttribBlock& r) { r.Zint.height = 30; }), true },
        { "quiet zone", push([](CodebarAttribBlock& r) { r.Zint.whitespace_width = 4; }), true },
        { "module width", push([](CodebarAttribBlock& r) { r.BarWidth = 0.5f; }), false },
        { "line placement", push([](CodebarAttribBlock& r) { r.Placement = 1; }), false },
        { "position", push([](CodebarAttribBlock& r) { r.Common.Left += 3; }), false },
        { "line font size", [](ComponentHandle b) { QVZ_SetFontSize(b, 14); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentHandle barcode = MakeBarcode();
        const std::uint64_t before = QVZ_GetEncodeCount(barcode);
        ASSERT_EQ(before, 1u);
        c.step(barcode);
        EXPECT_EQ(QVZ_GetEncodeCount(barcode), before + (c.encodesAgain ? 1 : 0));
    }
}

// The engine keeps the symbol it encoded last: a barcode that then asks for
// the same content and settings takes it, one that differs from it in either
// is encoded anew, as a barcode made with those from the start.
TEST_F(EncodeCacheTest, TheLastSymbolIsTakenOnlyForItsContentAndSettings)
{
    struct Case {
        const char* name;
        std::function<void(ComponentHandle)> step; // on a barcode just encoded
        int symbology; // and content it then shows
        QString content;
    };
    const Case cases[] = {
        { "the same content and settings", [](ComponentHandle) {}, BARCODE_CODE128, QStringLiteral("12345678") },
        { "another symbology",
            [](ComponentHandle b) { PushChanged(b, [](CodebarAttribBlock& r) { r.Zint.symbology = BARCODE_QRCODE; }); },
            BARCODE_QRCODE, QStringLiteral("12345678") },
        { "another content",
            [](ComponentHandle b) {
                QVZ_SetContent(b, QStringLiteral("1234567890123"));
                QVZ_Encode(b);
            },
            BARCODE_CODE128, QStringLiteral("1234567890123") },
    };
    const auto frame = [](ComponentHandle barcode) {
        const CommonHead& head = Record(barcode).Common;
        return std::make_pair(head.Width, head.Height);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto unrelated = [this] { MakeBarcodeOf(BARCODE_CODE39, QStringLiteral("UNRELATED")); };
        unrelated();
        const auto madeSo = frame(MakeBarcodeOf(c.symbology, c.content));
        unrelated();
        MakeBarcode(); // the symbol kept
        const ComponentHandle barcode = MakeBarcode();
        c.step(barcode);
        EXPECT_EQ(frame(barcode), madeSo);
    }
}

// A kept symbol still answers for the content and settings it shows.
TEST_F(EncodeCacheTest, KeptSymbolsFollowWhatTheyShow)
{
    const ComponentHandle barcode = MakeBarcode();
    const float narrow = Record(barcode).Common.Width;

    PushChanged(barcode, [](CodebarAttribBlock& r) { r.BarWidth = 0.5f; });
    EXPECT_NEAR(Record(barcode).Common.Width, 2 * narrow, 0.01) << "the frame follows the module width";

    // A frame set by hand follows the symbol again at the next encode.
    QVZ_SetWidth(barcode, 70);
    QVZ_Encode(barcode);
    EXPECT_NEAR(Record(barcode).Common.Width, 2 * narrow, 0.01);

    // A move being shown is given up at an encode, as before.
    const QRectF committed = QVZ_GetCrisisRectMm(barcode);
    QVZ_Moving(barcode, 10, 0);
    ASSERT_NE(QVZ_GetCrisisRectMm(barcode), committed);
    QVZ_Encode(barcode);
    EXPECT_EQ(QVZ_GetCrisisRectMm(barcode), committed);

    // A refused content keeps its reason while it stays; a good one clears it.
    PushChanged(barcode, [](CodebarAttribBlock& r) { r.Zint.symbology = BARCODE_EANX; });
    QVZ_SetContent(barcode, QStringLiteral("not digits"));
    QVZ_Encode(barcode);
    const QString refused = QVZ_GetEncodeError(barcode);
    EXPECT_FALSE(refused.isEmpty());
    QVZ_Encode(barcode);
    EXPECT_EQ(QVZ_GetEncodeError(barcode), refused);
    QVZ_SetContent(barcode, QStringLiteral("590123412345"));
    QVZ_Encode(barcode);
    EXPECT_TRUE(QVZ_GetEncodeError(barcode).isEmpty());

    // Back to an earlier content: encoded from that content, not kept.
    QVZ_SetContent(barcode, QStringLiteral("not digits"));
    QVZ_Encode(barcode);
    EXPECT_EQ(QVZ_GetEncodeError(barcode), refused);
}

TEST_F(EncodeCacheTest, TextsFollowTheirContent)
{
    const ComponentHandle text = Keep(QVZ_AddText(nullptr, 5, 5));
    const auto width = [text] {
        TextAttribBlock record {};
        QVZ_GetTextAttrib(text, &record);
        return record.Common.Width;
    };
    QVZ_SetContent(text, QStringLiteral("W"));
    QVZ_Encode(text);
    const float one = width();
    QVZ_SetContent(text, QStringLiteral("WWWW"));
    QVZ_Encode(text);
    EXPECT_GT(width(), 3 * one);
    QVZ_SetContent(text, QStringLiteral("W"));
    QVZ_Encode(text);
    EXPECT_FLOAT_EQ(width(), one);

    // A pushed record with a larger font lays the same content out again.
    TextAttribBlock record {};
    QVZ_GetTextAttrib(text, &record);
    record.FontSize *= 2;
    record.LogFont.lfHeight *= 2;
    QVZ_SetTextAttrib(text, record);
    QVZ_SetContent(text, QStringLiteral("W"));
    QVZ_Encode(text);
    EXPECT_NEAR(width(), 2 * one, 0.01);
}

// A text made with its content, and one whose layout is taken again after
// changes of font and content, hold what a text made empty and then given
// the content holds: the same record bytes, content and frame.
TEST_F(EncodeCacheTest, TextsMadeWithTheirContentOrLaidOutAgainMatchOnesMadeEmpty)
{
    const auto record = [](ComponentHandle text) {
        TextAttribBlock r {};
        QVZ_GetTextAttrib(text, &r);
        return r;
    };
    const auto expectSame = [&](ComponentHandle made, ComponentHandle expected, const QString& what) {
        const TextAttribBlock a = record(made);
        const TextAttribBlock b = record(expected);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what.toStdString();
        EXPECT_EQ(QVZ_GetContent(made), QVZ_GetContent(expected)) << what.toStdString();
        EXPECT_EQ(QVZ_GetDrawExtent(made, kScale, kScale).pixels, QVZ_GetDrawExtent(expected, kScale, kScale).pixels)
            << what.toStdString();
    };
    const QString contents[] = { QString(), QStringLiteral(""), QStringLiteral("Text"), QStringLiteral("A\nBCD\r\n"),
        QString(3000, QChar(u'W')) };
    for (const QString& content : contents) {
        const ComponentHandle empty = Keep(QVZ_AddText(nullptr, 3, 4));
        QVZ_SetContent(empty, content);
        const ComponentHandle made = Keep(QVZ_AddTextWithContent(nullptr, 3, 4, content));
        expectSame(made, empty, content.left(10));
        EXPECT_EQ(QVZ_GetContent(made)->isNull(), QVZ_GetContent(empty)->isNull());
    }

    // Font and content changed and changed back.
    const ComponentHandle text = Keep(QVZ_AddTextWithContent(nullptr, 3, 4, QStringLiteral("Wide")));
    TextAttribBlock bold = record(text);
    bold.LogFont.lfWeight = 700;
    QVZ_SetTextAttrib(text, bold);
    const ComponentHandle boldFresh = Keep(QVZ_AddText(nullptr, 3, 4));
    QVZ_SetTextAttrib(boldFresh, bold);
    QVZ_SetContent(boldFresh, QStringLiteral("Wide"));
    expectSame(text, boldFresh, QStringLiteral("bold"));

    QVZ_SetContent(text, QStringLiteral("i"));
    TextAttribBlock plain = record(text);
    plain.LogFont.lfWeight = 400;
    QVZ_SetTextAttrib(text, plain);
    QVZ_SetContent(text, QStringLiteral("Wide"));
    const ComponentHandle plainFresh = Keep(QVZ_AddTextWithContent(nullptr, 3, 4, QStringLiteral("Wide")));
    QVZ_SetTextAttrib(plainFresh, record(text));
    expectSame(text, plainFresh, QStringLiteral("plain again"));
    EXPECT_GT(record(boldFresh).Common.Width, record(plainFresh).Common.Width); // laid out in its own font
}

// What a component keeps of its record to tell a settled layout answers
// "unchanged" only for the same kind with every byte the same, the last
// byte of the record included.
TEST(RecordBytesTest, TellsTheKeptRecordFromAnyOther)
{
    TextAttribBlock text {};
    text.FontSize = 12;
    TextAttribBlock lastByteChanged = text;
    reinterpret_cast<unsigned char*>(&lastByteChanged)[sizeof lastByteChanged - 1] ^= 1;
    TextAttribBlock fontChanged = text;
    fontChanged.FontSize = 13;

    struct Case {
        const char* name;
        std::optional<AttribRecord> kept;
        AttribRecord asked;
        bool same;
    };
    const Case cases[] = {
        { "nothing kept", std::nullopt, text, false },
        { "the same text", text, text, true },
        { "a field changed", text, fontChanged, false },
        { "the last byte changed", text, lastByteChanged, false },
        // A box and an ellipse take as many bytes, all zero here.
        { "another kind of as many bytes", BoxAttribBlock {}, EllipseAttribBlock {}, false },
        { "the same box", BoxAttribBlock {}, BoxAttribBlock {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBytes bytes;
        if (c.kept)
            bytes.Keep(*c.kept);
        EXPECT_EQ(bytes.Same(c.asked), c.same);
        const RecordBytes copy = bytes;
        EXPECT_EQ(copy.Same(c.asked), c.same) << "a copied component answers as its original";
    }
}

} // namespace
} // namespace elemiq_test
