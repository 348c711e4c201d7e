#include "analysis/spoken_dates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/regex.hpp"

using ordovan::analysis::DateDirection;
using ordovan::analysis::extractSpokenDates;
using ordovan::analysis::findSpokenDates;
using ordovan::analysis::SpokenDate;

namespace {

// The call day used throughout: Wednesday, March 4, 2026.
constexpr const char* kRef = "2026-03-04";
constexpr int kRefDow = 3;

struct Case {
  const char* text;
  const char* date;  // nullptr: no mention expected
  const char* spoken = nullptr;
};

void expectCases(const std::vector<Case>& cases, const char* ref = kRef, int dow = kRefDow) {
  for (const Case& c : cases) {
    const auto found = extractSpokenDates(c.text, ref, dow);
    if (c.date == nullptr) {
      EXPECT_TRUE(found.empty()) << c.text << " gave " << (found.empty() ? "" : found[0].date);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(found[0].date, c.date) << c.text;
    if (c.spoken != nullptr) {
      EXPECT_EQ(found[0].spoken, c.spoken) << c.text;
    }
  }
}

}  // namespace

TEST(SpokenDates, WeekdaysResolveAgainstTheCallDay) {
  expectCases({
      {"it was last Wednesday", "2026-02-25", "last Wednesday"},
      {"this past Monday", "2026-03-02", "this past Monday"},
      {"past Sunday", "2026-03-01"},
      {"on Tuesday", "2026-03-03"},
      {"this Wednesday", "2026-03-11"},
      {"next Wednesday", "2026-03-11"},
      {"this Friday", "2026-03-06"},
      {"next Thursday", "2026-03-05"},
      {"next  tuesday", "2026-03-10"},
      {"LAST THURSDAY", "2026-02-26"},
      {"Tuesday", nullptr},
  });
}

TEST(SpokenDates, MonthAndDayInferTheYear) {
  expectCases({
      {"April 18", "2026-04-18"},  // exactly 45 days ahead stays in this year
      {"April 19", "2025-04-19"},
      {"Jan 1", "2026-01-01"},
      {"December 31", "2025-12-31"},
      {"May 5th", "2025-05-05"},
      {"March 3rd, 2024", "2024-03-03", "March 3rd, 2024"},
      {"april twenty-first", "2025-04-21"},
      {"on the thirtieth? no: march thirtieth", "2026-03-30"},
      {"MARCH 3RD", "2026-03-03"},
      {"Sept. 5", "2025-09-05"},
      {"feb 3, 24", "2026-02-03"},  // a two-digit year after a comma is not a year here
      {"March 2024", nullptr},
      {"may I ask", nullptr},
      {"March 32", nullptr},
      {"March 0", nullptr},
      {"sepember 5", nullptr},  // the pattern admits it, the month table does not
      {"april twenty first", nullptr},
  });
}

TEST(SpokenDates, DaysTheMonthLacksGiveNoMention) {
  expectCases({
      {"February 30", nullptr},
      {"the 31st of april", nullptr},
      {"6/31", nullptr},
      {"February 29, 2023", nullptr},
      {"February 29, 2024", "2024-02-29"},
      {"2/29/28", "2028-02-29"},
  });
  // From January 10, 2025, "February 29" is more than 45 days ahead (read through the roll-over),
  // so it is last year's, which had one.
  const auto found = extractSpokenDates("February 29", "2025-01-10", 5);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].date, "2024-02-29");
  EXPECT_TRUE(extractSpokenDates("February 29", "2025-02-20", 4).empty());
}

TEST(SpokenDates, NumericAndDayOfMonthForms) {
  expectCases({
      {"12/25/24", "2024-12-25"},
      {"1/2 hour", "2026-01-02"},
      {"3/5/2024", "2024-03-05"},
      {"13/5", nullptr},
      {"3-5-24", nullptr},
      {"the 21st of december, 2023", "2023-12-21"},
      {"the 5th of sept., 2024", "2025-09-05", "the 5th of sept"},
      {"the 45th of March", nullptr},
      {"the 3rd of never", nullptr},
  });
}

