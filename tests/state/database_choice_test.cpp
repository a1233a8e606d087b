// The --database value: the two forms it takes, and what it refuses with a reason.

#include "server/state/database_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace wharfling::server::state {
namespace {

TEST(DatabaseChoiceTest, TakesSqlitePathsAndPostgresUrisAndRefusesTheRest) {
  using Kind = DatabaseChoice::Kind;
  struct Case {
    const char* value;
    bool ok;
    Kind kind;
    const char* expected;  // the file, the URI, or a part of the reason
  };
  const Case cases[] = {
      {"sqlite:/srv/photos/state.db", true, Kind::kSqlite, "/srv/photos/state.db"},
      {"sqlite:relative.db", true, Kind::kSqlite, "relative.db"},
      {"postgresql://parvault@db.example/photos", true, Kind::kPostgres,
       "postgresql://parvault@db.example/photos"},
      {"postgres:///photos?host=/run/postgresql", true, Kind::kPostgres,
       "postgres:///photos?host=/run/postgresql"},
      {"postgresql:///?service=parvault", true, Kind::kPostgres, "postgresql:///?service=parvault"},
      {"sqlite:", false, Kind::kSqlite, "needs the database file"},
      {"postgresql://parvault:secret@db.example/photos", false, Kind::kSqlite, ".pgpass"},
      {"postgresql://db.example/photos?password=secret", false, Kind::kSqlite, ".pgpass"},
      {"postgresql://db.example/photos?sslmod=require", false, Kind::kSqlite, "not a PostgreSQL URI"},
      {"mysql://db.example/photos", false, Kind::kSqlite, "sqlite:PATH or a postgresql:// URI"},
      {"/srv/photos/state.db", false, Kind::kSqlite, "sqlite:PATH or a postgresql:// URI"},
      {"", false, Kind::kSqlite, "sqlite:PATH or a postgresql:// URI"},
  };
  for (const Case& c : cases) {
    DatabaseChoice choice;
    std::string error;
    ASSERT_EQ(ParseDatabaseChoice(c.value, choice, error), c.ok) << c.value << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.expected), std::string::npos) << c.value << ": " << error;
      EXPECT_EQ(error.find("secret"), std::string::npos) << "the password is not repeated: " << error;
      continue;
    }
    EXPECT_EQ(choice.kind, c.kind) << c.value;
    EXPECT_EQ(c.kind == Kind::kSqlite ? choice.sqliteFile.string() : choice.conninfo, c.expected);
  }
}

}  // namespace
}  // namespace wharfling::server::state
