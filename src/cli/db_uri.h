// A PostgreSQL connection URI as libpq reads it
// (postgresql://user:password@host:port/dbname?key=value&...), taken apart
// into the keyword/value pairs libpq also takes, so that it reaches the
// server whatever the SQL driver does with its own connection fields. The
// program's own query key `counter` names the serial counter and is taken
// out: libpq refuses keys it does not know.
#ifndef TAKT_CLI_DB_URI_H_
#define TAKT_CLI_DB_URI_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace taktm {

// Whether `text` is a database URI rather than a file name.
bool IsDatabaseUri(const std::string& text);

// Where, in a --serial target, a `:WIDTH[:FORMAT]` suffix may begin: past
// the URI's host and port (their colons are the URI's own), or 0 for a file.
// A URI without a path ("postgresql://host:5432") takes no suffix.
size_t SerialSuffixFloor(const std::string& target);

struct DatabaseUri {
  // libpq's keywords and values, percent-decoded, in the URI's order.
  std::vector<std::pair<std::string, std::string>> params;
  std::optional<std::string> counter;  // ?counter=NAME
  // The URI as it may be shown: the password replaced by "***".
  std::string shown;
};

// Nothing, with `error` set, for a URI libpq would not read either.
std::optional<DatabaseUri> ParseDatabaseUri(const std::string& text,
                                            std::string* error);

}  // namespace taktm

#endif  // TAKT_CLI_DB_URI_H_