TEST(SpokenDates, RelativeWordsAndCounts) {
  expectCases({
      {"yesterday", "2026-03-03"},
      {"last night", "2026-03-03"},
      {"today", "2026-03-04"},
      {"tonight", "2026-03-04"},
      {"this morning", "2026-03-04"},
      {"this evening", "2026-03-04"},
      {"earlier tonight", "2026-03-04"},
      {"2 days ago", "2026-03-02"},
      {"a week ago", "2026-02-25"},
      {"a couple of months ago", "2026-01-03", "couple of months ago"},
      {"few years ago", "2023-03-04"},
      {"twelve days ago", "2026-02-20"},
      {"an hour ago", nullptr},
      {"in 3 days", "2026-03-07"},
      {"in a week", "2026-03-11"},
      {"in couple of weeks", "2026-03-18"},
      {"in a few days", nullptr},
      {"in eleven days", "2026-03-15"},  // counts in words now reach ninety-nine
      {"99999999999999999999999 days ago", nullptr},
      {"in 999999999 weeks", nullptr},
  });
  expectCases({{"2 years ago", "2022-02-28"}, {"a year ago", "2023-02-28"}}, "2024-02-29", 4);
}

TEST(SpokenDates, OneMentionPerPositionOrderedByPosition) {
  const auto found = extractSpokenDates(
      "Last night, no wait, yesterday around 9. Court is next Friday, 3/20. I was served on 3/2 "
      "and again yesterday.",
      kRef, kRefDow);
  const std::vector<std::string> dates = {"2026-03-03", "2026-03-03", "2026-03-06",
                                          "2026-03-20", "2026-03-02", "2026-03-03"};
  ASSERT_EQ(found.size(), dates.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].date, dates[i]) << i;
    if (i > 0) {
      EXPECT_LT(found[i - 1].index, found[i].index);
    }
  }
  EXPECT_EQ(found[0].spoken, "Last night");
  EXPECT_EQ(found[0].index, 0u);
}

TEST(SpokenDates, IndicesCountCharactersNotBytes) {
  const auto found = extractSpokenDates("caf\xC3\xA9 \xE2\x80\x94 yesterday", kRef, kRefDow);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].index, 7u);
}

TEST(SpokenDates, HostileInputGivesAResultQuickly) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  EXPECT_NO_THROW(extractSpokenDates(bytes + "\xC3(\xED\xA0\x80 yesterday", kRef, kRefDow));
  const auto repaired = extractSpokenDates("\xFF yesterday", kRef, kRefDow);
  ASSERT_EQ(repaired.size(), 1u);
  EXPECT_EQ(repaired[0].index, 2u);

  // Long runs that a backtracking pattern could stall on.
  const std::vector<std::string> runs = {
      "may " + std::string(200000, 'a') + "5",
      "the " + std::string(200000, ' ') + "x",
      std::string(200000, '1') + " days",
      "in " + std::string(100000, '\t') + "ten",
  };
  for (const std::string& run : runs) EXPECT_NO_THROW(extractSpokenDates(run, kRef, kRefDow));
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "today 3/4 ";
  EXPECT_EQ(extractSpokenDates(many, kRef, kRefDow).size(), 40000u);
}

