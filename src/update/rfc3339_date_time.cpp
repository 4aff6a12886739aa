/*
 * Checks a date-time from left to right with a small cursor over the text. Each successful read
 * consumes its characters, so the order of the calls is the grammar, and ranges are tested once
 * the fields are read.
 */
#include "update/rfc3339_date_time.h"

#include <cstddef>

namespace update {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Exactly `count` decimal digits.
  bool number(std::size_t count, int& value) {
    if (text_.size() < count)
      return false;
    value = 0;
    for (std::size_t index = 0; index < count; ++index) {
      char c = text_[index];
      if (c < '0' || c > '9')
        return false;
      // "42" gives 4, then 4 * 10 + 2 = 42. The callers ask for at most four digits, so the int
      // cannot overflow.
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(count);
    return true;
  }

  // Consumes nothing on a mismatch, which lets the caller probe for an optional part.
  bool one_of(std::string_view characters) {
    if (text_.empty() || characters.find(text_.front()) == std::string_view::npos)
      return false;
    text_.remove_prefix(1);
    return true;
  }

  std::size_t skip_digits() {
    std::size_t count = 0;
    while (count < text_.size() && text_[count] >= '0' && text_[count] <= '9')
      ++count;
    text_.remove_prefix(count);
    return count;
  }

  bool at_end() const { return text_.empty(); }

 private:
  std::string_view text_;
};

bool is_leap_year(int year) {
  // 2024 and 2000 are leap years, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year))
    return 29;
  // `month` must already be 1 to 12, as it becomes an index; the caller's range test stops before
  // this call otherwise.
  return days[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  Reader reader(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!reader.number(4, year) || !reader.one_of("-") || !reader.number(2, month) ||
      !reader.one_of("-") || !reader.number(2, day)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
    return false;

  // The grammar allows the separator and the zone letter in lower case too.
  if (!reader.one_of("Tt") || !reader.number(2, hour) || !reader.one_of(":") ||
      !reader.number(2, minute) || !reader.one_of(":") || !reader.number(2, second)) {
    return false;
  }
  // 60 is a leap second.
  if (hour > 23 || minute > 59 || second > 60)
    return false;
  // A point needs at least one digit after it, so "12:00:00.Z" fails.
  if (reader.one_of(".") && reader.skip_digits() == 0)
    return false;

  if (!reader.one_of("Zz")) {
    int offset_hour = 0, offset_minute = 0;
    if (!reader.one_of("+-") || !reader.number(2, offset_hour) || !reader.one_of(":") ||
        !reader.number(2, offset_minute)) {
      return false;
    }
    if (offset_hour > 23 || offset_minute > 59)
      return false;
  }
  // Anything after the zone, even a space, makes the text invalid.
  return reader.at_end();
}

}  // namespace update
