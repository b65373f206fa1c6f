#include "common/protected_text.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::cmn {
namespace {

constexpr int kBlockBytes = 8;
constexpr int kKeyBytes = 16;

// RC2 and MD5 come from OpenSSL's legacy provider, which is loaded into a library context of
// our own so that the rest of the process keeps OpenSSL's default (non-legacy) algorithms.
struct Algorithms {
  OSSL_LIB_CTX* context = nullptr;
  EVP_CIPHER* rc2 = nullptr;
  EVP_MD* md5 = nullptr;
};

const Algorithms* LoadAlgorithms() {
  static const Algorithms* loaded = [] () -> const Algorithms* {
    auto* a = new Algorithms;
    a->context = OSSL_LIB_CTX_new();
    if (a->context == nullptr || OSSL_PROVIDER_load(a->context, "legacy") == nullptr ||
        OSSL_PROVIDER_load(a->context, "default") == nullptr)
      return nullptr;
    a->rc2 = EVP_CIPHER_fetch(a->context, "RC2-CBC", nullptr);
    a->md5 = EVP_MD_fetch(a->context, "MD5", nullptr);
    return a->rc2 != nullptr && a->md5 != nullptr ? a : nullptr;
  }();
  return loaded;
}

// Secrets (the pass phrase's bytes, the key, clear text) are wiped before their memory is let go.
void Wipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }
void Wipe(std::string& bytes) { Wipe(bytes.data(), bytes.size()); }
// The whole buffer, also what lies beyond the text's present end.
void Wipe(std::u16string& text) {
  text.resize(text.capacity());
  Wipe(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

std::optional<std::array<unsigned char, kKeyBytes>> KeyOf(const Algorithms& a, std::u16string_view passPhrase) {
  std::array<unsigned char, kKeyBytes> key{};
  unsigned int length = 0;
  std::string bytes = kiv::utf16le::ToBytes(passPhrase);
  const bool hashed = EVP_Digest(bytes.data(), bytes.size(), key.data(), &length, a.md5, nullptr) == 1;
  Wipe(bytes);
  if (!hashed || length != kKeyBytes) {
    Wipe(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

// A context ready to encrypt or decrypt with the pass phrase's key and the effective bits.
CipherContext Prepared(const ProtectSettings& settings, bool encrypt) {
  const Algorithms* a = LoadAlgorithms();
  if (a == nullptr || settings.passPhrase.empty()) return nullptr;
  auto key = KeyOf(*a, settings.passPhrase);
  CipherContext c(EVP_CIPHER_CTX_new());
  if (!key || !c) return nullptr;
  const std::array<unsigned char, kBlockBytes> iv{};
  std::size_t keyLength = kKeyBytes;
  std::size_t effectiveBits = static_cast<std::size_t>(settings.effectiveBits);
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &keyLength),
                               OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &effectiveBits),
                               OSSL_PARAM_construct_end()};
  const bool ready = EVP_CipherInit_ex2(c.get(), a->rc2, nullptr, nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
                     EVP_CIPHER_CTX_set_params(c.get(), params) == 1 &&
                     EVP_CipherInit_ex2(c.get(), nullptr, key->data(), iv.data(), encrypt ? 1 : 0, nullptr) == 1;
  Wipe(key->data(), key->size());
  return ready ? std::move(c) : nullptr;
}

std::optional<std::string> Run(EVP_CIPHER_CTX* c, std::string_view input) {
  std::string out(input.size() + kBlockBytes, '\0');
  int written = 0;
  int last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(c, o, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(c, o + written, &last) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

std::u16string Base64(std::string_view bytes) {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? static_cast<char16_t>(kBase64[(group >> (18 - 6 * k)) & 0x3F]) : u'=';
  }
  return out;
}

// Strict: whole groups of four, padding only at the end.
std::optional<std::string> FromBase64(std::u16string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char16_t c = text[i + k];
      if (c == u'=' && i + 4 == text.size() && k >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      const int v = Base64Value(c);
      if (v < 0 || padding > 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    for (int k = 0; k < 3 - padding; ++k) out += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
  }
  return out;
}

}  // namespace

ProtectSettings::~ProtectSettings() { Wipe(passPhrase); }

std::optional<ProtectSettings> ReadProtectSettings() {
  const std::filesystem::path file = kiv::machine::Current().root / "protect.ini";
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  std::string bytes;
  if (!kiv::files::ReadAll(file, bytes)) return std::nullopt;
  ProtectSettings settings;
  bool inSection = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::u16string line = kiv::text::Utf8ToUtf16(std::string_view(bytes).substr(start, end - start));
    start = end + 1;
    while (!line.empty() && kiv::text::IsSpace(line.back())) line.pop_back();
    std::size_t lead = 0;
    while (lead < line.size() && kiv::text::IsSpace(line[lead])) ++lead;
    line.erase(0, lead);
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      inSection = kiv::text::EqualsNoCase(line.substr(1, line.size() - 2), u"protect");
      continue;
    }
    const std::size_t eq = line.find(u'=');
    if (!inSection || eq == std::u16string::npos) continue;
    std::u16string key = line.substr(0, eq);
    while (!key.empty() && kiv::text::IsSpace(key.back())) key.pop_back();
    std::u16string_view value = std::u16string_view(line).substr(eq + 1);
    while (!value.empty() && kiv::text::IsSpace(value.front())) value.remove_prefix(1);
    if (kiv::text::EqualsNoCase(key, u"passphrase")) settings.passPhrase = value;
    if (kiv::text::EqualsNoCase(key, u"rc2bits")) settings.effectiveBits = kiv::text::ParseLong(value);
    Wipe(line);
  }
  Wipe(bytes);
  if (settings.passPhrase.empty() || (settings.effectiveBits != 128 && settings.effectiveBits != 40))
    return std::nullopt;
  return settings;
}

std::u16string Kiv_ProtectText(std::u16string_view clear, std::uint16_t millis, const ProtectSettings& settings) {
  if (clear.empty()) return {};
  bool lossy = false;
  std::string block = kiv::codepage::Utf16ToAnsi(clear, &lossy);
  // Each 8 bytes of clear text and time bytes become 8 bytes of ciphertext, 3 bytes 4 characters.
  const std::size_t cipherBytes = (block.size() + 2) / kBlockBytes * kBlockBytes + kBlockBytes;
  if (lossy || block.empty() || 1 + (cipherBytes + 2) / 3 * 4 > kMaxProtectedTextLength) return {};
  block += static_cast<char>(millis & 0xFF);
  block += static_cast<char>(millis >> 8);
  CipherContext c = Prepared(settings, true);
  auto cipher = c ? Run(c.get(), block) : std::nullopt;
  Wipe(block);
  if (!cipher) return {};
  return u"1" + Base64(*cipher);
}

std::optional<std::u16string> Kiv_UnprotectText(std::u16string_view protectedText, const ProtectSettings& settings) {
  if (protectedText.empty()) return std::nullopt;
  auto cipher = FromBase64(protectedText.substr(1));
  if (!cipher || cipher->empty() || cipher->size() % kBlockBytes != 0) return std::nullopt;
  CipherContext c = Prepared(settings, false);
  if (!c) return std::nullopt;
  auto block = Run(c.get(), *cipher);
  if (!block) return std::nullopt;
  std::optional<std::u16string> clear;
  if (block->size() >= 2) clear = kiv::codepage::AnsiToUtf16(std::string_view(*block).substr(0, block->size() - 2));
  Wipe(*block);
  return clear;
}

}  // namespace kiv::cmn
