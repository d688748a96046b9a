// The font lists behind the font boxes.
#include "tests/app/app_tests.h"

#include "platform/dotglyf/dotglyf.h"
#include "app/command_table.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"
#include "tests/app/app_test_support.h"

#include <QComboBox>
#include <QTest>

#include <climits>

using namespace pellanor;

namespace {

// Copies the entries in the order the box holds them, so a comparison also catches a wrong order
// or a doubled entry. The text in an editable box's line edit is not part of it.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// The face must be shorter than lfFaceName: the copy has no limit of its own, and the zeros from
// the initialisation are what ends the name.
LOGFONTW Font(const QString& face, int height, int weight)
{
    LOGFONTW font {};
    font.lfHeight = height;
    font.lfWeight = weight;
    const std::u16string name = face.toStdU16String();
    std::copy(name.begin(), name.end(), font.lfFaceName);
    return font;
}

// Twenty sizes, kept as text because they are compared with the box's entries. They are expected
// for TrueType faces and wherever a height or dpi of zero or less gives no size to multiply.
const QStringList kStandard { "4", "5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
    "28", "36", "48", "72" };

} // namespace

void FontListTest::familiesAreListedDescendingOnce()
{
    // The order goes by character code, descending: 宋 before small letters, small letters before
    // capitals, so "abc" stands ahead of "Zeta". A bracketed part at the end is dropped, which
    // makes the two Zeta entries one; in "Bitstream [X] Sans" the brackets are inside the name and
    // stay.
    const QStringList families { "Arial", "DejaVu Sans", "宋体", "abc", "Zeta [Foundry A]", "Zeta [Foundry B]",
        "Bitstream [X] Sans", "Vera" };
    QCOMPARE(SortedFontFamilies(families),
        QStringList({ "宋体", "abc", "Zeta", "Vera", "DejaVu Sans", "Bitstream [X] Sans", "Arial" }));
}

void FontListTest::newTextsStartInAPlainFace_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("interfaceFamily");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("chosen");
    // The order sets traps: a decorative face comes first, so taking the first entry fails, and
    // the monospace CJK face stands before the proportional one, so taking the first name that
    // begins alike fails too.
    const QStringList machine { "Zapf Chancery", "WenQuanYi Micro Hei Mono", "WenQuanYi Micro Hei", "Ubuntu",
        "DejaVu Sans", "DejaVu Sans Mono" };
    QTest::newRow("English: the interface's family") << machine << "Ubuntu" << false << "Ubuntu";
    QTest::newRow("English: a plain sans") << machine << "Cantarell" << false << "DejaVu Sans";
    QTest::newRow("Chinese: a CJK sans, not its monospace") << machine << "Ubuntu" << true << "WenQuanYi Micro Hei";
    // Without a CJK face the Chinese choice falls back to the interface's family.
    QTest::newRow("Chinese without a CJK sans")
        << QStringList { "Zapf Chancery", "Ubuntu" } << "Ubuntu" << true << "Ubuntu";
    // Neither the interface's family nor a known plain face is in the list, so its first entry is
    // taken.
    QTest::newRow("none of them") << QStringList { "Zapf Chancery", "Old English" } << "Ubuntu" << false
                                  << "Zapf Chancery";
    QTest::newRow("no fonts") << QStringList {} << "Ubuntu" << true << QString();
}

void FontListTest::newTextsStartInAPlainFace()
{
    QFETCH(QStringList, families);
    QFETCH(QString, interfaceFamily);
    QFETCH(bool, chinese);
    QFETCH(QString, chosen);
    QCOMPARE(DefaultFontFamily(families, interfaceFamily, chinese), chosen);
}

void FontListTest::nameBoxEndsWithThePrinterFonts()
{
    ShellFixture shell;
    // Vera is given twice, once with a foundry, and has to reach the box as one entry.
    shell.app->SetFontFamilySource([] { return QStringList { "Arial", "Vera", "Vera [Other]" }; });
    shell.app->LoadSystemFonts();
    shell.app->LoadBitmapFonts();
    shell.app->FillFontNameCombo(1);
    // The list keeps its order; the box shows the plain face a new text takes.
    QCOMPARE(shell.frame->FontNameCombo()->currentText(), QStringLiteral("Arial"));
    // Families come first in descending order, then the printer's fonts in the order the font
    // library reports them, without being sorted in.
    QStringList expected { "Vera", "Arial" };
    std::vector<BitmapFontInfo> printerFonts;
    BmpFont_GetSupportFontList(printerFonts);
    QVERIFY(!printerFonts.empty());
    for (const BitmapFontInfo& font : printerFonts)
        expected.append(font.displayName);
    QCOMPARE(Items(shell.frame->FontNameCombo()), expected);
    // Filling the box with printer fonts leaves the application's own list of families as it was.
    QCOMPARE(shell.app->GetFontNames(), QStringList({ "Vera", "Arial" }));
    // Loading again does not add the printer's fonts twice.
    shell.app->LoadBitmapFonts();
    QCOMPARE(shell.app->BitmapFonts().size(), printerFonts.size());

    shell.app->FillFontNameCombo(0);
    QCOMPARE(Items(shell.frame->FontNameCombo()), QStringList({ "Vera", "Arial" }));
    // The lookup goes by the loaded printer fonts, not by the box, which at this point lists the
    // families alone. The check for an empty list above is what allows front().
    QVERIFY(shell.app->FindBitmapFont(printerFonts.front().displayName));
    QVERIFY(!shell.app->FindBitmapFont(QStringLiteral("Vera")));
}

