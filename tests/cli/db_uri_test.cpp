// Database URIs: what libpq is given, what is shown, and where a --serial
// target's width and format begin among the URI's own colons.
#include "cli/db_uri.h"

#include <gtest/gtest.h>

#include "cli/cli_args.h"
#include "cli/file_roles.h"

namespace taktm {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

TEST(DbUriTest, PartsBecomeLibpqKeywords) {
  std::string error;
  auto uri = ParseDatabaseUri(
      "postgresql://line%40a:s%3Ac@db1:5433,db2/prod?sslmode=require"
      "&counter=flash%20A&host=/run/pg",
      &error);
  ASSERT_TRUE(uri) << error;
  // A later host replaces the URI's hosts; the counter is not libpq's.
  EXPECT_EQ(uri->params, (Params{{"user", "line@a"},
                                 {"password", "s:c"},
                                 {"port", "5433,"},
                                 {"dbname", "prod"},
                                 {"sslmode", "require"},
                                 {"host", "/run/pg"}}));
  EXPECT_EQ(uri->counter, "flash A");
  EXPECT_EQ(uri->shown,
            "postgresql://line%40a:***@db1:5433,db2/prod?sslmode=require"
            "&host=/run/pg");

  uri = ParseDatabaseUri("postgres://[::1]:5432/?password=x", &error);
  ASSERT_TRUE(uri) << error;
  EXPECT_EQ(uri->params,
            (Params{{"host", "::1"}, {"port", "5432"}, {"password", "x"}}));
  EXPECT_EQ(uri->shown, "postgres://[::1]:5432/?password=***");

  uri = ParseDatabaseUri("postgresql://", &error);
  ASSERT_TRUE(uri) << error;
  EXPECT_TRUE(uri->params.empty());

  for (const char* bad :
       {"postgresql://h:port/db", "postgresql://h/db?sslmode",
        "postgresql://h/d%zz", "postgresql://[::1/db", "postgresql://h/d%00",
        "postgresql://h/db?counter=", "mysql://h/db"}) {
    EXPECT_FALSE(ParseDatabaseUri(bad, &error)) << bad;
    EXPECT_NE(error.find("Неверный адрес базы данных"), std::string::npos);
  }
}

TEST(DbUriTest, SerialSuffixComesAfterTheHostsColons) {
  struct Case {
    const char* text;
    const char* target;
    int width;
    SerialFormat format;
  } cases[] = {
      {"0x10:postgresql://u:p@h:5432/db", "postgresql://u:p@h:5432/db", 4,
       SerialFormat::kBinary},
      {"0x10:postgresql://u:p@h:5432/db:8:dec", "postgresql://u:p@h:5432/db", 8,
       SerialFormat::kDecimal},
      {"0x10:postgresql:///db?host=/tmp/s&counter=a:2",
       "postgresql:///db?host=/tmp/s&counter=a", 2, SerialFormat::kBinary},
      // No path: the last colon is the host's port, never a width.
      {"0x10:postgresql://h:5432", "postgresql://h:5432", 4,
       SerialFormat::kBinary},
      {"0x10:postgresql://h:5432/:3", "postgresql://h:5432/", 3,
       SerialFormat::kBinary},
      {"0x10:serial.txt:3", "serial.txt", 3, SerialFormat::kBinary},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<SerialOption> s = ParseSerialOption(c.text, &error);
    ASSERT_TRUE(s) << c.text << ": " << error;
    EXPECT_EQ(s->file, c.target) << c.text;
    EXPECT_EQ(s->width, c.width) << c.text;
    EXPECT_EQ(s->format, c.format) << c.text;
  }
}

TEST(DbUriTest, OptionsAndRolesOfADatabase) {
  const std::string uri = "postgresql:///db?host=/tmp/s";
  ParsedArgs p =
      ParseCliArgs({"--serial", "0x10:" + uri, "--serial-name", "a", "--log",
                    uri, "--station", "st1", "write-flash", "x.bin"});
  ASSERT_TRUE(p.options) << p.error;
  EXPECT_EQ(p.options->serial_name, "a");
  EXPECT_EQ(p.options->station, "st1");
  // The counter and the log in one database are not one file in two roles.
  EXPECT_EQ(SharedFileError(*p.options), "");
  // Names for a database the options do not use are refused.
  EXPECT_FALSE(ParseCliArgs({"--serial", "0x10:c.txt", "--serial-name", "a",
                             "write-flash", "x.bin"})
                   .options);
  EXPECT_FALSE(ParseCliArgs({"--log", "log.jsonl", "--station", "s",
                             "write-flash", "x.bin"})
                   .options);
}

}  // namespace
}  // namespace taktm
