// Lookups: a field's value is looked up in a master file on the terminal or, in real time, on
// the PC data server, and the record found fills other fields. From the LOOKUP and SELECT
// sections ("control id,section") and the sections they name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kivapp/control_map.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_mt.h"
#include "kivapp/message_numbers.h"
#include "kivapp/realtime_socket.h"

namespace kiv::app {

// Results of a lookup: 0 found, else the number of the message that tells why not.
namespace lookup_error {
inline constexpr std::uint32_t kConnectFailed = 11005;
inline constexpr std::uint32_t kSendFailed = 11006;
inline constexpr std::uint32_t kNoReply = 11007;
inline constexpr std::uint32_t kNoMasterFile = 11008;
inline constexpr std::uint32_t kNotFound = 11009;
static_assert(message_numbers::AllShown(kConnectFailed, kSendFailed, kNoReply, kNoMasterFile, kNotFound));
}  // namespace lookup_error

class CKivLookup {
 public:
  // ERR: what a missing record does.
  enum ErrorMode : std::uint8_t { kError = 0, kWarn = 1, kAsk = 2, kIgnore = 3 };

  CKivLookup() = default;
  virtual ~CKivLookup();
  CKivLookup(const CKivLookup&) = delete;
  CKivLookup& operator=(const CKivLookup&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  int IsLookup() const { return lookedUp_; }
  void SetLookedUp(std::uint8_t value) { lookedUp_ = value; }

  std::uint8_t RealTime() const { return realTime_; }
  std::uint8_t ErrorModeOf() const { return errorMode_; }
  std::uint8_t KeepLookedUp() const { return keepLookedUp_; }
  // SET: the record's field (from 0) for each target control, at the same index.
  const std::vector<std::uint16_t>& TargetControls() const { return targetControls_; }
  const std::vector<std::uint16_t>& SourceFields() const { return sourceFields_; }
  const std::u16string& Host() const { return host_; }
  std::int32_t Port() const { return port_; }
  const std::u16string& Command() const { return command_; }
  const std::u16string& Argument1() const { return argument1_; }
  const std::u16string& Argument2() const { return argument2_; }
  const std::u16string& FileName() const { return fileName_; }
  // "[section] key" of the first key of the definition too long to be read; empty when it was
  // read whole. Such a lookup refuses every value (11080).
  const std::u16string& UnreadableKey() const { return unreadableKey_; }

 private:
  friend class CKivLookupMan;

  std::uint8_t realTime_ = 0;
  std::uint8_t lookedUp_ = 0;
  std::uint8_t errorMode_ = kError;
  std::uint8_t keepLookedUp_ = 0;
  std::vector<std::uint16_t> targetControls_;
  std::vector<std::uint16_t> sourceFields_;
  std::u16string host_ = u"localhost";
  std::int32_t port_ = 0;
  std::u16string command_;
  std::u16string argument1_;
  std::u16string argument2_;
  std::u16string fileName_;
  std::u16string unreadableKey_;
  // The master file, found and mapped at the first lookup and kept while it can be read.
  mutable std::unique_ptr<CKivMT> master_;
};

class CKivLookupMan {
 public:
  CKivLookupMan() = default;
  virtual ~CKivLookupMan();
  CKivLookupMan(const CKivLookupMan&) = delete;
  CKivLookupMan& operator=(const CKivLookupMan&) = delete;

  // LOOKUP and then SELECT are read into the same manager; a later entry replaces an earlier one.
  int ReadSpec(CKivIni& ini, const char16_t* section);
  CKivLookup* GetAt(std::uint32_t controlId) const { return lookups_.GetAt(controlId); }
  const ControlMap<CKivLookup>::Items& GetItems() const { return lookups_.GetItems(); }

  // 0 and the record (TAB-separated fields), or a message number with that message's text as
  // record (for 11080 with the line not read below it). 0 and nothing done for a field without
  // a lookup.
  std::uint32_t LookupRecord(std::uint32_t controlId, std::u16string_view key, std::u16string& record) const;
  // 0, 11008 (master file missing, without a header, or no master file) or 11009. The file's path
  // is found once per definition and the file kept mapped between lookups; a lookup costs one
  // stat while the file stays as it is.
  std::uint32_t LookupLocalFile(const CKivLookup* lookup, std::u16string_view key, std::u16string& record) const;
  // 0, 11005, 11006, 11007 or 11009.
  std::uint32_t LookupRemote(const CKivLookup* lookup, std::u16string_view key, std::u16string& record) const;

  void SetLookup(std::uint32_t controlId, std::uint8_t value);
  void Clear();

  // For hosts and tests that need other bounds than the data server's usual ones.
  void SetRealtimeTimeouts(const RealtimeTimeouts& timeouts) { timeouts_ = timeouts; }

 private:
  ControlMap<CKivLookup> lookups_;
  RealtimeTimeouts timeouts_;
};

}  // namespace kiv::app
