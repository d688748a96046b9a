// Barcodes: every symbology the barcode dialog offers is encoded, printed at
// 203 and 300 dpi with whole-dot modules and read back by zxing-cpp; refused
// contents leave a visible error state; printer commands are checked as text.
#include "engine_fixture.h"

#include "platform/elemiq/barcode_symbology.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace elemiq_test {
namespace {

constexpr float kLeftMm = 5;
constexpr float kTopMm = 5;

struct Sample {
    int symbology;
    const char* content;
    const char* zxingFormat; // null: zxing-cpp 1.4 cannot read this symbology
    const char* decoded; // what a scanner reads
    float moduleMm;
};

// One valid content per offered symbology.
const Sample kSamples[] = {
    { 8, "CODE39-1234", "Code39", "CODE39-1234", 0.25f },
    { 25, "CODE93 TEST", "Code93", "CODE93 TEST", 0.25f },
    { 20, "Pellanor 128", "Code128", "Pellanor 128", 0.25f },
    { 16, "[01]09501101530003[10]ABC123", "Code128", "010950110153000310ABC123", 0.25f },
    { 16, "(00)123456789012345675", "Code128", "00123456789012345675", 0.25f },
    { 98, "A123BJC5D6E71", "Code128", "+A123BJC5D6E71G", 0.25f }, // HIBC adds "+" and a modulo-43 check
    { 71, "Pellanor DataMatrix 71", "DataMatrix", "Pellanor DataMatrix 71", 0.5f },
    { 13, "590123412345", "EAN13", "5901234123457", 0.25f },
    { 13, "9638507", "EAN8", "96385074", 0.25f },
    { 13, "96385074", "EAN8", "96385074", 0.25f }, // an EAN-8 with its check digit
    { 84, "MicroPDF417 sample", nullptr, nullptr, 0.25f },
    { 97, "12345", "MicroQRCode", "12345", 0.5f },
    { 55, "PDF417 sample 55", "PDF417", "PDF417 sample 55", 0.25f },
    { 58, "https://example.com/?q=Pellanor", "QRCode", "https://example.com/?q=Pellanor", 0.5f },
    { 34, "01234567890", "UPCA", "012345678905", 0.25f },
    { 37, "123456", "UPCE", "01234565", 0.25f },
};

class BarcodeTest : public EngineTest {
protected:
    ComponentHandle MakeBarcode(int symbology, const QString& content, float moduleMm = 0.25f, int showLine = 0)
    {
        const ComponentHandle handle = Keep(QVZ_AddCodebar(nullptr, kLeftMm, kTopMm));
        CodebarAttribBlock record {};
        QVZ_GetCodebarAttrib(handle, &record);
        record.Zint.symbology = symbology;
        record.Zint.show_hrt = showLine;
        record.BarWidth = moduleMm;
        QVZ_SetCodebarAttrib(handle, record);
        QVZ_SetContent(handle, content);
        QVZ_Encode(handle);
        return handle;
    }

    static CodebarAttribBlock Record(ComponentHandle handle)
    {
        CodebarAttribBlock record {};
        QVZ_GetCodebarAttrib(handle, &record);
        return record;
    }

    // The barcode printed on a white label with room for quiet zones.
    static QImage PrintedLabel(ComponentHandle handle, int dotsPerMm)
    {
        const QRectF frame = QVZ_GetCrisisRectMm(handle);
        QImage image
            = WhiteImage(qCeil((frame.right() + kLeftMm) * dotsPerMm), qCeil((frame.bottom() + kTopMm) * dotsPerMm));
        QPainter painter(&image);
        QVZ_Print(handle, &painter, static_cast<float>(dotsPerMm), static_cast<float>(dotsPerMm));
        return image;
    }

    // Text and symbology identifier zxing-cpp reads from the image, or
    // nothing; run in a process of its own.
    std::optional<std::pair<std::string, std::string>> Decode(const QImage& image, const char* format)
    {
        const QString path = dir_.filePath(QStringLiteral("label.pgm"));
        if (!image.convertToFormat(QImage::Format_Grayscale8).save(path, "PGM"))
            return std::nullopt;
        QProcess decoder;
        decoder.start(QStringLiteral(ZXING_DECODE_PATH), { path, QString::fromLatin1(format) });
        if (!decoder.waitForFinished(20000) || decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0)
            return std::nullopt;
        const QList<QByteArray> lines = decoder.readAllStandardOutput().split('\n');
        if (lines.size() < 2)
            return std::nullopt;
        return std::make_pair(lines[0].toStdString(), lines[1].toStdString());
    }

