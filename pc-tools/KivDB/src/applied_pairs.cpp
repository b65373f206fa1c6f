#include "applied_pairs.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr char16_t kCreate[] =
    u"CREATE TABLE IF NOT EXISTS \"kiv$applied\" (name VARCHAR(300) NOT NULL, digest VARCHAR(64) NOT NULL, "
    u"ok INTEGER NOT NULL, PRIMARY KEY (name, digest))";
constexpr char16_t kLookUp[] = u"SELECT ok FROM \"kiv$applied\" WHERE name = ? AND digest = ?";
constexpr char16_t kRecord[] = u"INSERT INTO \"kiv$applied\" (name, digest, ok) VALUES (?, ?, CAST(? AS INTEGER))";
constexpr char16_t kForget[] = u"DELETE FROM \"kiv$applied\" WHERE name = ? AND digest = ?";

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::u16string PairDigest(std::string_view headerBytes, std::string_view dataBytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  const bool made = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(context.get(), headerBytes.data(), headerBytes.size()) == 1 &&
                    EVP_DigestUpdate(context.get(), dataBytes.data(), dataBytes.size()) == 1 &&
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

bool LookUpApplied(CKivOdbc& odbc, const AppliedKey& key, bool& found, std::int32_t& ok) {
  found = false;
  ok = 0;
  std::u16string rows;
  // The table is made on first use; a user who may not make tables needs it made once by the
  // database's owner (kCreate).
  if (odbc.Select(SqlStatement{kLookUp, {key.name, key.digest}}, rows) != kOdbcOk) {
    std::u16string result;
    if (odbc.ExecDirect(SqlStatement{kCreate, {}}, result) != kOdbcOk) return false;
    rows.clear();
    if (odbc.Select(SqlStatement{kLookUp, {key.name, key.digest}}, rows) != kOdbcOk) return false;
  }
  found = !rows.empty();
  if (found) ok = kiv::text::ParseLong(rows);
  return true;
}

bool RecordApplied(CKivOdbc& odbc, const AppliedKey& key, std::int32_t ok) {
  std::u16string result;
  return odbc.ExecDirect(SqlStatement{kRecord, {key.name, key.digest, kiv::text::Utf8ToUtf16(std::to_string(ok))}},
                         result) == kOdbcOk;
}

bool ForgetApplied::Run(CKivOdbc& odbc) {
  std::u16string result;
  // A failure leaves the row, which only keeps the same bytes from being stored again: the
  // other units of the transaction go on.
  odbc.ExecDirect(SqlStatement{kForget, {key_.name, key_.digest}}, result);
  return true;
}

}  // namespace kiv::db
