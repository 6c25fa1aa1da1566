// The data layout and JSON lines over a typed table: names instead of headers, oldest row first,
// typed values, ISO times, and what csv and JSON cannot hold.

#include "tools/export/data_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "view/columns.h"

namespace vavazav::test {
namespace {

using tools::OutputFormat;
using view::ColumnType;

std::string Iso(int64_t seconds) {
  char text[32];
  return std::string(text, tools::WriteIsoDateTime(text, seconds));
}

TEST(DataLayoutTest, IsoDatesAndTimes) {
  EXPECT_EQ(Iso(0), "1970-01-01");
  EXPECT_EQ(Iso(1704672000), "2024-01-08");
  EXPECT_EQ(Iso(1704672000 + 9 * 3600 + 30 * 60 + 4), "2024-01-08 09:30:04");
  EXPECT_EQ(Iso(951782400), "2000-02-29");  // a leap day of a century year
  EXPECT_EQ(Iso(-1), "1969-12-31 23:59:59");
  EXPECT_EQ(Iso(-86400 * 365), "1969-01-01");
  EXPECT_EQ(Iso(253402300799), "9999-12-31 23:59:59");
}

// A table as a presenter fills it: a grid-only column first, then one column of each type.
view::Table Filled() {
  view::Table table;
  const auto add = [&table](const char* name, ColumnType type) -> view::TableColumn& {
    view::TableColumn& c = table.columns.emplace_back();
    c.header = "表头";
    c.name = name;
    c.type = type;
    return c;
  };
  view::TableColumn& number = table.columns.emplace_back();  // the grid's row number
  number.type = ColumnType::kInt;
  add("time", ColumnType::kDateTime);
  add("price", ColumnType::kFloat32);
  add("sum", ColumnType::kDouble);
  add("count", ColumnType::kInt);
  add("is_buy", ColumnType::kBool);
  add("note", ColumnType::kText);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int64_t time;
    float price;
    double sum;
    int64_t count;
    bool buy;
    const char* note;
  } rows[] = {
      {1704672000, 6.98f, 699670213.0, 12, true, "a,\"b\""},
      {1704672000 + 34200, nan, 0.1, -3, false, "tab\there\n平安"},
      {1704672000 + 34260, -inf, 1e-7, 0, false, ""},
  };
  for (const auto& r : rows) {
    table.columns[0].Append(table.rows + 1);
    table.columns[1].Append(r.time);
    table.columns[2].Append(r.price);
    table.columns[3].Append(r.sum);
    table.columns[4].Append(r.count);
    table.columns[5].Append(r.buy);
    table.columns[6].Append(std::string(r.note));
    ++table.rows;
  }
  table.shaped = true;
  table.newest_first_in_grid = true;  // the data layout keeps the table's order all the same
  return table;
}

TEST(DataLayoutTest, CsvTsvAndJsonLinesOfEveryType) {
  const view::Table table = Filled();
  const struct {
    OutputFormat format;
    const char* key;
    std::string expected;
  } cases[] = {
      {OutputFormat::kCsv, "",
       "time,price,sum,count,is_buy,note\r\n"
       "2024-01-08,6.98,699670213,12,true,\"a,\"\"b\"\"\"\r\n"
       "2024-01-08 09:30:00,,0.1,-3,false,\"tab\there\n平安\"\r\n"
       "2024-01-08 09:31:00,-inf,1E-7,0,false,\r\n"},
      {OutputFormat::kTsv, "SZ000001",
       "key\ttime\tprice\tsum\tcount\tis_buy\tnote\n"
       "SZ000001\t2024-01-08\t6.98\t699670213\t12\ttrue\ta,\"b\"\n"
       "SZ000001\t2024-01-08 09:30:00\t\t0.1\t-3\tfalse\ttab here 平安\n"
       "SZ000001\t2024-01-08 09:31:00\t-inf\t1E-7\t0\tfalse\t\n"},
      {OutputFormat::kJsonl, "SZ000001",
       "{\"key\":\"SZ000001\",\"time\":\"2024-01-08\",\"price\":6.98,\"sum\":699670213,"
       "\"count\":12,\"is_buy\":true,\"note\":\"a,\\\"b\\\"\"}\n"
       "{\"key\":\"SZ000001\",\"time\":\"2024-01-08 09:30:00\",\"price\":null,\"sum\":0.1,"
       "\"count\":-3,\"is_buy\":false,\"note\":\"tab\\u0009here\\u000a平安\"}\n"
       "{\"key\":\"SZ000001\",\"time\":\"2024-01-08 09:31:00\",\"price\":null,\"sum\":1E-7,"
       "\"count\":0,\"is_buy\":false,\"note\":\"\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    std::string out;
    tools::AppendDataHeader(out, table, c.format, *c.key != '\0');
    tools::AppendDataRows(out, table, c.format, c.key);
    EXPECT_EQ(out, c.expected);
  }
  // The rows after those already written (--watch appends the new ones).
  std::string tail;
  tools::AppendDataRows(tail, table, OutputFormat::kCsv, "", 2);
  EXPECT_EQ(tail, "2024-01-08 09:31:00,-inf,1E-7,0,false,\r\n");
}

}  // namespace
}  // namespace vavazav::test