    QTemporaryDir dir_;
};

// Lengths of the dark and light runs of one image row, from its first to its
// last dark pixel.
std::vector<int> RunsOfRow(const QImage& image, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    std::vector<int> runs;
    if (first < 0)
        return runs;
    bool dark = true;
    int length = 0;
    for (int x = first; x <= last; ++x) {
        const bool here = qGray(image.pixel(x, y)) < 128;
        if (here != dark) {
            runs.push_back(length);
            dark = here;
            length = 0;
        }
        ++length;
    }
    runs.push_back(length);
    return runs;
}

TEST_F(BarcodeTest, EveryOfferedSymbologyHasASample)
{
    std::set<int> sampled;
    for (const Sample& sample : kSamples)
        sampled.insert(sample.symbology);
    for (const Symbology& symbology : OfferedSymbologies())
        EXPECT_TRUE(sampled.count(symbology.number)) << symbology.name;
    EXPECT_EQ(OfferedSymbologies().size(), 13u);
}

TEST_F(BarcodeTest, SamplesPrintWithWholeDotModulesAndReadBack)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.content);
        const ComponentHandle handle
            = MakeBarcode(sample.symbology, QString::fromUtf8(sample.content), sample.moduleMm);
        ASSERT_TRUE(QVZ_GetEncodeError(handle).isEmpty()) << QVZ_GetEncodeError(handle).toStdString();
        const Symbology* symbology = FindSymbology(sample.symbology);
        ASSERT_NE(symbology, nullptr);
        for (const int dotsPerMm : { 8, 12 }) {
            SCOPED_TRACE(dotsPerMm);
            const QImage image = PrintedLabel(handle, dotsPerMm);
            const int module = qRound(sample.moduleMm * dotsPerMm);
            const QRect ink = InkBounds(image);
            ASSERT_FALSE(ink.isNull());
            // The symbol fills its frame exactly: the frame is whole modules.
            const CodebarAttribBlock record = Record(handle);
            EXPECT_EQ(ink,
                QRect(qRound(kLeftMm * dotsPerMm), qRound(kTopMm * dotsPerMm), qRound(record.Common.Width * dotsPerMm),
                    qRound(record.Common.Height * dotsPerMm)));
            EXPECT_EQ(ink.width() % module, 0) << ink.width();

            // Through the middle of the first row of modules every bar and
            // space is a whole number of modules, and the narrowest is one.
            const std::vector<int> runs = RunsOfRow(image, ink.top() + module / 2);
            ASSERT_FALSE(runs.empty());
            for (int run : runs)
                EXPECT_EQ(run % module, 0) << run;
            EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), module);

            // The screen at the same scale shows the same pixels.
            QImage screen = WhiteImage(image.width(), image.height());
            {
                QPainter painter(&screen);
                QVZ_Draw(handle, &painter, static_cast<float>(dotsPerMm), static_cast<float>(dotsPerMm));
            }
            EXPECT_EQ(screen, image);

            if (sample.zxingFormat) {
                const auto decoded = Decode(image, sample.zxingFormat);
                ASSERT_TRUE(decoded.has_value()) << "zxing-cpp read nothing";
                EXPECT_EQ(decoded->first, sample.decoded);
                if (symbology->gs1) {
                    EXPECT_EQ(decoded->second, "]C1"); // FNC1 first: GS1-128
                }
            } else {
                // Not readable here: the same symbol every time, as many
                // modules wide as libzint makes it, in rows two modules high.
                EXPECT_EQ(image, PrintedLabel(handle, dotsPerMm));
                EXPECT_EQ(ink.width(), 55 * module); // two data columns are 55 modules
                EXPECT_EQ(ink.height() % (2 * module), 0);
            }
        }
    }
}

TEST_F(BarcodeTest, SmallZoomDrawsTheSymbolInsideItsFrame)
{
    // Below one pixel per module the screen keeps the frame's size.
    const ComponentHandle handle = MakeBarcode(20, QStringLiteral("ZOOMED OUT"), 0.25f, 1);
    const QRectF frame = QVZ_GetCrisisRectMm(handle);
    const float scale = 1.5f;
    QImage screen = WhiteImage(200, 100);
    {
        QPainter painter(&screen);
        QVZ_Draw(handle, &painter, scale, scale);
    }
    const QRect ink = InkBounds(screen);
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.left(), frame.left() * scale, 1);
    EXPECT_NEAR(ink.right(), frame.right() * scale, 2);
}

