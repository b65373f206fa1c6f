/*
 * Packs named byte blocks into a cabinet and unpacks them again through libgcab. Writing builds
 * the whole cabinet as objects first and touches the disk only at the end. Reading goes over the
 * same entries twice: the first pass looks at names and stated sizes alone, then the contents are
 * extracted and the second pass copies them out. ReadCabinetFile only bounds and loads the file
 * before handing its bytes to ReadCabinet.
 */
#include "setup/cabinet.h"

#include <libgcab.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>
#include <unistd.h>

namespace kiv::setup {
namespace {

// Takes void* so that one deleter serves every GObject type held here. unique_ptr skips it for
// null, which g_object_unref does not accept.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using BytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Returns false so that WriteCabinet can fail in one statement; the readers ignore the result and
// return nullopt themselves. A null error drops the reason.
bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

std::string Reason(const char* what, GError* e) { return std::string(what) + (e != nullptr ? std::string(": ") + e->message : ""); }

}  // namespace

bool WriteCabinet(const std::filesystem::path& file, const std::vector<CabinetMember>& members, std::string* error) {
  GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
  // gcab_cabinet_add_folder takes its own reference.
  GPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  // A fixed date keeps the same members giving the same bytes.
  std::unique_ptr<GDateTime, void (*)(GDateTime*)> date(g_date_time_new_utc(2000, 1, 1, 0, 0, 0), g_date_time_unref);
  for (const auto& member : members) {
    // g_bytes_new copies the data, so the entry does not lean on the caller's vector. For an empty
    // member the size is 0 and a null pointer is allowed.
    BytesPtr bytes(g_bytes_new(member.bytes.data(), member.bytes.size()));
    GPtr<GCabFile> entry(gcab_file_new_with_bytes(member.name.c_str(), bytes.get()));
    gcab_file_set_date_time(entry.get(), date.get());
    GError* raw = nullptr;
    if (!gcab_folder_add_file(folder.get(), entry.get(), FALSE, nullptr, &raw)) {
      ErrorPtr e(raw);
      return Fail(error, Reason(("cannot add " + member.name).c_str(), e.get()));
    }
  }
  GError* raw = nullptr;
  if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), &raw)) {
    ErrorPtr e(raw);
    return Fail(error, Reason("cannot add the folder", e.get()));
  }
  // "App.CAB" gives "App.CAB.kivtmp" in the same folder, so the rename below stays within one file
  // system and an older cabinet is untouched until then.
  const std::filesystem::path temporary = file.string() + ".kivtmp";
  {
    GPtr<GFile> out(g_file_new_for_path(temporary.c_str()));
    GPtr<GFileOutputStream> stream(g_file_replace(out.get(), nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &raw));
    if (!stream) {
      ErrorPtr e(raw);
      return Fail(error, Reason("cannot create the cabinet", e.get()));
    }
    const bool written = gcab_cabinet_write_simple(cabinet.get(), G_OUTPUT_STREAM(stream.get()), nullptr, nullptr, nullptr, &raw);
    ErrorPtr writeError(raw);
    // writeError owns the first error now. GLib wants a null pointer on entry, and without the
    // reset closeError could free the same error again.
    raw = nullptr;
    const bool closed = g_output_stream_close(G_OUTPUT_STREAM(stream.get()), nullptr, &raw);
    ErrorPtr closeError(raw);
    // Closing can report a failure that the write did not, so both must succeed. The write's error
    // is given first, as the earlier of the two.
    if (!written || !closed) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return Fail(error, Reason("cannot write the cabinet", written ? closeError.get() : writeError.get()));
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return Fail(error, "cannot rename the cabinet into place");
  }
  return true;
}

std::optional<std::vector<CabinetMember>> ReadCabinet(std::span<const std::uint8_t> bytes, std::string* error) {
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
  GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
  GError* raw = nullptr;
  if (!gcab_cabinet_load(cabinet.get(), stream.get(), nullptr, &raw)) {
    ErrorPtr e(raw);
    Fail(error, Reason("not a cabinet", e.get()));
    return std::nullopt;
  }
  // Sizes come from the cabinet's own headers: bound them before anything is decompressed.
  std::size_t count = 0;
  std::uint64_t total = 0;
  std::set<std::string> names;
  GPtrArray* folders = gcab_cabinet_get_folders(cabinet.get());
  for (guint i = 0; i < folders->len; ++i) {
    auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
    // The list nodes are ours to free while the entries stay with the folder, hence g_slist_free
    // on each way out of the loop, early returns included.
    GSList* files = gcab_folder_get_files(folder);
    for (GSList* f = files; f != nullptr; f = f->next) {
      auto* entry = static_cast<GCabFile*>(f->data);
      ++count;
      total += gcab_file_get_size(entry);
      const char* name = gcab_file_get_name(entry);
      // Null is tested first because the set would build a std::string from it. Names are compared
      // exactly and across all folders: "a.dll" beside "A.DLL" passes here and is refused only by
      // ReadSetupCabinet.
      if (name == nullptr || !names.insert(name).second) {
        g_slist_free(files);
        Fail(error, "a member is named twice or not at all");
        return std::nullopt;
      }
    }
    g_slist_free(files);
  }
  if (count > kMaxCabinetMembers || total > kMaxCabinetBytes) {
    Fail(error, "the cabinet exceeds the size a terminal cabinet may have");
    return std::nullopt;
  }
  // Without a folder libgcab keeps each member's bytes in memory.
  if (!gcab_cabinet_extract(cabinet.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &raw)) {
    ErrorPtr e(raw);
    Fail(error, Reason("cannot extract", e.get()));
    return std::nullopt;
  }
  std::vector<CabinetMember> members;
  for (guint i = 0; i < folders->len; ++i) {
    auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
    GSList* files = gcab_folder_get_files(folder);
    for (GSList* f = files; f != nullptr; f = f->next) {
      auto* entry = static_cast<GCabFile*>(f->data);
      CabinetMember member{gcab_file_get_name(entry), {}};
      if (GBytes* content = gcab_file_get_bytes(entry); content != nullptr) {
        gsize size = 0;
        const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(content, &size));
        member.bytes.assign(data, data + size);
      }
      // The bounds were checked against stated sizes, so they mean something only if the contents
      // match. A member stated as 100 bytes that yields 60, or no content at all, is refused; no
      // content with a stated size of 0 is an empty member.
      if (member.bytes.size() != gcab_file_get_size(entry)) {
        g_slist_free(files);
        Fail(error, "member " + member.name + " does not hold its stated size");
        return std::nullopt;
      }
      members.push_back(std::move(member));
    }
    g_slist_free(files);
  }
  return members;
}

std::optional<std::vector<CabinetMember>> ReadCabinetFile(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    Fail(error, "cannot read " + file.string());
    return std::nullopt;
  }
  // Here the limit applies to the packed length, before the file is loaded; ReadCabinet applies it
  // again to the unpacked total.
  if (size > kMaxCabinetBytes) {
    Fail(error, "the cabinet exceeds the size a terminal cabinet may have");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened sets failbit without eofbit and ends here, instead of going on as
  // zero bytes and being reported as no cabinet.
  if (!in.good() && !in.eof()) {
    Fail(error, "cannot read " + file.string());
    return std::nullopt;
  }
  return ReadCabinet(bytes, error);
}

}  // namespace kiv::setup