void FontListTest::sizesForFonts_data()
{
    QTest::addColumn<int>("bitmapFont");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QStringList>("shown");
    // The ten entries are multiples of the font's height in points, cut to whole numbers. They fit
    // 203 dpi taken as 8 dots per millimetre: 24 dots are 3 mm, about 8.506 points, which gives 8,
    // 17.01 as 17, 25.5 as 25.
    QTest::newRow("24 dots at 203 dpi") << 1 << 24 << 203
                                        << QStringList { "8", "17", "25", "34", "42", "51", "59", "68", "76", "85" };
    // The numbers fit 12 dots per millimetre: 12 dots are 1 mm, about 2.835 points, and the
    // seventh multiple, 19.8, gives 19. With 300 / 25.4 dots per millimetre it would be 20.
    QTest::newRow("12 dots at 300 dpi") << 1 << 12 << 300
                                        << QStringList { "2", "5", "8", "11", "14", "17", "19", "22", "25", "28" };
    QTest::newRow("TrueType") << 0 << 24 << 203 << kStandard;
    QTest::newRow("dpi 0") << 1 << 24 << 0 << kStandard;
    QTest::newRow("dpi negative") << 1 << 24 << -203 << kStandard;
    QTest::newRow("height 0") << 1 << 0 << 203 << kStandard;
    const QString max = QString::number(INT_MAX);
    // The sixth multiple still fits an int; the seventh would be about 2.48 * 10^9, above
    // 2147483647, so it and those after it stay at INT_MAX.
    QTest::newRow("height 10^9") << 1 << 1000000000 << 203
                                 << QStringList { "354408832", "708817664", "1063226560", "1417635328", "1772044288",
                                        "2126453120", max, max, max, max };
}

void FontListTest::sizesForFonts()
{
    QFETCH(int, bitmapFont);
    QFETCH(int, height);
    QFETCH(int, dpi);
    QFETCH(QStringList, shown);
    ShellFixture shell;
    shell.app->LoadSystemFonts();
    shell.app->FillSizeCombo(bitmapFont, height, dpi);
    QCOMPARE(Items(shell.frame->FontSizeCombo()), shown);
}

void FontListTest::selectionChoosesTheSizes()
{
    ShellFixture shell;
    shell.app->LoadSystemFonts();
    shell.app->LoadBitmapFonts();
    shell.app->FillFontNameCombo(1);
    const BitmapFontInfo& printerFont = shell.app->BitmapFonts().at(2);
    // The sizes expected below, 8 to 85, hold for a 24-dot font alone, so the height is checked
    // before anything is built on it.
    QCOMPARE(printerFont.height, 24);

    // A text in the printer's 24-dot font on a 203 dpi label.
    shell.app->UpdateFontControls(1, Font(printerFont.displayName, 25, 400), 203);
    QCOMPARE(Items(shell.frame->FontSizeCombo()).first(), QStringLiteral("8"));
    QCOMPARE(Items(shell.frame->FontSizeCombo()).last(), QStringLiteral("85"));
    QCOMPARE(shell.frame->FontNameCombo()->currentText(), printerFont.displayName);
    QCOMPARE(shell.frame->FontSizeCombo()->currentText(), QStringLiteral("25"));
    QVERIFY(!shell.frame->Action(cmd::Bold)->isChecked());

    // Then one in a TrueType face: the standard sizes.
    shell.app->UpdateFontControls(1, Font(QStringLiteral("Vera"), 12, 700), 203);
    QCOMPARE(Items(shell.frame->FontSizeCombo()), kStandard);
    QVERIFY(shell.frame->Action(cmd::Bold)->isChecked());

    // Nothing selected: everything off, the texts and items stay.
    shell.app->UpdateFontControls(0, Font(QString(), 0, 0), 0);
    QCOMPARE(Items(shell.frame->FontSizeCombo()), kStandard);
    QCOMPARE(shell.frame->FontNameCombo()->currentText(), QStringLiteral("Vera"));
    QCOMPARE(shell.frame->FontSizeCombo()->currentText(), QStringLiteral("12"));
    QVERIFY(!shell.frame->FontNameCombo()->isEnabled());
    QVERIFY(!shell.frame->Action(cmd::Bold)->isChecked());

    // A name chosen in the box: a printer font's sizes, or the standard ones.
    shell.app->ShowSizesForFont(1, printerFont.displayName, 300);
    // The same 24 dots at 300 dpi are 2 mm, about 5.67 points, hence 5.
    QCOMPARE(Items(shell.frame->FontSizeCombo()).first(), QStringLiteral("5"));
    shell.app->ShowSizesForFont(1, QStringLiteral("No such font"), 203);
    // An unknown printer font leaves the list alone: 5 is still the first entry from the 300 dpi
    // call, while the standard sizes would begin with 4.
    QCOMPARE(Items(shell.frame->FontSizeCombo()).first(), QStringLiteral("5"));
    // With the flag at 0 the standard sizes come even for a name that belongs to a printer font.
    shell.app->ShowSizesForFont(0, printerFont.displayName, 203);
    QCOMPARE(Items(shell.frame->FontSizeCombo()), kStandard);
}