// What depends on the way a phrase looks is read only once a direction is given; what does not
// reads alike in all three.
TEST(SpokenDates, DirectionDecidesOnlyThePhrasesThatNeedOne) {
  struct Row {
    const char* text;
    const char* unknown;  // nullptr: no day
    const char* past;
    const char* future;
  };
  const std::vector<Row> rows = {
      {"Tuesday", nullptr, "2026-03-03", "2026-03-10"},
      {"Wednesday", nullptr, "2026-02-25", "2026-03-11"},
      {"on Friday", "2026-02-27", "2026-02-27", "2026-03-06"},
      {"this Friday", "2026-03-06", "2026-02-27", "2026-03-06"},
      {"the 4th", nullptr, "2026-03-04", "2026-03-04"},  // the call's own day, either way
      {"the 5th", nullptr, "2026-02-05", "2026-03-05"},
      {"Christmas", "2025-12-25", "2025-12-25", "2026-12-25"},
      {"the first of April", "2026-04-01", "2025-04-01", "2026-04-01"},
      {"the first of May", "2025-05-01", "2025-05-01", "2026-05-01"},
      {"last Christmas", "2025-12-25", "2025-12-25", "2025-12-25"},
      {"the day after tomorrow", "2026-03-06", "2026-03-06", "2026-03-06"},
      {"last Tuesday", "2026-03-03", "2026-03-03", "2026-03-03"},
  };
  for (const Row& r : rows) {
    const auto found = findSpokenDates(r.text, kRef, kRefDow);
    ASSERT_EQ(found.size(), 1u) << r.text;
    EXPECT_EQ(found[0].spoken, r.text);
    EXPECT_EQ(found[0].dateFor(DateDirection::unknown).value_or("none"),
              r.unknown ? r.unknown : "none")
        << r.text;
    EXPECT_EQ(found[0].past.value_or("none"), r.past) << r.text;
    EXPECT_EQ(found[0].future.value_or("none"), r.future) << r.text;
  }
  EXPECT_TRUE(extractSpokenDates("Tuesday", kRef, kRefDow).empty());
  const auto ahead = extractSpokenDates("Tuesday", kRef, kRefDow, DateDirection::future);
  ASSERT_EQ(ahead.size(), 1u);
  EXPECT_EQ(ahead[0].date, "2026-03-10");
}

// Where two forms' matches overlap, only the longer phrase is kept, and a longer phrase that
// names no day keeps the shorter ones inside it from naming one.
TEST(SpokenDates, OverlappingPhrasesAreReadWholeOrNotAtAll) {
  expectCases({
      {"the day before yesterday", "2026-03-02", "the day before yesterday"},
      {"twenty-one days ago", "2026-02-11", "twenty-one days ago"},
      {"a week ago yesterday", "2026-02-24"},
      {"a few days ago", nullptr},
      {"three weeks and two days ago", nullptr},
      {"1 1/2 weeks ago", nullptr},
      {"the fifth Monday of February", nullptr},
      {"in a week or two", nullptr},
      {"March 3rd of last year", "2025-03-03", "March 3rd of last year"},
      {"March 3rd, 2024 last year", "2024-03-03", "March 3rd, 2024"},  // a written year stands
      {"June yesterday", "2026-03-03", "yesterday"},  // a form's failed match claims nothing
      {"July 4th weekend", nullptr},
      {"a week from this Friday", "2026-03-13"},
      {"a week ago last Friday", "2026-02-20"},
      {"may 5 days ago", "2026-02-27", "5 days ago"},
  });
  // Phrases side by side stay apart.
  const auto found = extractSpokenDates("the day before yesterday and tomorrow", kRef, kRefDow);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].date, "2026-03-02");
  EXPECT_EQ(found[1].date, "2026-03-05");
  EXPECT_EQ(found[1].index, 29u);
}

TEST(SpokenDates, LongRunsOfTheNewFormsWordsStayLinear) {
  const std::vector<std::string> pieces = {
      "twenty ", "the day ",    "a week from ", "monday ",        "the first ", "christmas ",
      "of the ", "new year's ", "last week ",   "in twenty one ", "1/",         "2024-",
  };
  for (const std::string& piece : pieces) {
    std::string run;
    while (run.size() < 200000) run += piece;
    EXPECT_NO_THROW(findSpokenDates(run + " days ago", kRef, kRefDow)) << piece;
  }
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "Tuesday the day before yesterday, ";
  EXPECT_EQ(extractSpokenDates(many, kRef, kRefDow, DateDirection::past).size(), 20000u);
}

TEST(SpokenDates, PatternTableCompiles) {
  for (const auto& p : ordovan::analysis::spokenDatePatterns()) {
    EXPECT_NO_THROW(ordovan::text::Regex(p.source, p.flags)) << p.name;
  }
}
