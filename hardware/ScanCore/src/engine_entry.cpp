/*
 * Runs a decode wait for an engine and turns its outcome into that engine's result codes and the
 * caller's buffers. Wait and WaitRaw share WaitInDecodeMode, which takes the number of reads and
 * the separator from the stored DecodeMode values; the first then writes UTF-16 text, the second
 * code page bytes. On a timeout or a cancel both return before they touch an output.
 */
#include "engine_entry.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace kiv::scancore::entry {
namespace {

// Waits for the reads the decode mode asks for ({mode, count, separator}); joined holds them
// as one text.
Waited WaitInDecodeMode(win::DWORD timeoutMs, Callback callback, std::vector<Read>& reads, std::u16string& joined) {
  const std::vector<std::uint32_t> mode = Values("DecodeMode");
  // Mode {1, 3, 44} asks for three different reads joined by commas; {0, 3, 44} asks for one. With
  // nothing stored it is one read, and the separator is '/'.
  const std::uint32_t count = mode.size() >= 2 && mode[0] != 0 ? mode[1] : 1;
  const char16_t separator = mode.size() >= 3 ? static_cast<char16_t>(mode[2]) : u'/';
  const Waited waited =
      WaitForDecode(timeoutMs, count, callback == nullptr ? std::function<bool()>() : [callback] { return callback() != 0; },
                    &reads);
  if (waited == Waited::Read) joined = Joined(reads, separator);
  return waited;
}

// Identifiers beyond the 64th are dropped, and places after the last read keep what the caller had
// there.
void PutIdentifiers(const std::vector<Read>& reads, win::BYTE* identifiers) {
  constexpr std::size_t kIdentifiers = 64;  // the callers' identifier arrays
  if (identifiers != nullptr)
    for (std::size_t i = 0; i < reads.size() && i < kIdentifiers; ++i) identifiers[i] = static_cast<win::BYTE>(reads[i].identifier);
}

}  // namespace

std::int32_t Wait(win::DWORD timeoutMs, char16_t* text, win::BYTE* identifiers, Callback callback, std::int32_t read,
                  std::int32_t timedOut, std::int32_t cancelled) {
  constexpr std::size_t kTextCharacters = 1024;
  std::vector<Read> reads;
  std::u16string joined;
  const Waited waited = WaitInDecodeMode(timeoutMs, callback, reads, joined);
  if (waited == Waited::TimedOut) return timedOut;
  if (waited == Waited::Cancelled) return cancelled;
  if (text != nullptr) {
    // One place is kept for the terminator, so at most 1023 characters of the joined text get
    // through.
    const std::size_t n = std::min(joined.size(), kTextCharacters - 1);
    std::copy_n(joined.begin(), n, text);
    text[n] = u'\0';
  }
  PutIdentifiers(reads, identifiers);
  return read;
}

std::int32_t WaitRaw(win::DWORD timeoutMs, win::BYTE* data, win::BYTE* identifiers, win::DWORD* length,
                     Callback callback, std::int32_t read, std::int32_t timedOut, std::int32_t cancelled) {
  constexpr std::size_t kDataBytes = 4096;
  std::vector<Read> reads;
  std::u16string joined;
  const Waited waited = WaitInDecodeMode(timeoutMs, callback, reads, joined);
  if (waited == Waited::TimedOut) return timedOut;
  if (waited == Waited::Cancelled) return cancelled;
  const std::string bytes = kiv::codepage::Utf16ToAnsi(joined);
  // No terminator is written in this form; the number put in *length is what marks the end of the
  // data.
  const std::size_t n = std::min(bytes.size(), kDataBytes);
  if (data != nullptr) std::copy_n(bytes.begin(), n, data);
  if (length != nullptr) *length = static_cast<win::DWORD>(n);
  PutIdentifiers(reads, identifiers);
  return read;
}

}  // namespace kiv::scancore::entry