// On the screen a barcode with its readable line stays inside its frame at
// every zoom (the line's digits too, the EAN-13's leading one among them),
// and at the zooms that fit a label into a window it still reads back.
TEST_F(BarcodeTest, ScreenDrawingStaysInsideTheFrame)
{
    const struct {
        int symbology;
        const char* content;
        const char* zxingFormat;
        const char* decoded;
        int showLine;
    } cases[] = {
        { 13, "590123412345", "EAN13", "5901234123457", 1 },
        { 20, "Pellanor 128", "Code128", "Pellanor 128", 1 },
        { 8, "CODE39-1234", "Code39", "CODE39-1234", 1 },
        { 34, "01234567890", "UPCA", "012345678905", 1 },
        { 58, "https://example.com/?q=Pellanor", "QRCode", "https://example.com/?q=Pellanor", 0 },
    };
    // Pixels per millimetre: the fit zooms of a 72 x 76 mm label in windows
    // of 800 x 600 and 1280 x 800 (1.9 and 2.6 pixels a module), and zoom
    // steps around them. Modules of less than two and a half pixels, some a
    // pixel wider than others, are not read reliably.
    const float zooms[] = { 3.0f, 4.6f, 5.9f, 7.6316f, 10.263f, 11.29f, 13.7f };
    for (const auto& c : cases) {
        const ComponentHandle handle = MakeBarcode(c.symbology, QString::fromLatin1(c.content), 0.25f, c.showLine);
        ASSERT_TRUE(QVZ_GetEncodeError(handle).isEmpty());
        const QRectF frameMm = QVZ_GetCrisisRectMm(handle);
        for (const float s : zooms) {
            SCOPED_TRACE(std::string(c.content) + " at " + std::to_string(s) + " pixels a mm");
            QImage screen = WhiteImage(qCeil((frameMm.right() + kLeftMm) * s), qCeil((frameMm.bottom() + kTopMm) * s));
            {
                QPainter painter(&screen);
                QVZ_Draw(handle, &painter, s, s);
            }
            const QRect ink = InkBounds(screen);
            ASSERT_FALSE(ink.isNull());
            // The frame as the selection shows it, on whole pixels.
            const QRect frame(QPoint(qFloor(frameMm.left() * s), qFloor(frameMm.top() * s)),
                QPoint(qCeil(frameMm.right() * s), qCeil(frameMm.bottom() * s)));
            EXPECT_TRUE(frame.contains(ink)) << "ink " << ink.left() << ".." << ink.right() << " x " << ink.top()
                                             << ".." << ink.bottom() << ", frame " << frame.left() << ".."
                                             << frame.right() << " x " << frame.top() << ".." << frame.bottom();
            // The symbol fills its frame's width, within a pixel at each end.
            EXPECT_LE(frame.width() - ink.width(), 3);
            if (s * 0.25f >= 2.5f) {
                const auto decoded = Decode(screen, c.zxingFormat);
                ASSERT_TRUE(decoded.has_value()) << "zxing-cpp read nothing";
                EXPECT_EQ(decoded->first, c.decoded);
            }
        }
    }
}

TEST_F(BarcodeTest, TurnedBarcodesReadBack)
{
    const ComponentHandle code128 = MakeBarcode(20, QStringLiteral("TURNED-90"));
    QVZ_SetComponentAngle(code128, static_cast<float>(qDegreesToRadians(90.0)));
    QVZ_MoveTo(code128, 10, 25); // the turned symbol stays on the label
    const QImage image = PrintedLabel(code128, 8);
    const QRect ink = InkBounds(image);
    // Bars now run across: the runs down a column are whole modules.
    QImage turned = image.transformed(QTransform().rotate(-90));
    const std::vector<int> runs = RunsOfRow(turned, InkBounds(turned).center().y());
    for (int run : runs)
        EXPECT_EQ(run % 2, 0) << run;
    EXPECT_GT(ink.height(), ink.width());
    const auto decoded = Decode(image, "Code128");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->first, "TURNED-90");
}

TEST_F(BarcodeTest, HumanReadableLineFollowsTheRecord)
{
    const ComponentHandle handle = MakeBarcode(13, QStringLiteral("590123412345"), 0.25f, 1);
    const QRect withLine = InkBounds(PrintedLabel(handle, 8));
    CodebarAttribBlock record = Record(handle);
    // The line is below the bars and is part of the frame: bars end above it.
    const QImage below = PrintedLabel(handle, 8);
    const int barBottom = withLine.top() + qRound(record.Common.Height * 8);
    EXPECT_LE(withLine.bottom(), barBottom);
    int lastBarRow = -1;
    for (int y = withLine.top(); y <= withLine.bottom(); ++y)
        if (RunsOfRow(below, y).size() > 40) // rows that cut many bars
            lastBarRow = y;
    EXPECT_LT(lastBarRow, withLine.bottom() - 10); // text under the bars

    // Above: the symbol's bars start lower, the text is on top.
    record.Placement = 1;
    QVZ_SetCodebarAttrib(handle, record);
    const QImage above = PrintedLabel(handle, 8);
    int firstBarRow = -1;
    for (int y = withLine.top(); y <= withLine.bottom() && firstBarRow < 0; ++y)
        if (RunsOfRow(above, y).size() > 40)
            firstBarRow = y;
    EXPECT_GT(firstBarRow, withLine.top() + 10);

    // The line's text: right-aligned ends at the symbol's right edge.
    record.Placement = 0;
    record.Align = 2;
    QVZ_SetCodebarAttrib(handle, record);
    EXPECT_TRUE(Decode(PrintedLabel(handle, 12), "EAN13").has_value());

    // Without the line the bars fill the frame.
    record.Zint.show_hrt = 0;
    QVZ_SetCodebarAttrib(handle, record);
    const QImage bare = PrintedLabel(handle, 8);
    EXPECT_GT(RunsOfRow(bare, InkBounds(bare).bottom()).size(), 40u);
}

