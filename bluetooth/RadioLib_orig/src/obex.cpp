// Object push: the terminal's server, the inbox folder, and pushes to the selected device.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "library.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"

namespace radio {
namespace {

using Key = kiv::registry::OwnedKey;

constexpr char16_t kUi[] = u"Software\\RXBT\\RX_UIF_SETTINGS";
constexpr win::DWORD kMaxFolder = 260;
constexpr std::array<win::DWORD, 5> kObjectTypes{1, 3, 5, 6, 255};

void PutWord(std::span<std::uint8_t> record, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4 && at + i < record.size(); ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The text and its terminator, as far as the record holds them.
void PutText(std::span<std::uint8_t> record, std::size_t at, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size() && at + 2 * i + 1 < record.size(); ++i) {
    record[at + 2 * i] = static_cast<std::uint8_t>(text[i]);
    record[at + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
}

std::u16string Folder() {
  char16_t buffer[kMaxFolder + 1] = {};
  return ReadObexFolder(buffer, kMaxFolder) == kOk ? std::u16string(buffer) : std::u16string();
}

}  // namespace

win::DWORD ReadObexFolder(char16_t* buffer, win::DWORD length) {
  const Key key = Key::Open(win::HKEY_CURRENT_USER, kUi, win::KEY_READ);
  if (!key) return kRegistryOpen;
  const auto folder = key.Text(u"INBOX_FOLDER");
  if (!folder) return kRegistryRead;
  if (length < folder->size() + 1) return kInvalidArgument;
  folder->copy(buffer, folder->size());
  buffer[folder->size()] = u'\0';
  return kOk;
}

win::DWORD StartObjectExchange() {
  Library& lib = Library::Get();
  if (rx_obex_initialize() < 0) return kGeneralFailure;
  lib.state |= kObex;
  std::array<std::uint8_t, kRxObexServiceRecordSize> record{};
  PutWord(record, 276, 3);
  record[286] = 21;
  PutText(record, 292, Folder());
  const RxObexSdpRoutine routines[3] = {&rx_obex_opp_default_add_sdp, &rx_obex_opp_default_service,
                                        &rx_obex_opp_default_del_sdp};
  std::memcpy(record.data() + 2340, routines, sizeof routines);
  int server = -1;
  if (rx_obex_register_service(record.data(), &server) < 0) return kGeneralFailure;
  {
    kiv::MutexLock lock(lib.connectionLock);
    lib.obexServer = server;
  }
  lib.state |= kPushServer;
  return rx_obex_service_set_user_data(server, &ObexServerRoutine) < 0 ? kGeneralFailure : kOk;
}

void EndObjectExchange(win::DWORD& failure) {
  Library& lib = Library::Get();
  if ((lib.state & kPushServer) != 0) {
    int server;
    {
      kiv::MutexLock lock(lib.connectionLock);
      server = lib.obexServer;
      lib.obexServer = -1;
    }
    if (rx_obex_deregister_service(server) < 0) failure = kGeneralFailure;
    lib.state &= ~kPushServer;
  }
  if ((lib.state & kObex) != 0) {
    if (rx_obex_deinitialize() < 0) failure = kGeneralFailure;
    lib.state &= ~kObex;
  }
}

}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_GetOBEXFolder(char16_t* buffer, win::DWORD length) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (buffer == nullptr) return radio::kInvalidArgument;
  return radio::ReadObexFolder(buffer, length);
}

win::DWORD RadioLib_SetOBEXFolder(const char16_t* folder) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (folder == nullptr || folder[0] != u'\\') return radio::kInvalidArgument;
  std::size_t length = 0;
  while (folder[length] != u'\0')
    if (++length > radio::kMaxFolder) return radio::kInvalidArgument;
  const radio::Key key = radio::Key::Create(win::HKEY_CURRENT_USER, radio::kUi);
  if (!key) return radio::kRegistryOpen;
  return key.SetText(u"INBOX_FOLDER", {folder, length}) == win::ERROR_SUCCESS ? radio::kOk : radio::kRegistryWrite;
}

win::DWORD RadioLib_SendOBEXFile(const char16_t* file, win::DWORD type) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  RxSockAddr target{};
  {
    kiv::MutexLock lock(lib.selectionLock);
    if ((lib.selection & 0x20) == 0) return radio::kNotSelected;
    target = lib.obex;
  }
  if (file == nullptr) return radio::kInvalidArgument;
  if (std::find(radio::kObjectTypes.begin(), radio::kObjectTypes.end(), type) == radio::kObjectTypes.end())
    return radio::kInvalidArgument;
  const std::u16string folder = radio::Folder();
  const std::u16string path = file[0] == u'\\' ? std::u16string(file) : folder + u"\\" + file;
  const win::HANDLE probe = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                            win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (probe == win::INVALID_HANDLE_VALUE) return radio::kGeneralFailure;
  win::CloseHandle(probe);

  std::array<std::uint8_t, kRxObexConnectRecordSize> record{};
  radio::PutWord(record, 0, 3);
  std::memcpy(record.data() + 4, target.address, 6);
  record[10] = static_cast<std::uint8_t>(target.channel);
  radio::PutText(record, 292, folder);
  int client = -1;
  if (int r = rx_obex_connect(record.data(), &client); r < 0) return radio::MapStackResult(r);
  lib.status |= radio::kPushRunning;
  const int pushed = rx_obex_opp_object_push(client, type, path.c_str(), 0);
  const int ended = rx_obex_disconnect(client);
  lib.status &= ~radio::kPushRunning;
  if (pushed < 0) return radio::MapStackResult(pushed);
  return ended < 0 ? radio::MapStackResult(ended) : radio::kOk;
}

}  // extern "C"
