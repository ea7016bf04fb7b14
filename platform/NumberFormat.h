// Numbers in files are written and read in the C locale, whatever the user's LC_NUMERIC says.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{

// printf-style formatting in the C locale. The text is always complete, however long.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* format, std::va_list args);

// A range limit as a user reads it in a message: a whole number in full ("1000000", not "1e+06"),
// any other value as %g gives it.
std::string FormatLimit(double value);

// The message for an entry that lies outside its range, the limits as FormatLimit gives them:
// "Please enter a number between 1 and 1000000." ("an integer" for an entry that takes whole numbers
// only). With a field name the message begins with it: "Sample Rate: please enter a number between
// 1 and 1000000." A side without a limit (the largest double) is left out: "... a number of at least
// 0.", "... a number of at most 5.", "Please enter a number."
std::string RangeMessage(double minimum, double maximum);
std::string IntegerRangeMessage(double minimum, double maximum);
std::string RangeMessage(std::string_view field, double minimum, double maximum);

// sscanf in the C locale; returns what sscanf returns.
int ScanC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// Decimal floating-point conversion in the C locale: leading blanks skipped, an exponent of any
// number of digits accepted, conversion stops at the first character that is not part of the number.
// Text without a number gives 0.0. `used` receives the count of characters taken (0 for no number).
double ParseDouble(std::string_view text, std::size_t* used = nullptr);

// Signed decimal 64-bit conversion with the same rules; out-of-range values saturate.
std::int64_t ParseInt64(std::string_view text, std::size_t* used = nullptr);

// While alive, the calling thread formats and parses in the C locale.
class CLocaleScope
{
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* m_previous;
};

}  // namespace platform
