/*
 * Checks what DebugOutput writes to standard error by catching the stream in a file and comparing
 * bytes. A test sets or clears TESSARIN_DEBUG, makes its calls, then takes the text with
 * Captured(), which also ends the catching. The cases cover when output is on, how a line ends,
 * how numbers and overlong text come out, and whether lines from several threads stay whole.
 */
#include "platform/Debug.h"

#include "tests/support/DebugLog.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using platform::DebugOutput;

namespace
{

// Standard error goes to a file during each test; the test sets TESSARIN_DEBUG as it needs, and
// both come back afterwards.
class CapturedStderr : public testsupport::TempHomeTest
{
protected:
    void SetUp() override { m_log.emplace(m_home.Root() / "stderr.txt"); }
    void TearDown() override { m_log.reset(); }

    // Puts standard error back and returns what was written to it.
    std::string Captured()
    {
        // The text must be read before the reset, which ends the catching and leaves m_log empty.
        // Call this once per test, after the last DebugOutput; the reset in TearDown then does
        // nothing.
        const std::string text = m_log->Text();
        m_log.reset();
        return text;
    }

    // Null removes the variable, while "" leaves it set but empty; both must keep DebugOutput
    // silent.
    static void SetDebug(const char* value)
    {
        if (value)
            setenv("TESSARIN_DEBUG", value, 1);
        else
            unsetenv("TESSARIN_DEBUG");
    }

private:
    std::optional<testsupport::CaughtDebugLog> m_log;
};

}  // namespace

TEST_F(CapturedStderr, WritesNothingUnlessTessarinDebugIsSetAndNotEmpty)
{
    SetDebug(nullptr);
    DebugOutput("hidden %d", 1);
    SetDebug("");
    DebugOutput("hidden %d", 2);
    EXPECT_EQ(Captured(), "");
}

TEST_F(CapturedStderr, FormatsOneLineWithANewline)
{
    SetDebug("1");
    DebugOutput("block %d of %s", 3, "five");
    DebugOutput("already ends\n");
    DebugOutput("%s", "");
    EXPECT_EQ(Captured(), "block 3 of five\nalready ends\n\n");
}

TEST_F(CapturedStderr, NumbersUseTheCLocale)
{
    {
        testsupport::DecimalCommaLocale comma;
        if (!comma.Active())
            GTEST_SKIP() << "no decimal-comma locale installed";
        SetDebug("yes");
        // Plain printf formatting under a decimal-comma locale would give "-3,50".
        DebugOutput("level %.2f dB", -3.5);
    }
    EXPECT_EQ(Captured(), "level -3.50 dB\n");
}

TEST_F(CapturedStderr, LongTextIsCutTo512BytesAtACharacterBoundary)
{
    // Each text is `fill` letters and a tail; each line the expected letters and expected tail.
    struct Case
    {
        const char* name;
        std::size_t fill;
        const char* tail;
        std::size_t expectedFill;
        const char* expectedTail;
    };
    // A line holds at most 511 bytes of text plus the newline. After 510 letters a two-byte
    // character would end at byte 512, so it is dropped whole; after 509 it ends at byte 511 and
    // stays.
    const Case cases[] = {
        {"ASCII", 600, "", 511, "\n"},
        {"exactly 511", 511, "", 511, "\n"},
        {"511 with newline", 511, "\n", 511, "\n"},
        {"two-byte character across the cut", 510, "\xC3\xA9tail", 510, "\n"},
        {"three-byte character across the cut", 509, "\xE2\x82\xACtail", 509, "\n"},
        {"character ending at the cut", 509, "\xC3\xA9tail", 509, "\xC3\xA9\n"},
    };
    SetDebug("1");
    std::string expected;
    for (const auto& c : cases)
    {
        std::string text(c.fill, 'a');
        text.append(c.tail);
        DebugOutput("%s", text.c_str());
        expected.append(c.expectedFill, 'a');
        expected.append(c.expectedTail);
    }
    const std::string captured = Captured();
    EXPECT_EQ(captured, expected);
    std::istringstream lines(captured);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size() + 1, 512u);
}

TEST_F(CapturedStderr, LinesOfConcurrentThreadsNeverInterleave)
{
    SetDebug("1");
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                // 400 bytes and a newline stay below the 512-byte cut, and one letter per thread
                // makes a mixed line show.
                const std::string body(400, static_cast<char>('A' + t));
                for (int i = 0; i < kLines; ++i)
                    DebugOutput("%s", body.c_str());
            });
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(Captured());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
    {
        ASSERT_EQ(line.size(), 400u);
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "mixed line " << count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}
