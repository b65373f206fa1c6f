/*
 * Implements the registry calls on one text file per root key, in a folder of the current machine.
 * A handle stands for a root, a path and access rights, not for a loaded key: each read parses the
 * file anew and walks the path. Changes go through ChangeHive, which parses, edits and rewrites
 * the file in one locked update. A key deleted through one handle therefore turns up as
 * ERROR_KEY_DELETED at the next use of another. Results are returned as error codes.
 */
#include "platform/registry/registry.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/registry/registry_key.h"
#include "registry/registry_hive.h"

namespace win {
namespace {

using kiv::registry::Hive;
using kiv::registry::Key;
using kiv::registry::KeyPath;
using kiv::registry::Value;

// The name serves twice: as the stem of the hive's file name and as the first component of its key
// lines. OpenKey and Target point into the constant table below, so those pointers stay valid.
struct RootKey {
  HKEY hkey;
  const char16_t* name;
};
constexpr std::array<RootKey, 4> kRoots{{
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, u"HKEY_USERS"},
}};

// Holds a path and not a Key pointer, because the Hive that owns the keys is rebuilt for each
// call.
struct OpenKey : kiv::handles::Object {
  OpenKey(const RootKey* r, KeyPath p, REGSAM a) : root(r), path(std::move(p)), access(a) {}
  const RootKey* root;
  KeyPath path;  // below the root
  REGSAM access;
};

// What a handle stands for: a root key or a key opened earlier.
struct Target {
  // A copy of the handle's content, so it stays usable even if the handle is closed during the
  // call.
  const RootKey* root;
  KeyPath path;
  REGSAM access;
};

// Root handles are matched first and carry full access; any other value must be an open key, or
// the result is empty.
std::optional<Target> Resolve(HKEY hKey) {
  for (const RootKey& r : kRoots)
    if (r.hkey == hKey) return Target{&r, {}, KEY_ALL_ACCESS};
  if (auto key = kiv::handles::Get<OpenKey>(hKey)) return Target{key->root, key->path, key->access};
  return std::nullopt;
}

std::filesystem::path RegistryFolder() { return kiv::machine::Current().root / "registry"; }

std::filesystem::path HiveFile(const RootKey& root) {
  return RegistryFolder() / (kiv::text::Utf16ToUtf8(root.name) + ".reg");
}

// Appends the components of a subkey path; a trailing backslash is allowed.
LONG AppendSubKey(LPCWSTR subKey, KeyPath& path) {
  // A null or empty path adds nothing, so the caller ends up at the base key itself.
  if (!subKey || !*subKey) return ERROR_SUCCESS;
  std::u16string_view rest = subKey;
  if (rest.front() == u'\\') return ERROR_BAD_PATHNAME;
  while (!rest.empty()) {
    std::size_t cut = rest.find(u'\\');
    std::u16string_view part = rest.substr(0, cut);
    // Catches doubled backslashes. "A\B\" gives A and B and ends with an empty rest, while "A\\B"
    // stops here with A already appended, so a caller must drop the path on error.
    if (part.empty()) return ERROR_BAD_PATHNAME;
    path.emplace_back(part);
    // The npos test is needed because npos + 1 wraps to 0, which would keep the whole rest and
    // loop forever.
    rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
  }
  return ERROR_SUCCESS;
}

LONG ReadHive(const RootKey& root, std::optional<Hive>& hive) {
  std::string bytes;
  int err = kiv::lockedupdate::ReadWhole(HiveFile(root), bytes);
  // A missing file is no error: the empty text parses to a hive that has just its root key.
  if (err != 0 && err != ENOENT) return ERROR_CANTREAD;
  hive = Hive::Parse(bytes, root.name);
  return ERROR_SUCCESS;
}

// Runs `change` on the hive under the registry lock and writes the hive back when it says
// it changed something and succeeded.
using HiveChange = std::function<LONG(Hive& hive, bool& changed)>;
LONG ChangeHive(const RootKey& root, const HiveChange& change) {
  std::error_code ec;
  std::filesystem::create_directories(RegistryFolder(), ec);
  // Kept outside the callback, which can only tell Update whether to write; the error code of
  // `change` has to travel this way.
  LONG result = ERROR_SUCCESS;
  int err = kiv::lockedupdate::Update(HiveFile(root), [&](const std::string* current, std::string& next) {
    Hive hive = current ? Hive::Parse(*current, root.name) : Hive(root.name);
    bool changed = false;
    result = change(hive, changed);
    // An error discards the edited hive as a whole, so a change that fails halfway leaves the file
    // as it was.
    if (result != ERROR_SUCCESS || !changed) return false;
    next = hive.Serialize();
    return true;
  });
  // A failed update outranks the result of `change`, because a change that did not reach the file
  // did not happen.
  return err != 0 ? ERROR_CANTWRITE : result;
}

// Reads the key a handle stands for, after checking the handle's rights.
LONG ReadKey(HKEY hKey, REGSAM needed, std::optional<Hive>& hive, Key*& key) {
  // `key` points into `hive`, so the caller has to keep the hive alive for as long as it uses the
  // key.
  std::optional<Target> target = Resolve(hKey);
  if (!target) return ERROR_INVALID_HANDLE;
  // All the needed bits must be present, not just one of them.
  if ((target->access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (LONG e = ReadHive(*target->root, hive)) return e;
  key = hive->Find(target->path);
  return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Changes the key a handle stands for, after checking the handle's rights.
LONG ChangeKey(HKEY hKey, REGSAM needed, const std::function<LONG(Key& key, bool& changed)>& change) {
  std::optional<Target> target = Resolve(hKey);
  if (!target) return ERROR_INVALID_HANDLE;
  if ((target->access & needed) != needed) return ERROR_ACCESS_DENIED;
  return ChangeHive(*target->root, [&](Hive& hive, bool& changed) {
    // Looked up inside the update and not before it, so a key that was deleted in the meantime is
    // noticed.
    Key* key = hive.Find(target->path);
    return key ? change(*key, changed) : ERROR_KEY_DELETED;
  });
}

// With no size pointer only the type is reported; with no buffer, type and size. For ten bytes of
// data and a buffer of four it stores 10, copies nothing and returns ERROR_MORE_DATA.
LONG CopyData(const Value& v, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (lpType) *lpType = v.type;
  if (!lpcbData) return ERROR_SUCCESS;
  const DWORD size = static_cast<DWORD>(v.data.size());
  if (lpData && *lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (lpData) std::memcpy(lpData, v.data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

// Going in, *cch counts the terminating NUL; coming out, it does not. "Run" needs at least 4 and
// reports 3. When the buffer is too small, both it and *cch stay unchanged.
LONG CopyName(std::u16string_view name, LPWSTR out, DWORD* cch) {
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  name.copy(out, name.size());
  out[name.size()] = u'\0';
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// A null name and an empty one mean the same value.
std::u16string_view ValueName(LPCWSTR name) { return name ? name : u""; }

}  // namespace

// samDesired is only recorded in the new handle; ReadKey and ChangeKey test it when the handle is
// used.
LONG RegOpenKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = 0;
  std::optional<Target> base = Resolve(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  KeyPath path = base->path;
  if (LONG e = AppendSubKey(lpSubKey, path)) return e;
  std::optional<Hive> hive;
  if (LONG e = ReadHive(*base->root, hive)) return e;
  // Looked up separately so that a base key deleted since it was opened is told apart from a
  // subkey that does not exist.
  if (!hive->Find(base->path)) return ERROR_KEY_DELETED;
  if (!hive->Find(path)) return ERROR_FILE_NOT_FOUND;
  *phkResult = kiv::handles::Insert(std::make_shared<OpenKey>(base->root, std::move(path), samDesired));
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, void*,
                    PHKEY phkResult, DWORD* lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = 0;
  std::optional<Target> base = Resolve(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  KeyPath relative;
  if (LONG e = AppendSubKey(lpSubKey, relative)) return e;
  // Set by the callback and read after it, both to decide on a write and to fill in the
  // disposition.
  bool createdAny = false;
  LONG result = ChangeHive(*base->root, [&](Hive& hive, bool& changed) {
    Key* key = hive.Find(base->path);
    if (!key) return ERROR_KEY_DELETED;
    for (const std::u16string& part : relative) {
      // The right to create is needed only where a component is missing, so a handle without it
      // can still open an existing path. A refusal partway writes nothing.
      if (!key->Subkey(part) && !(base->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      bool made = false;
      key = &key->SubkeyMade(part, &made);
      createdAny = createdAny || made;
    }
    // Opening an existing key leaves the file alone.
    changed = createdAny;
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  KeyPath path = base->path;
  path.insert(path.end(), relative.begin(), relative.end());
  *phkResult = kiv::handles::Insert(std::make_shared<OpenKey>(base->root, std::move(path), samDesired));
  // One new component is enough: if A exists, "A\B\C" makes B and C and reports
  // REG_CREATED_NEW_KEY.
  if (lpdwDisposition) *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  // Root keys are not in the handle table; closing one succeeds and leaves it usable.
  for (const RootKey& r : kRoots)
    if (r.hkey == hKey) return ERROR_SUCCESS;
  if (!kiv::handles::Get<OpenKey>(hKey)) return ERROR_INVALID_HANDLE;
  kiv::handles::Erase(hKey);
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                     DWORD* lpcbData) {
  // A buffer without a size pointer is refused, since its length would be unknown.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::optional<Hive> hive;
  Key* key = nullptr;
  if (LONG e = ReadKey(hKey, KEY_QUERY_VALUE, hive, key)) return e;
  const Value* v = key->FindValue(ValueName(lpValueName));
  return v ? CopyData(*v, lpType, lpData, lpcbData) : ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData != 0) return ERROR_INVALID_PARAMETER;
  // Copied as raw bytes with no check against the type; a null pointer gets here only with a
  // length of 0 and gives empty data.
  std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  return ChangeKey(hKey, KEY_SET_VALUE, [&](Key& key, bool& changed) {
    const Value* old = key.FindValue(ValueName(lpValueName));
    // Setting a value to the type and bytes it already has does not rewrite the file.
    changed = !old || old->type != dwType || old->data != data;
    if (changed) key.SetValue(ValueName(lpValueName), dwType, data);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY hKey, LPCWSTR lpValueName) {
  return ChangeKey(hKey, KEY_SET_VALUE, [&](Key& key, bool& changed) {
    changed = key.RemoveValue(ValueName(lpValueName));
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKey(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::optional<Target> base = Resolve(hKey);
  if (!base) return ERROR_INVALID_HANDLE;
  KeyPath path = base->path;
  if (LONG e = AppendSubKey(lpSubKey, path)) return e;
  // The path is empty only for a root handle with an empty subkey. An empty subkey on an opened
  // key deletes that key itself.
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root key stays
  // On a Terminal machine the whole subtree goes; on other kinds a key that still has subkeys is
  // refused.
  const bool withSubkeys = kiv::machine::Current().kind == kiv::machine::Kind::Terminal;
  return ChangeHive(*base->root, [&](Hive& hive, bool& changed) {
    if (!hive.Find(base->path)) return ERROR_KEY_DELETED;
    // The path has at least one component here, so dropping the last one is valid; a path of one
    // component gives the root as parent.
    Key* parent = hive.Find(KeyPath(path.begin(), path.end() - 1));
    Key* doomed = parent ? parent->Subkey(path.back()) : nullptr;
    if (!doomed) return ERROR_FILE_NOT_FOUND;
    if (!doomed->subkeys.empty() && !withSubkeys) return ERROR_ACCESS_DENIED;
    changed = parent->RemoveSubkey(path.back());
    return ERROR_SUCCESS;
  });
}

// The index counts in the key's present list, read anew on each call. Deleting subkey 0 moves the
// old subkey 1 into its place, so a loop that deletes should keep asking for 0.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName, DWORD* lpReserved, LPWSTR lpClass,
                  DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (lpReserved || !lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  std::optional<Hive> hive;
  Key* key = nullptr;
  if (LONG e = ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, hive, key)) return e;
  if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  if (LONG e = CopyName(key->subkeys[dwIndex]->name, lpName, lpcchName)) return e;
  // Keys have no class here, so callers get an empty one.
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = u'\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};  // not kept
  return ERROR_SUCCESS;
}

// Values come in stored order, and a new one is added at the end. The name is copied before the
// data, so with ERROR_MORE_DATA for the data the name is already filled in.
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                  DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::optional<Hive> hive;
  Key* key = nullptr;
  if (LONG e = ReadKey(hKey, KEY_QUERY_VALUE, hive, key)) return e;
  if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = key->values[dwIndex];
  if (LONG e = CopyName(v.name, lpValueName, lpcchValueName)) return e;
  return CopyData(v, lpType, lpData, lpcbData);
}

}  // namespace win

namespace kiv::registry {

// Makes the key and applies all the changes in a single locked update, so they reach the file
// together or not at all.
win::LONG UpdateKey(win::HKEY parent, std::u16string_view path, std::span<const ValueChange> changes,
                    bool* keyFailed) {
  using namespace win;
  // Set in advance, because each early return below fails before the key is reached.
  if (keyFailed != nullptr) *keyFailed = true;
  std::optional<Target> base = Resolve(parent);
  if (!base) return ERROR_INVALID_HANDLE;
  if ((base->access & KEY_SET_VALUE) != KEY_SET_VALUE) return ERROR_ACCESS_DENIED;
  KeyPath keyPath = base->path;
  // AppendSubKey needs a terminated string, which a view does not promise.
  const std::u16string subKey(path);
  if (LONG e = AppendSubKey(subKey.c_str(), keyPath)) return e;
  // Still true if the update fails before or while the key is made. Once the key exists, the
  // remaining failure is one of writing the file, which is not reported as the key's.
  bool keyStage = true;
  const LONG result = ChangeHive(*base->root, [&](Hive& hive, bool& changed) {
    Key* key = hive.Find(base->path);
    if (!key) return ERROR_KEY_DELETED;
    for (std::size_t i = base->path.size(); i < keyPath.size(); ++i) {
      bool made = false;
      key = &key->SubkeyMade(keyPath[i], &made);
      changed |= made;
    }
    keyStage = false;
    // Applied in order, so a later change sees the effect of an earlier one to the same name.
    // Removing a value that is not there is no error.
    for (const auto& change : changes) {
      if (change.remove) {
        changed |= key->RemoveValue(change.name);
        continue;
      }
      const Value* old = key->FindValue(change.name);
      // An equal value is passed over, so a call that alters nothing does not rewrite the hive.
      if (old && old->type == change.type && old->data == change.data) continue;
      key->SetValue(change.name, change.type, change.data);
      changed = true;
    }
    return ERROR_SUCCESS;
  });
  if (keyFailed != nullptr) *keyFailed = result != ERROR_SUCCESS && keyStage;
  return result;
}

}  // namespace kiv::registry