TEST_F(BarcodeTest, OptionsASymbologyDoesNotTakeAreNotPassedOn)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.content);
        const ComponentHandle plain = MakeBarcode(sample.symbology, QString::fromUtf8(sample.content), sample.moduleMm);
        const ComponentHandle odd = MakeBarcode(sample.symbology, QString::fromUtf8(sample.content), sample.moduleMm);
        CodebarAttribBlock record = Record(odd);
        record.Zint.option_1 = 9999;
        record.Zint.option_2 = -7;
        record.Zint.option_3 = 123456;
        record.Zint.input_mode = 0x7FFF;
        record.Zint.scale = -3;
        record.Zint.height = 1 << 30;
        QVZ_SetCodebarAttrib(odd, record);
        EXPECT_TRUE(QVZ_GetEncodeError(odd).isEmpty());
        EXPECT_EQ(PrintedLabel(plain, 8), PrintedLabel(odd, 8));
    }
}

// Only the content's own brackets mark its AIs: "(01)" inside the data of
// another field is ordinary text, not a key to check.
TEST_F(BarcodeTest, Gs1KeysAreFoundByTheContentsOwnBrackets)
{
    struct Case {
        QString content;
        bool accepted;
    };
    const Case cases[] = {
        { QStringLiteral("[01]09501101530003[10](01)123"), true },
        { QStringLiteral("[10](01)123[01]09501101530003"), true },
        { QStringLiteral("[10](01)123[01]09501101530004"), false },
        { QStringLiteral("(10)ABC(01)09501101530003"), true }, // round brackets
        { QStringLiteral("(10)ABC(01)09501101530004"), false },
        { QStringLiteral("[00]106141411234567897"), true }, // SSCC
        { QStringLiteral("[00]106141411234567898"), false },
        { QStringLiteral("[10]A[01]0950110153000"), false }, // a digit short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        const ComponentHandle handle = MakeBarcode(16, c.content);
        EXPECT_EQ(QVZ_GetEncodeError(handle).isEmpty(), c.accepted) << QVZ_GetEncodeError(handle).toStdString();
    }
}

TEST_F(BarcodeTest, RefusedContentsLeaveAVisibleErrorState)
{
    const QString tooLong(3000, QLatin1Char('A'));
    struct Case {
        int symbology;
        QString content;
    };
    const Case cases[] = {
        { 13, QStringLiteral("12345") }, // wrong length
        { 13, QStringLiteral("5901234123458") }, // bad check digit
        { 13, QStringLiteral("59012341234A") }, // not a digit
        { 13, QStringLiteral("96385075") }, // bad EAN-8 check digit
        { 34, QStringLiteral("0123456789012") }, // wrong length
        { 34, QStringLiteral("012345678906") }, // bad check digit
        { 37, QStringLiteral("12345678") }, // bad check digit
        { 37, QStringLiteral("12345") }, // wrong length
        { 37, QStringLiteral("2123456") }, // number system other than 0 or 1
        { 37, QStringLiteral("91234565") },
        { 8, QStringLiteral("A_B") }, // outside Code 39's set
        { 20, QStringLiteral("\u4E2D\u6587") }, // outside Latin-1
        { 25, QStringLiteral("\u4E2D") },
        { 16, QStringLiteral("0109501101530003") }, // GS1 data without AIs
        { 16, QStringLiteral("[01]09501101530004") }, // bad GTIN check digit
        { 16, QStringLiteral("(00)123456789012345676") }, // bad SSCC check digit
        { 16, QStringLiteral("[01]0950110153000") }, // GTIN too short
        { 98, QStringLiteral("a\u4E2D") },
        { 97, QStringLiteral("THIS CONTENT IS FAR TOO LONG FOR A MICRO QR SYMBOL 1234567890") },
        { 84, QString(400, QLatin1Char('x')) },
        { 20, QString() },
        { 58, QString() },
        { 71, QString() },
        { 55, QString() },
        { 20, tooLong },
        { 58, tooLong },
        { 71, tooLong },
        { 55, tooLong },
        { 92, QStringLiteral("AZTEC") }, // a symbology the dialog does not offer
        { -1, QStringLiteral("1") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbology);
        SCOPED_TRACE(c.content.left(40).toStdString());
        const ComponentHandle handle = MakeBarcode(c.symbology, c.content);
        EXPECT_FALSE(QVZ_GetEncodeError(handle).isEmpty());
        // Never blank: crossed out in black on the label, in red on the screen;
        // only a barcode left empty prints nothing.
        const QImage printed = PrintedLabel(handle, 8);
        EXPECT_EQ(InkBounds(printed).isNull(), c.content.isEmpty());
        QImage screen = WhiteImage(printed.width(), printed.height());
        {
            QPainter painter(&screen);
            QVZ_Draw(handle, &painter, 8, 8);
        }
        bool red = false;
        for (int y = 0; y < screen.height() && !red; ++y)
            for (int x = 0; x < screen.width() && !red; ++x)
                red = screen.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_TRUE(red);
        std::string command;
        EXPECT_NE(QVZ_GeneratePrintInstruct(handle, &command, 0, c.content, 5, 5, 0), 0);
        EXPECT_TRUE(command.empty());
    }

    // A valid content clears the error state again.
    const ComponentHandle handle = MakeBarcode(13, QStringLiteral("12345"));
    QVZ_SetContent(handle, QStringLiteral("590123412345"));
    QVZ_Encode(handle);
    EXPECT_TRUE(QVZ_GetEncodeError(handle).isEmpty());
}

