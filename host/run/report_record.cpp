/*
 * Builds the text of one record line from an entry, keeping no state between calls. RecordLine
 * joins the fields in a fixed order, passing free text through JsonString and the end time through
 * UtcTimeText. JsonString steps through its input by the sequence lengths Utf8Length finds, and
 * UtcTimeText gets its date from CivilDate.
 */
#include "host/run/report_record.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
size_t Utf8Length(const std::string& text, size_t at) {
  // Plain char may be signed, which would break the range comparisons below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t low = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, low = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = 0x10000;
  else return 0;
  if (at + length > text.size()) return 0;
  // Keeps the lead byte's payload bits: for length 3 the mask is 0x0F, so 0xE5 gives 5.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms the lead byte alone does not show, such as E0 80 80, which decodes to
  // 0, below 0x800.
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void CivilDate(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  // Counts from 1 March of year 0, so that a leap day ends its year. Day 0 becomes 719468: era 4,
  // year 369 of it, day 306, shifted month 10, which is 1 January 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  *month = shifted < 10 ? shifted + 3 : shifted - 9;
  *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2);
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t length = Utf8Length(text, at);
    if (length == 0) {
      // Only one byte is passed over, so a cut sequence of two bytes gives two replacements.
      json += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json.append(text, at, length);
    }
    at += length;
  }
  return json + "\"";
}

std::string UtcTimeText(std::chrono::system_clock::time_point time) {
  const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Rounds down before 1970 as well: -1 ms is second -1 with 999 ms left over.
  const int64_t seconds = (millis >= 0 ? millis : millis - 999) / 1000;
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t ofDay = seconds - days * 86400;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilDate(days, &year, &month, &day);
  char text[48];
  snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<long long>(year), month, day,
           static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60),
           static_cast<int>(millis - seconds * 1000));
  return text;
}

std::string RecordLine(const RecordEntry& entry) {
  char seconds[32];
  snprintf(seconds, sizeof seconds, "%.3f", entry.seconds);
  // The status goes in unescaped, so it must hold nothing JSON would escape. JsonString escapes
  // line ends, which leaves the final one as the only one.
  return "{\"input\":" + JsonString(entry.input) + ",\"output\":" + JsonString(entry.output) + ",\"status\":\"" +
         entry.status + "\",\"reason\":" + JsonString(entry.reason) + ",\"bytes\":" + std::to_string(entry.bytes) +
         ",\"width\":" + std::to_string(entry.width) + ",\"height\":" + std::to_string(entry.height) +
         ",\"grid\":" + JsonString(entry.grid) + ",\"seconds\":" + seconds + ",\"ended\":\"" +
         UtcTimeText(entry.ended) + "\"}\n";
}
