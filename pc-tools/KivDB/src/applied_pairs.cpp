#include "applied_pairs.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <vector>

#include "kivdb/upload_files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/text/secret.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr char16_t kCreate[] =
    u"CREATE TABLE IF NOT EXISTS \"kiv$applied\" (name VARCHAR(300) NOT NULL, digest VARCHAR(64) NOT NULL, "
    u"ok INTEGER NOT NULL, PRIMARY KEY (name, digest))";
constexpr char16_t kProbe[] = u"SELECT count(*) FROM \"kiv$applied\" WHERE 1 = 0";
constexpr char16_t kLookUp[] = u"SELECT ok FROM \"kiv$applied\" WHERE name = ? AND digest = ?";
constexpr char16_t kRecord[] = u"INSERT INTO \"kiv$applied\" (name, digest, ok) VALUES (?, ?, CAST(? AS INTEGER))";
// The empty third column ends each row: the rows of a selection come back touching.
constexpr char16_t kTerminalRows[] = u"SELECT digest, name, '' FROM \"kiv$applied\" WHERE name LIKE ? ESCAPE '!'";
constexpr char16_t kForget[] = u"DELETE FROM \"kiv$applied\" WHERE name = ? AND digest = ?";
// Values a selection returns are cut at this length: a name that long may not be whole.
constexpr std::size_t kWholeValueChars = 255;

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::int64_t LastWriteNs(const std::u16string& path) {
  const auto host = kiv::machine::ToHostPath(path);
  struct stat info{};
  if (!host || ::stat(host->c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::u16string LikePrefix(std::u16string_view prefix) {
  std::u16string pattern;
  for (const char16_t c : prefix) {
    if (c == u'_' || c == u'%' || c == u'!') pattern += u'!';
    pattern += c;
  }
  return pattern + u'%';
}

}  // namespace

std::u16string PairDigest(std::string_view headerBytes, std::string_view dataBytes, std::int64_t dataWrittenNs) {
  const std::string written = std::to_string(dataWrittenNs);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  const bool made = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(context.get(), headerBytes.data(), headerBytes.size()) == 1 &&
                    EVP_DigestUpdate(context.get(), dataBytes.data(), dataBytes.size()) == 1 &&
                    EVP_DigestUpdate(context.get(), written.data(), written.size()) == 1 &&
                    EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
  if (!made) return {};
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

std::u16string PairDigestOf(const std::u16string& dataFile, std::string_view dataBytes) {
  std::u16string header = dataFile;
  kiv::path::RenameExtension(header, u".hdr");
  std::string headerBytes;
  ReadFileBytes(header, headerBytes);
  return PairDigest(headerBytes, dataBytes, LastWriteNs(dataFile));
}

void PendingPairs::Add(const std::u16string& name, const std::u16string& digest) {
  digests[kiv::text::ToUpper(name)] = digest;
}

bool PendingPairs::Settled(std::u16string_view name, std::u16string_view digest) const {
  const std::u16string upper = kiv::text::ToUpper(name);
  if (upper.compare(0, prefix.size(), kiv::text::ToUpper(prefix)) != 0) return false;
  const auto found = digests.find(upper);
  return found == digests.end() || (!found->second.empty() && found->second != digest);
}

bool EnsureRecordTable(CKivOdbc& odbc) {
  std::u16string result;
  if (odbc.Select(SqlStatement{kProbe, {}, StatementScope::Own}, result) == kOdbcOk) {
    odbc.Commit(true);
    return true;
  }
  odbc.Commit(false);
  const bool made = odbc.ExecDirect(SqlStatement{kCreate, {}, StatementScope::Own}, result) == kOdbcOk;
  odbc.Commit(made);
  return made;
}

std::u16string NoRecordTableNotice(const SourceTarget& target) {
  return u"The data source " + kiv::secret::MaskSecrets(target.kind == SourceKind::Odbc
                                                           ? target.driverConnect
                                                           : kiv::text::Utf8ToUtf16(target.hostPath.string())) +
         u" has no table \"kiv$applied\", and its user may not make it: every upload to it fails (8105) until the "
         u"database's owner runs " + kCreate + u" and grants the user SELECT, INSERT and DELETE on it.";
}

bool LookUpApplied(CKivOdbc& odbc, const AppliedKey& key, bool& found, std::int32_t& ok) {
  found = false;
  ok = 0;
  std::u16string rows;
  if (odbc.Select(SqlStatement{kLookUp, {key.name, key.digest}, StatementScope::Own}, rows) != kOdbcOk) return false;
  found = !rows.empty();
  if (found) ok = kiv::text::ParseLong(rows);
  return true;
}

bool RecordApplied(CKivOdbc& odbc, const AppliedKey& key, std::int32_t ok) {
  std::u16string result;
  return odbc.ExecDirect(SqlStatement{kRecord, {key.name, key.digest, kiv::text::Utf8ToUtf16(std::to_string(ok))},
                                      StatementScope::Own},
                         result) == kOdbcOk;
}

bool ForgetSettled::Run(CKivOdbc& odbc) {
  // Failures leave rows, which only keep the same copies from being stored again: the other
  // units of the transaction go on. A source without the table has nothing to forget.
  std::u16string rows;
  if (odbc.Select(SqlStatement{kTerminalRows, {LikePrefix(pending_.prefix)}, StatementScope::Own}, rows) != kOdbcOk)
    return true;
  std::vector<std::u16string_view> values;
  for (std::size_t start = 0;;) {
    const std::size_t tab = rows.find(u'\t', start);
    values.push_back(std::u16string_view(rows).substr(start, tab == std::u16string::npos ? tab : tab - start));
    if (tab == std::u16string::npos) break;
    start = tab + 1;
  }
  // Digest and name per row, then the empty end; a name holding a TAB would shift the pairs.
  if (values.size() % 2 != 1) return true;
  std::vector<AppliedKey> settled;
  for (std::size_t v = 0; v + 1 < values.size(); v += 2) {
    const std::u16string_view digest = values[v];
    const std::u16string_view name = values[v + 1];
    if (digest.size() != 64 || digest.find_first_not_of(u"0123456789abcdef") != std::u16string_view::npos) return true;
    if (name.size() < kWholeValueChars && pending_.Settled(name, digest))
      settled.push_back(AppliedKey{std::u16string(name), std::u16string(digest)});
  }
  for (const AppliedKey& key : settled) {
    std::u16string result;
    odbc.ExecDirect(SqlStatement{kForget, {key.name, key.digest}, StatementScope::Own}, result);
  }
  return true;
}

}  // namespace kiv::db
