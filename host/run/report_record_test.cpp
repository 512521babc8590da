// The record's lines: names of any bytes as JSON strings a parser takes,
// times in UTC, and one whole line for each input.
#include "host/run/report_record.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// The exact text is compared, so another valid escape, such as the short form of a line feed,
// would fail. The case with a NUL gives its length, as a plain literal would end at that byte.
TEST(ReportRecord, NamesBecomeJsonStrings) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"photos/a.jpg", "\"photos/a.jpg\""},
      {"say \"cheese\".png", "\"say \\\"cheese\\\".png\""},
      {"C:\\in\\a.png", "\"C:\\\\in\\\\a.png\""},
      {"caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7.png", "\"caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7.png\""},
      {"line\nbreak\r\ttab\x01\x1F\x7F", "\"line\\u000abreak\\u000d\\u0009tab\\u0001\\u001f\\u007f\""},
      {std::string("nul\0in", 6), "\"nul\\u0000in\""},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong
      // form, a surrogate, beyond U+10FFFF.
      {"a\x80z", "\"a\\ufffdz\""},
      {"cut\xE5\x86", "\"cut\\ufffd\\ufffd\""},
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"", "\"\""},
  };
  // Each refused byte counts by itself: once F4 90 80 80 is refused at its lead, the three
  // continuation bytes are refused in turn, which makes four replacements.
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// The cases sit on edges: the epoch, the leap day of a century year divisible by 400, the two
// sides of a new year one millisecond apart, and a time before 1970 that has to round down.
TEST(ReportRecord, TimesInUtc) {
  const struct {
    int64_t millis;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {1798644600125, "2026-12-30T15:30:00.125Z"},
      {1798761599999, "2026-12-31T23:59:59.999Z"},
      {1798761600000, "2027-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtcTimeText(system_clock::time_point(milliseconds(c.millis))), c.text);
}

// The status is left at its default, "written", and 0.4256 seconds must round to 0.426.
TEST(ReportRecord, OneLineForEachInput) {
  RecordEntry written;
  written.input = "in/a.jpg";
  written.output = "out/a.jpg";
  written.bytes = 123456;
  written.width = 1920;
  written.height = 1080;
  written.grid = "16 \xC3\x97 16, solid, black (from the defaults)";
  written.seconds = 0.4256;
  written.ended = system_clock::time_point(milliseconds(1798644600125));
  EXPECT_EQ(RecordLine(written),
            "{\"input\":\"in/a.jpg\",\"output\":\"out/a.jpg\",\"status\":\"written\",\"reason\":\"\",\"bytes\":123456,"
            "\"width\":1920,\"height\":1080,\"grid\":\"16 \xC3\x97 16, solid, black (from the defaults)\","
            "\"seconds\":0.426,\"ended\":\"2026-12-30T15:30:00.125Z\"}\n");
  // The output, sizes and end time keep their defaults here, so only the status and the reason are
  // compared.
  RecordEntry failed;
  failed.input = "in/b.png";
  failed.status = "failed";
  failed.reason = "cannot read in/b.png: the file is truncated";
  const std::string line = RecordLine(failed);
  // The first line end must be the last character, which rules out both a missing one and one in
  // the middle.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
  EXPECT_NE(line.find("\"status\":\"failed\",\"reason\":\"cannot read in/b.png: the file is truncated\""),
            std::string::npos)
      << line;
}

}  // namespace