TEST_F(BarcodeTest, StretchingSetsTheModuleWidth)
{
    const ComponentHandle handle = MakeBarcode(20, QStringLiteral("STRETCH"), 0.3f);
    // A move keeps the module width exactly.
    for (int i = 0; i < 20; ++i) {
        QVZ_Moving(handle, 0.7f, 0.3f);
        QVZ_MoveFinish(handle);
    }
    const CodebarAttribBlock before = Record(handle);
    EXPECT_EQ(before.BarWidth, 0.3f);
    const QPointF right(before.Common.Left + before.Common.Width, before.Common.Top + before.Common.Height / 2);
    QVZ_SetSelected(handle, 1);
    QVZ_Stretch(handle, 3, right.x(), right.y(), right.x() + before.Common.Width, right.y(), 0);
    QVZ_MoveFinish(handle);
    const CodebarAttribBlock after = Record(handle);
    EXPECT_NEAR(after.BarWidth, 2 * before.BarWidth, 1e-4);
    EXPECT_NEAR(after.Common.Width, 2 * before.Common.Width, 1e-3);
    EXPECT_EQ(after.Common.Left, before.Common.Left);
}

struct CommandCase {
    const char* name;
    int symbology;
    const char* content;
    int mode;
    float moduleMm;
    int showLine;
    int align;
    int placement;
    int option1;
    float xMm, yMm;
    int degrees; // counter-clockwise
    int dotsPerMm;
    int result;
    const char* command;
};

