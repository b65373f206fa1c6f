#include "postgres_tree.h"

#include <pg_query.h>

#include <memory>
#include <string_view>

namespace kiv::db {
namespace {

struct SplitFree {
  void operator()(PgQuerySplitResult* r) const {
    pg_query_free_split_result(*r);
    delete r;
  }
};
struct ParseFree {
  void operator()(PgQueryParseResult* r) const {
    pg_query_free_parse_result(*r);
    delete r;
  }
};

// Walks the parser's tree as libpg_query writes it in JSON: a node is an object with one key,
// its type ("SelectStmt", "FuncCall", ...: the keys that begin with a capital letter); fields
// are keys in lower case. Any text the walk cannot read fails the whole reading.
class TreeWalk {
 public:
  TreeWalk(std::string_view json, PostgresReading& out) : json_(json), out_(out) {}

  bool Walk() {
    if (!Value(0)) return false;
    Blanks();
    return at_ == json_.size();
  }

 private:
  // Deeper trees come only from texts longer than a request or header can be.
  static constexpr int kMaxDepth = 4000;

  void Blanks() {
    while (at_ < json_.size() && (json_[at_] == ' ' || json_[at_] == '\n' || json_[at_] == '\t' || json_[at_] == '\r')) ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ >= json_.size() || json_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Next(char c) {
    Blanks();
    return at_ < json_.size() && json_[at_] == c;
  }

  bool String(std::string& out) {
    if (!Take('"')) return false;
    out.clear();
    while (at_ < json_.size()) {
      const char c = json_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= json_.size()) return false;
      const char e = json_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          // Names are compared with the allow-list's plain names; any other text matches none.
          if (json_.size() - at_ < 4) return false;
          at_ += 4;
          out += '?';
          break;
        default: return false;
      }
    }
    return false;
  }

  bool Scalar() {
    Blanks();
    const std::size_t start = at_;
    while (at_ < json_.size() && json_[at_] != ',' && json_[at_] != '}' && json_[at_] != ']' && json_[at_] != ' ')
      ++at_;
    return at_ > start;
  }

  bool Value(int depth) {
    if (depth > kMaxDepth) return false;
    if (Next('{')) return Object(depth + 1);
    if (Next('[')) {
      Take('[');
      if (Take(']')) return true;
      do {
        if (!Value(depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (Next('"')) {
      std::string text;
      return String(text);
    }
    return Scalar();
  }

  bool Object(int depth) {
    Take('{');
    if (Take('}')) return true;
    do {
      std::string name;
      if (!String(name) || !Take(':')) return false;
      Note(name);
      if (name == "FuncCall") {
        if (!Call(depth)) return false;
      } else if (!Value(depth)) {
        return false;
      }
    } while (Take(','));
    return Take('}');
  }

  // A key: a node type, or a field that matters.
  void Note(const std::string& name) {
    if (name == "intoClause") out_.storesRows = true;
    const bool nodeType = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
    if (!nodeType || name.size() < 4 || name.compare(name.size() - 4, 4, "Stmt") != 0) return;
    if (out_.kind.empty()) {
      out_.kind = name;
    } else {
      out_.nestedKinds.push_back(name);
    }
  }

  // {"funcname":[{"String":{"sval":"..."}}, ...], ...}: the name's parts, then the rest walked.
  bool Call(int depth) {
    if (!Take('{')) return false;
    std::vector<std::string> name;
    if (Take('}')) return false;  // a call without a name is not one the parser writes
    do {
      std::string field;
      if (!String(field) || !Take(':')) return false;
      Note(field);
      if (field == "funcname") {
        if (!Take('[')) return false;
        do {
          std::string string, sval, part;
          if (!Take('{') || !String(string) || string != "String" || !Take(':') || !Take('{') || !String(sval) ||
              sval != "sval" || !Take(':') || !String(part) || !Take('}') || !Take('}'))
            return false;
          name.push_back(part);
        } while (Take(','));
        if (!Take(']')) return false;
      } else if (!Value(depth)) {
        return false;
      }
    } while (Take(','));
    if (name.empty()) return false;
    out_.functions.push_back(std::move(name));
    return Take('}');
  }

  std::string_view json_;
  std::size_t at_ = 0;
  PostgresReading& out_;
};

}  // namespace

PostgresReading ReadPostgres(const std::string& sql) {
  PostgresReading reading;
  const std::unique_ptr<PgQuerySplitResult, SplitFree> split(new PgQuerySplitResult(pg_query_split_with_parser(sql.c_str())));
  if (split->error != nullptr) return reading;
  reading.statements = static_cast<std::size_t>(split->n_stmts);
  if (reading.statements != 1) {
    reading.read = true;
    return reading;
  }
  const std::unique_ptr<PgQueryParseResult, ParseFree> parsed(new PgQueryParseResult(pg_query_parse(sql.c_str())));
  if (parsed->error != nullptr || parsed->parse_tree == nullptr) return reading;
  // {"version":...,"stmts":[{"stmt":{"<Kind>":{...}}}]}
  reading.read = TreeWalk(parsed->parse_tree, reading).Walk();
  return reading;
}

}  // namespace kiv::db
