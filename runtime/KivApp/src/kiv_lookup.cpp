#include "kivapp/kiv_lookup.h"

#include <array>

#include "kivapp/kiv_msg.h"
#include "kivapp/lookup_query.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "rule_sections.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// Room for a master-file record and its terminator.
constexpr std::int32_t kRecordCapacity = 2048;
// The data server's reply, terminator included.
constexpr std::size_t kReplyCapacityBytes = 4096;

static constexpr std::array<NamedCode, 3> kErrorModes{{{u"w", CKivLookup::kWarn},
                                                       {u"q", CKivLookup::kAsk},
                                                       {u"n", CKivLookup::kIgnore}}};

std::uint32_t Failure(std::uint32_t number, std::u16string& record) {
  record = KivMsg_GetMsg(static_cast<std::int32_t>(number));
  return number;
}

}  // namespace

CKivLookup::~CKivLookup() = default;

int CKivLookup::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (ini.MoveSection(section) < 0) return 1;
  const std::size_t dropped = ini.DroppedKeyCount();
  ini.GetValue(u"REALTIME", std::uint8_t{0}, realTime_);
  ini.GetValue(u"FILENAME", u"", fileName_);
  ini.GetValue(u"IP", u"localhost", host_);
  ini.GetValue(u"PORT", std::int32_t{0}, port_);
  ini.GetValue(u"CMD", u"", command_);
  ini.GetValue(u"ARG1", u"", argument1_);
  ini.GetValue(u"ARG2", u"", argument2_);
  std::u16string text;
  ini.GetValue(u"SET", u"", text);
  // Every item is a pair, so an empty SET still gives one: control 0, field 0.
  for (const std::u16string& pair : SplitItems(text)) {
    const std::size_t equals = pair.find(u'=');
    const std::u16string_view view(pair);
    targetControls_.push_back(static_cast<std::uint16_t>(kiv::text::ParseLong(view.substr(0, equals))));
    sourceFields_.push_back(static_cast<std::uint16_t>(
        equals == std::u16string::npos ? 0 : kiv::text::ParseLong(view.substr(equals + 1))));
  }
  ini.GetValue(u"ERR", u"", text);
  errorMode_ = static_cast<std::uint8_t>(CodeOfName(kErrorModes, kiv::text::ToLower(text), kError));
  ini.GetValue(u"LOOP_STATUS", std::uint8_t{0}, keepLookedUp_);
  // A key too long to be read (the fields it fills, the file or the query) would make the lookup
  // fill nothing, or the wrong fields, and pass: it refuses every value instead.
  unreadableKey_ = ini.TakeDropped(dropped, section);
  return 1;
}

CKivLookupMan::~CKivLookupMan() = default;

int CKivLookupMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadRuleSections(ini, section, lookups_);
  return 1;
}

std::uint32_t CKivLookupMan::LookupRecord(std::uint32_t controlId, std::u16string_view key,
                                          std::u16string& record) const {
  const CKivLookup* lookup = GetAt(controlId);
  if (lookup == nullptr) return 0;
  if (!lookup->UnreadableKey().empty()) {
    record = KivMsg_Unreadable(lookup->UnreadableKey());
    return static_cast<std::uint32_t>(kDefinitionUnreadable);
  }
  return lookup->RealTime() != 0 ? LookupRemote(lookup, key, record) : LookupLocalFile(lookup, key, record);
}

std::uint32_t CKivLookupMan::LookupLocalFile(const CKivLookup* lookup, std::u16string_view key,
                                             std::u16string& record) const {
  record.clear();
  // The master-file search takes the key up to its first NUL: such a key would find another.
  if (key.find(u'\0') != std::u16string_view::npos) return Failure(lookup_error::kNotFound, record);
  if (!lookup->master_) {
    const std::u16string path =
        FileExists(lookup->FileName()) ? lookup->FileName() : SiblingFile(u"MT", lookup->FileName());
    auto master = std::make_unique<CKivMT>();
    master->SetFileName(path.c_str());
    if (!master->GetFiledDefine()) return Failure(lookup_error::kNoMasterFile, record);
    lookup->master_ = std::move(master);
  }
  const std::int32_t found = lookup->master_->Lookup(key, record);
  if (found == -1) {
    // Gone, or no master file: the next lookup looks for the file again from its name.
    lookup->master_.reset();
    return Failure(lookup_error::kNoMasterFile, record);
  }
  // The record travels in a buffer of kRecordCapacity characters, terminator included.
  if (found != 1 || static_cast<std::int32_t>(record.size()) >= kRecordCapacity) {
    return Failure(lookup_error::kNotFound, record);
  }
  return 0;
}

std::uint32_t CKivLookupMan::LookupRemote(const CKivLookup* lookup, std::u16string_view key,
                                          std::u16string& record) const {
  record.clear();
  const std::optional<std::u16string> request =
      BuildLookupRequest(lookup->Command(), lookup->Argument1(), lookup->Argument2(), key);
  // A key that could change what the query does, or a request that would have to be cut, is
  // never sent.
  if (!request) return Failure(lookup_error::kSendFailed, record);
  std::u16string reply;
  const RealtimeResult result = RealtimeExchange(kiv::codepage::Utf16ToAnsi(lookup->Host()), lookup->Port(), *request,
                                                 reply, kReplyCapacityBytes, timeouts_);
  switch (result) {
    case RealtimeResult::ConnectFailed: return Failure(lookup_error::kConnectFailed, record);
    case RealtimeResult::SendFailed: return Failure(lookup_error::kSendFailed, record);
    case RealtimeResult::NoReply: return Failure(lookup_error::kNoReply, record);
    case RealtimeResult::Ok: break;
  }
  if (reply.empty()) return Failure(lookup_error::kNotFound, record);
  record = std::move(reply);
  return 0;
}

void CKivLookupMan::SetLookup(std::uint32_t controlId, std::uint8_t value) {
  if (CKivLookup* lookup = GetAt(controlId)) lookup->SetLookedUp(value);
}

void CKivLookupMan::Clear() {
  for (const auto& [id, lookup] : lookups_.GetItems()) lookup->SetLookedUp(0);
}

}  // namespace kiv::app
