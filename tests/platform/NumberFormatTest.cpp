#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/support/NumericLocale.h"

namespace
{

std::string FormatWithProcessLocale(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

TEST(NumberFormat, FormatsAndParsesWithAPointWhateverTheLocale)
{
    testsupport::DecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no decimal-comma locale installed";
    ASSERT_EQ(FormatWithProcessLocale(0.5), "0,5");
    EXPECT_EQ(platform::FormatC("%f", 0.5), "0.500000");
    EXPECT_EQ(platform::FormatC("%e", 1500.0), "1.500000e+03");
    EXPECT_DOUBLE_EQ(platform::ParseDouble("2.25"), 2.25);
    float a = 0, b = 0;
    EXPECT_EQ(platform::ScanC("1.5 -2.5", "%f %f", &a, &b), 2);
    EXPECT_FLOAT_EQ(a, 1.5f);
    EXPECT_FLOAT_EQ(b, -2.5f);
}

TEST(NumberFormat, LongTextsAreComplete)
{
    const std::string text = platform::FormatC("%f", 1e300);
    EXPECT_EQ(text.size(), 301u + 7u);
    EXPECT_EQ(text.substr(0, 2), "10");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

struct ParseCase
{
    const char* text;
    double value;
    std::size_t used;
};

TEST(NumberFormat, ParseDoubleStopsAtTheFirstForeignCharacter)
{
    const ParseCase cases[] = {
        {"1.5e3", 1500.0, 5},      {"  -2.5dB", -2.5, 6}, {"1.0e-100", 1e-100, 8},
        {"3.5E+005", 350000.0, 8}, {"abc", 0.0, 0},       {"", 0.0, 0},
        {"0x10", 0.0, 1},          {".25", 0.25, 3},      {"7,5", 7.0, 1},
    };
    for (const auto& c : cases)
    {
        std::size_t used = 99;
        EXPECT_DOUBLE_EQ(platform::ParseDouble(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
}

// The conversion sees only the number's own characters: whatever follows, it reads what strtod reads
// from the whole text (a long text's rest is not copied at every number).
TEST(NumberFormat, ParseDoubleReadsWhatStrtodReadsWhateverFollows)
{
    const std::string texts[] = {"inf rest",
                                 "-Infinity;",
                                 "nan(abc) 1",
                                 "1e5\n2",
                                 "\t\n 4.5e-3x",
                                 "1.5e",
                                 "+.5+",
                                 std::string("2.5\0 9", 6),
                                 "12" + std::string(100000, 'x')};
    for (const std::string& text : texts)
    {
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        std::size_t used = 99;
        const double value = platform::ParseDouble(text, &used);
        EXPECT_EQ(used, static_cast<std::size_t>(end - text.c_str())) << text.substr(0, 20);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value)) << text.substr(0, 20);
        else
            EXPECT_EQ(value, expected) << text.substr(0, 20);
    }
}

TEST(NumberFormat, ParseInt64TakesSignedDecimalsAndSaturates)
{
    std::size_t used = 0;
    EXPECT_EQ(platform::ParseInt64(" -9000000000000 rest", &used), -9000000000000LL);
    EXPECT_EQ(used, 15u);
    EXPECT_EQ(platform::ParseInt64("12abc"), 12);
    EXPECT_EQ(platform::ParseInt64("x12", &used), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(platform::ParseInt64("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(platform::ParseInt64("-99999999999999999999"), INT64_MIN);
}

}  // namespace

TEST(NumberFormat, LimitsPrintWholeNumbersInFull)
{
    struct Case
    {
        double value;
        const char* text;
    };
    for (const Case& c :
         {Case{1.0, "1"}, Case{1000000.0, "1000000"}, Case{1e9, "1000000000"}, Case{-200.0, "-200"},
          Case{0.0, "0"}, Case{0.001, "0.001"}, Case{2.5, "2.5"}, Case{1e300, "1e+300"}})
        EXPECT_EQ(platform::FormatLimit(c.value), c.text) << c.value;
}

TEST(NumberFormat, RangeMessagesNameTheirLimitsInFull)
{
    struct Case
    {
        std::string message;
        const char* text;
    };
    const Case cases[] = {
        {platform::RangeMessage(0.0, 1e6), "Please enter a number between 0 and 1000000."},
        {platform::RangeMessage(-1e9, 1e9), "Please enter a number between -1000000000 and 1000000000."},
        {platform::RangeMessage(0.0, 9999999.0), "Please enter a number between 0 and 9999999."},
        {platform::RangeMessage(0.001, 2000.0), "Please enter a number between 0.001 and 2000."},
        {platform::RangeMessage(-500.0, -0.5), "Please enter a number between -500 and -0.5."},
        {platform::RangeMessage(-3.4e38, 3.4e38), "Please enter a number between -3.4e+38 and 3.4e+38."},
        {platform::IntegerRangeMessage(1.0, 1e6), "Please enter an integer between 1 and 1000000."},
        {platform::IntegerRangeMessage(-20.0, 20.0), "Please enter an integer between -20 and 20."},
        {platform::RangeMessage(0.0, DBL_MAX), "Please enter a number of at least 0."},
        {platform::RangeMessage(-DBL_MAX, 5.0), "Please enter a number of at most 5."},
        {platform::RangeMessage(-DBL_MAX, DBL_MAX), "Please enter a number."},
        {platform::IntegerRangeMessage(1.0, std::numeric_limits<double>::infinity()),
         "Please enter an integer of at least 1."},
        {platform::RangeMessage("burst on time", 0.0, DBL_MAX), "burst on time: please enter a number of at least 0."},
        {platform::RangeMessage("Sample Rate", 1.0, 1e6),
         "Sample Rate: please enter a number between 1 and 1000000."},
        {platform::RangeMessage("file length", 0.001, 1e9),
         "file length: please enter a number between 0.001 and 1000000000."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, c.text);
}
