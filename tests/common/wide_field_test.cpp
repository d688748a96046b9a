/*
 * Tests reading and writing fixed-size UTF-16 fields. Reading ends at the terminator or at the
 * field's end, while writing reserves a unit for the terminator, cuts what does not fit and zeroes
 * the remainder.
 */
#include "common/text/wide_field.h"

#include <gtest/gtest.h>

namespace {

TEST(WideField, ReadStopsAtNulOrFieldEnd)
{
    char16_t terminated[8] = u"abc";
    EXPECT_EQ(pellanor::ReadWideField(terminated), QStringLiteral("abc"));

    // A field filled to the last unit without a terminator reads whole, and
    // nothing beyond it (the guard units after it must not show).
    struct {
        // The guard lies directly behind the field, so a read running past four units would pick
        // up '!'.
        char16_t field[4];
        char16_t guard[2];
    } full = { { u'w', u'x', u'y', u'z' }, { u'!', u'!' } };
    EXPECT_EQ(pellanor::ReadWideField(full.field), QStringLiteral("wxyz"));
    EXPECT_EQ(pellanor::ReadWideFieldU16(full.field, 4), u"wxyz");
}

TEST(WideField, WriteCutsClearsAndKeepsSurrogatePairsWhole)
{
    struct Case {
        QString text;
        QString stored;
        bool whole;
    };
    const QString clef = QString::fromUtf16(u"\U0001D11E"); // two UTF-16 units
    const Case cases[] = {
        { QStringLiteral(""), QStringLiteral(""), true },
        { QStringLiteral("abc"), QStringLiteral("abc"), true },
        { QStringLiteral("abcd"), QStringLiteral("abc"), false },
        { QStringLiteral("ab") + clef, QStringLiteral("ab"), false },
        { QStringLiteral("a") + clef, QStringLiteral("a") + clef, true },
    };
    for (const Case& c : cases) {
        // Four units hold three characters and the terminator. "ab" plus the clef needs four
        // characters' worth of units, and a cut after three would split the pair, so both halves
        // go and "ab" remains.
        char16_t field[4];
        std::fill(std::begin(field), std::end(field), u'#');
        EXPECT_EQ(pellanor::WriteWideField(field, c.text), c.whole) << c.text.toStdString();
        EXPECT_EQ(pellanor::ReadWideField(field), c.stored) << c.text.toStdString();
        const auto stored = static_cast<std::size_t>(c.stored.size());
        // Checks to the end of the field, where the '#' filling would betray units that were not
        // cleared.
        for (std::size_t i = stored; i < 4; ++i)
            EXPECT_EQ(field[i], 0) << "unit " << i << " of " << c.text.toStdString();
    }
}

} // namespace