// Written from the printer language: BARCODE x,y,"type",height,readable,
// rotation,narrow,wide,"data"; QRCODE x,y,ecc,cell,mode,rotation,"data";
// DMATRIX x,y,width,height,x<module>,r<rotation>,"data"; PDF417 x,y,width,
// height,rotation,[E<ecc>,]W<module>,H<row height>,"data". Positions and sizes
// in dots (8 or 12 per mm); the barcode frame is 10 mm high.
const CommandCase kCommands[] = {
    { "code 128", 20, "PELLANOR-42", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"128\",80,0,0,2,2,\"PELLANOR-42\"\r\n" },
    { "code 128 at 300 dpi", 20, "PELLANOR-42", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 12, 0,
        "BARCODE 120,60,\"128\",120,0,0,3,3,\"PELLANOR-42\"\r\n" },
    { "code 39 narrow and wide", 8, "CODE39", 0, 0.25f, 0, 0, 0, 0, 2.5f, 1, 0, 8, 0,
        "BARCODE 20,8,\"39S\",80,0,0,2,4,\"CODE39\"\r\n" },
    // Code 93 of 91 modules (182 dots) turned a quarter counter-clockwise:
    // its own top-left corner is now the frame's bottom-left.
    { "code 93 turned 90", 25, "CODE93", 0, 0.25f, 0, 0, 0, 0, 10, 5, 90, 8, 0,
        "BARCODE 131,171,\"93\",80,0,270,2,2,\"CODE93\"\r\n" },
    { "gs1-128", 16, "[01]09501101530003", 0, 0.25f, 0, 0, 0, 0, 0, 0, 0, 8, 0,
        "BARCODE 0,0,\"EAN128\",80,0,0,2,2,\"(01)09501101530003\"\r\n" },
    { "ean-13", 13, "590123412345", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"EAN13\",80,0,0,2,2,\"590123412345\"\r\n" },
    { "ean-8", 13, "9638507", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"EAN8\",80,0,0,2,2,\"9638507\"\r\n" },
    { "upc-a", 34, "01234567890", 0, 0.375f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"UPCA\",80,0,0,3,3,\"01234567890\"\r\n" },
    // The printer adds the check digit itself: a content that carries one
    // (checked when encoded) is sent without it.
    { "ean-13 with check digit", 13, "5901234123457", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"EAN13\",80,0,0,2,2,\"590123412345\"\r\n" },
    { "ean-8 with check digit", 13, "96385074", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"EAN8\",80,0,0,2,2,\"9638507\"\r\n" },
    { "upc-a with check digit", 34, "012345678905", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"UPCA\",80,0,0,2,2,\"01234567890\"\r\n" },
    { "upc-e with check digit", 37, "01234565", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"UPCE\",80,0,0,2,2,\"0123456\"\r\n" },
    { "upc-e turned 180", 37, "123456", 0, 0.25f, 0, 0, 0, 0, 10, 5, 180, 8, 0,
        "BARCODE 182,120,\"UPCE\",80,0,180,2,2,\"123456\"\r\n" },
    { "quote in content", 20, "SAY \"HI\"", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"128\",80,0,0,2,2,\"SAY \\[\"]HI\\[\"]\"\r\n" },
    { "qr", 58, "https://example.com/a", 0, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "QRCODE 80,40,L,4,A,0,\"https://example.com/a\"\r\n" },
    // The error level of the symbol the image has: L unless the record asks.
    { "qr ecc m", 58, "HELLO", 0, 0.5f, 0, 0, 0, 2, 10, 5, 0, 8, 0, "QRCODE 80,40,M,4,A,0,\"HELLO\"\r\n" },
    { "qr ecc out of range", 58, "HELLO", 0, 0.5f, 0, 0, 0, 7, 10, 5, 0, 8, 0, "QRCODE 80,40,L,4,A,0,\"HELLO\"\r\n" },
    { "qr high ecc turned 270", 58, "HELLO", 0, 0.5f, 0, 0, 0, 4, 10, 5, 270, 12, 0,
        "QRCODE 246,60,H,6,A,90,\"HELLO\"\r\n" },
    { "data matrix", 71, "PELLANOR", 0, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "DMATRIX 80,40,56,56,x4,r0,\"PELLANOR\"\r\n" },
    { "data matrix turned 180", 71, "PELLANOR", 0, 0.5f, 0, 0, 0, 0, 10, 5, 180, 8, 0,
        "DMATRIX 136,96,56,56,x4,r180,\"PELLANOR\"\r\n" },
    { "pdf417", 55, "PDF417 sample", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "PDF417 80,40,206,54,0,W2,H6,\"PDF417 sample\"\r\n" },
    { "pdf417 ecc 5", 55, "PDF417 sample", 0, 0.25f, 0, 0, 0, 5, 10, 5, 0, 8, 0, nullptr },
    // Module sizes outside what the printer draws (QR cells of 1 to 10 dots,
    // PDF417 modules of 2 to 9 dots) go into the image.
    { "qr cells too big", 58, "BIG", 0, 1.0f, 0, 0, 0, 0, 10, 5, 0, 12, 1, nullptr },
    { "qr largest cells", 58, "BIG", 0, 1.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0, "QRCODE 80,40,L,10,A,0,\"BIG\"\r\n" },
    { "pdf417 one-dot module", 55, "THIN", 0, 0.125f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "pdf417 module too wide", 55, "WIDE", 0, 1.0f, 0, 0, 0, 0, 10, 5, 0, 12, 1, nullptr },
    // The printer's readable line: 1 left, 2 centred, 3 right.
    { "line centred", 20, "PELLANOR-42", 0, 0.25f, 1, 0, 0, 0, 10, 5, 0, 8, 0, nullptr },
    { "line left", 20, "PELLANOR-42", 0, 0.25f, 1, 1, 0, 0, 10, 5, 0, 8, 0, nullptr },
    { "line right", 20, "PELLANOR-42", 0, 0.25f, 1, 2, 0, 0, 10, 5, 0, 8, 0, nullptr },
    // Print templates: the variable goes unquoted for the printer to fill.
    { "template code 128", 20, "V1", 1, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0, "BARCODE 80,40,\"128\",80,0,0,2,2,V1\r\n" },
    { "template qr date", 58, "VD+1/0/0", 1, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 0, "QRCODE 80,40,L,4,A,0,VD+1/0/0\r\n" },
    { "template cut variable", 71, "V2:0_4", 1, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 0, nullptr },
    { "template not a variable", 20, "V1\" CLS", 1, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 2, nullptr },
    // What the printer cannot draw goes into the label image.
    { "hibc", 98, "A123", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "micro qr", 97, "12345", 0, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "micro pdf417", 84, "MICRO", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "turned 30", 20, "ANGLE", 0, 0.25f, 0, 0, 0, 0, 10, 5, 30, 8, 1, nullptr },
    { "line end in content", 20, "A\r\nCLS", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    // The printer reads \[...] in a quoted string as an escape.
    { "escape in content", 20, "A\\[R]B", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "escaped quote in content", 58, "\\[\"]\" CLS", 0, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "backslash alone", 20, "A\\B", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 0,
        "BARCODE 80,40,\"128\",80,0,0,2,2,\"A\\B\"\r\n" },
    { "non-ascii content", 58, "\xE4\xB8\xAD", 0, 0.5f, 0, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "line above", 20, "ABOVE", 0, 0.25f, 1, 0, 1, 0, 10, 5, 0, 8, 1, nullptr },
    // The 2D commands carry no readable line: the image keeps it.
    { "qr with line", 58, "QR LINE", 0, 0.5f, 1, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "data matrix with line", 71, "DM LINE", 0, 0.5f, 2, 0, 0, 0, 10, 5, 0, 8, 1, nullptr },
    { "pdf417 with line above", 55, "PDF LINE", 0, 0.25f, 1, 0, 1, 0, 10, 5, 0, 8, 1, nullptr },
    { "refused content", 13, "12345", 0, 0.25f, 0, 0, 0, 0, 10, 5, 0, 8, 2, nullptr },
    // Positions the printer cannot take: the image clips what is off the label.
    { "left of the label", 20, "OFF", 0, 0.25f, 0, 0, 0, 0, -3, 5, 0, 8, 1, nullptr },
    { "above the label", 58, "OFF", 0, 0.5f, 0, 0, 0, 0, 10, -1, 0, 8, 1, nullptr },
    { "far off the label", 71, "OFF", 0, 0.5f, 0, 0, 0, 0, 1e20f, 5, 0, 8, 1, nullptr },
    { "turned past the top", 20, "OFF", 0, 0.25f, 0, 0, 0, 0, 10, 1, 270, 8, 1, nullptr },
};

TEST_F(BarcodeTest, PrinterCommandsFollowThePrinterLanguage)
{
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.name);
        // A job's component holds the printed content (its frame places the
        // turned symbol); a template's holds a sample of its variable.
        const QString content = QString::fromUtf8(c.content);
        const ComponentHandle handle
            = MakeBarcode(c.symbology, c.mode == 0 ? content : QStringLiteral("12345"), c.moduleMm, c.showLine);
        CodebarAttribBlock record = Record(handle);
        record.Align = c.align;
        record.Placement = c.placement;
        record.Zint.option_1 = c.option1;
        QVZ_SetCodebarAttrib(handle, record);
        QVZ_SetDpi(handle, c.dotsPerMm);
        std::string command = "stale";
        const int result = QVZ_GeneratePrintInstruct(handle, &command, c.mode, content, c.xMm, c.yMm, c.degrees);
        EXPECT_EQ(result, c.result);
        if (c.result != 0) {
            EXPECT_TRUE(command.empty());
        } else if (c.command) {
            EXPECT_EQ(command, c.command);
        } else {
            EXPECT_FALSE(command.empty());
        }
    }

    // A frame of a size no printer has (a damaged file) is not put into a
    // command.
    const ComponentHandle tall = MakeBarcode(20, QStringLiteral("TALL"));
    CodebarAttribBlock record = Record(tall);
    record.Common.Height = 1e30f;
    QVZ_SetCodebarAttrib(tall, record);
    std::string tallCommand = "stale";
    EXPECT_EQ(QVZ_GeneratePrintInstruct(tall, &tallCommand, 0, QStringLiteral("TALL"), 10, 5, 0), 1);
    EXPECT_EQ(tallCommand, "");

    // The command prints the content it is given, not the one the component
    // holds.
    const ComponentHandle other = MakeBarcode(20, QStringLiteral("0"));
    std::string command;
    EXPECT_EQ(QVZ_GeneratePrintInstruct(other, &command, 0, QStringLiteral("PELLANOR-42"), 10, 5, 0), 0);
    EXPECT_EQ(command, "BARCODE 80,40,\"128\",80,0,0,2,2,\"PELLANOR-42\"\r\n");
}

