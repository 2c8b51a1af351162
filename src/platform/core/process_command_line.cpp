#include "platform/api/process.h"

namespace platform {

// The C runtime splits a command line at unquoted blanks; inside an
// argument 2n backslashes before a quote give n backslashes and the quote
// opens or closes quoting, 2n+1 give n backslashes and a literal quote, and
// backslashes before anything else are literal. So a quote inside is
// written with its backslashes doubled plus one, and the backslashes before
// the closing quote are doubled.
namespace {

bool needsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

void appendQuoted(const std::string& argument, std::string* line) {
  if (!needsQuotes(argument)) {
    *line += argument;
    return;
  }
  *line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = 2 * backslashes + 1;
    line->append(backslashes, '\\');
    backslashes = 0;
    *line += c;
  }
  line->append(2 * backslashes, '\\');
  *line += '"';
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += ' ';
    appendQuoted(argument, &line);
  }
  return line;
}

}  // namespace platform
