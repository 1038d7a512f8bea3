/*
 * Checks the French number grouping, the day and month names and the text comparison. The name
 * functions count from 1, with Sunday as day 1, and answer an index outside their range with an
 * empty string.
 */
#include "text/frenchlocale.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalvio {
namespace {

TEST(FrenchLocale, FormatThousands)
{
    struct Case {
        int64_t value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0, u"0"},
        {999, u"999"},
        {1000, u"1\u00A0000"},
        {-1000, u"-1\u00A0000"},
        {-999, u"-999"},
        {1234567, u"1\u00A0234\u00A0567"},
        {123456, u"123\u00A0456"},
        {std::numeric_limits<int64_t>::min(), u"-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fr::FormatThousands(c.value), QString::fromUtf16(c.expected));
    }
}

TEST(FrenchLocale, NamesOutsideTheirRangeAreEmpty)
{
    EXPECT_EQ(fr::LongDayName(1), QStringLiteral("dimanche"));
    EXPECT_EQ(fr::ShortDayName(7), QStringLiteral("sam."));
    EXPECT_EQ(fr::LongMonthName(12), QStringLiteral("décembre"));
    EXPECT_EQ(fr::ShortMonthName(2), QStringLiteral("févr."));
    // Both ends are tried: 0 and 8 lie just outside the seven days, as 0 and 13 do for the months
    // below.
    for (int i : {0, 8, -1}) {
        EXPECT_TRUE(fr::LongDayName(i).isEmpty()) << i;
        EXPECT_TRUE(fr::ShortDayName(i).isEmpty()) << i;
    }
    for (int i : {0, 13}) {
        EXPECT_TRUE(fr::LongMonthName(i).isEmpty()) << i;
        EXPECT_TRUE(fr::ShortMonthName(i).isEmpty()) << i;
    }
}

TEST(FrenchLocale, CompareSortsAccentsWithTheirLetterAndIgnoresCase)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Case cases[] = {
        {u"vidéo", u"VIDÉO", 0},   {u"abc", u"ABC", 0},
        {u"Élan", u"zèbre", -1},                           // code-point order would put É after z
        {u"école", u"Ecrire", -1}, {u"cote", u"côte", -1}, // the accent still tells them apart
        {u"b", u"a", 1},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        SCOPED_TRACE(testing::Message() << a.toStdString() << " / " << b.toStdString());
        const int r = FrenchCompare(a, b);
        // Only the sign of the result is promised, so any positive number counts as 1 and any
        // negative one as -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

} // namespace
} // namespace kalvio