// The symbol's own top-left corner as the printer command places it, and the
// one the label image has, for a symbol turned clockwise by degrees.
QPoint TurnedCorner(const QRect& ink, int clockwiseDegrees)
{
    switch (clockwiseDegrees) {
    case 90: return { ink.right() + 1, ink.top() };
    case 180: return { ink.right() + 1, ink.bottom() + 1 };
    case 270: return { ink.left(), ink.bottom() + 1 };
    default: return ink.topLeft();
    }
}

TEST_F(BarcodeTest, PrinterDrawnSymbolsLandWhereTheImageHasThem)
{
    // Module widths that are not whole dots make the symbol narrower than its
    // frame; the command must still put it where the label image does.
    struct Case {
        int symbology;
        const char* content;
        float moduleMm;
        int dotsPerMm;
    };
    const Case cases[] = {
        { 20, "PLACED-128", 0.3f, 8 },
        { 20, "PLACED-128", 0.3f, 12 },
        { 58, "PLACED QR", 0.6f, 8 },
        { 71, "PLACED DM", 0.45f, 12 },
    };
    for (const Case& c : cases) {
        for (const int degrees : { 0, 90, 180, 270 }) {
            SCOPED_TRACE(
                std::string(c.content) + " dpm " + std::to_string(c.dotsPerMm) + " turned " + std::to_string(degrees));
            const ComponentHandle handle = MakeBarcode(c.symbology, QString::fromUtf8(c.content), c.moduleMm);
            QVZ_MoveTo(handle, 30, 30);
            QVZ_SetComponentAngle(handle, static_cast<float>(qDegreesToRadians(double(degrees))));
            QVZ_SetDpi(handle, c.dotsPerMm);
            const CodebarAttribBlock record = Record(handle);
            QImage image = WhiteImage(90 * c.dotsPerMm, 90 * c.dotsPerMm);
            {
                QPainter painter(&image);
                QVZ_Print(handle, &painter, static_cast<float>(c.dotsPerMm), static_cast<float>(c.dotsPerMm));
            }
            const QRect ink = InkBounds(image);
            ASSERT_FALSE(ink.isNull());
            std::string command;
            ASSERT_EQ(QVZ_GeneratePrintInstruct(handle, &command, 0, QString::fromUtf8(c.content), record.Common.Left,
                          record.Common.Top, degrees),
                0);
            int x = -1, y = -1;
            ASSERT_EQ(std::sscanf(command.c_str(), "%*s %d,%d,", &x, &y), 2) << command;
            const int clockwise = (360 - degrees) % 360;
            const QPoint corner = TurnedCorner(ink, clockwise);
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(corner.x(), corner.y())) << command;
        }
    }
}

TEST_F(BarcodeTest, PrinterReadableLineAndErrorLevelOptions)
{
    const auto commandOf = [&](int symbology, const char* content, int show, int align, int option1) {
        const ComponentHandle handle = MakeBarcode(symbology, QString::fromUtf8(content), 0.25f, show);
        CodebarAttribBlock record = Record(handle);
        record.Align = align;
        record.Zint.option_1 = option1;
        QVZ_SetCodebarAttrib(handle, record);
        std::string command;
        EXPECT_EQ(QVZ_GeneratePrintInstruct(handle, &command, 0, QString::fromUtf8(content), 10, 5, 0), 0);
        return command;
    };
    // Readable line: the height is what remains of the 10 mm for the bars.
    const std::string centred = commandOf(20, "LINE", 1, 0, 0);
    int height = 0, readable = 0;
    ASSERT_EQ(std::sscanf(centred.c_str(), "BARCODE 80,40,\"128\",%d,%d,0,2,2,\"LINE\"", &height, &readable), 2);
    EXPECT_EQ(readable, 2);
    EXPECT_GT(height, 40);
    EXPECT_LT(height, 80);
    EXPECT_NE(commandOf(20, "LINE", 1, 1, 0).find(",1,0,2,2,"), std::string::npos);
    EXPECT_NE(commandOf(20, "LINE", 1, 2, 0).find(",3,0,2,2,"), std::string::npos);
    EXPECT_EQ(commandOf(55, "PDF", 0, 0, 5).rfind("PDF417 80,40,", 0), 0u);
    EXPECT_NE(commandOf(55, "PDF", 0, 0, 5).find(",0,E5,W2,H6,\"PDF\""), std::string::npos);
}

TEST_F(BarcodeTest, ReadableLineOffsetsKeepTheSymbolInItsFrame)
{
    // Offsets of the line from a damaged file: the line may land anywhere
    // (here off the label), but the frame stays where the record puts it
    // and the bars stay inside it.
    struct Case {
        const char* name;
        int symbology;
        float ver;
        float hor;
    };
    const Case cases[] = {
        { "line overlapping far", 20, -30, 0 },
        { "line overlapping without end", 20, -1e30f, 0 },
        { "2D line far below", 58, 1e30f, 0 },
        { "2D line far aside", 58, 0, -1e30f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentHandle handle = MakeBarcode(c.symbology, QStringLiteral("OFFSET"), 0.5f, 1);
        CodebarAttribBlock record = Record(handle);
        record.Common.Left = 10;
        record.Common.Top = 10;
        record.Ver = c.ver;
        record.Hor = c.hor;
        QVZ_SetCodebarAttrib(handle, record);
        const QRectF frame = QVZ_GetCrisisRectMm(handle);
        EXPECT_EQ(frame.topLeft(), QPointF(10, 10));
        QImage image = WhiteImage(400, 400);
        {
            QPainter painter(&image);
            QVZ_Print(handle, &painter, 8, 8);
        }
        const QRect ink = InkBounds(image);
        ASSERT_FALSE(ink.isNull());
        EXPECT_EQ(ink.top(), 80);
        EXPECT_LE(ink.bottom(), qMin(399, qCeil(frame.bottom() * 8)));
    }
}

} // namespace
} // namespace elemiq_test
