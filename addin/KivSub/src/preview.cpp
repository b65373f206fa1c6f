// The preview start: the preview folder tree filled with what a terminal would hold for the
// application, then the preview frame (and, with its marker folder, the navigator) started.
#include <array>
#include <string>

#include "calltrace/stacklog_wrappers.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "kivsub/kivsub.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/files/shell_fileop.h"
#include "platform/named/mutexes.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

namespace {

constexpr std::int32_t kMissingMenuForm = kMissingFile;

enum class Base { Root, System };

struct Source {
  Base base;
  // Below the base; "{device}", "{lang}" and "{app}" are filled in.
  std::array<const char16_t*, 6> parts;
  const char16_t* pattern;
};

struct TargetFolder {
  const char16_t* name;
  std::array<Source, 2> sources;
  int sourceCount;
};

// In filling order: a later copy replaces a file of the same name from an earlier one.
constexpr std::array<TargetFolder, 7> kTree = {{
    {u"SYSINI", {{{Base::System, {u"GENEMAN", u"{device}", u"BASE", u"SYSINI"}, u"*.ini"}}}, 1},
    {u"INI",
     {{{Base::System, {u"GENEMAN", u"{device}", u"{lang}", u"INI"}, u"*.ini"},
       {Base::Root, {u"SPEC", u"{app}", u"{device}"}, u"*.ini"}}},
     2},
    {u"MT", {{{Base::Root, {u"MT"}, u"*.txt"}}}, 1},
    {u"PRT", {{{Base::Root, {u"PRT"}, u"*.*"}}}, 1},
    {u"HTBIN",
     {{{Base::System, {u"APPMAN", u"HTBIN"}, u"*.*"},
       {Base::System, {u"GENEMAN", u"{device}", u"{lang}", u"PREVIEW", u"HTBIN"}, u"*.*"}}},
     2},
    {u"BMP",
     {{{Base::System, {u"GENEMAN", u"{device}", u"{lang}", u"BMP"}, u"*.*"},
       {Base::System, {u"GENEMAN", u"{device}", u"BASE", u"BMP"}, u"*.*"}}},
     2},
    {u"HTOUT", {}, 0},
}};

struct Names {
  std::u16string device, language, app;
};

std::optional<std::u16string> SourceFolder(const Source& source, const Names& names) {
  std::u16string path = source.base == Base::Root ? State().root : State().system;
  for (const char16_t* part : source.parts) {
    if (part == nullptr) break;
    const std::u16string_view p(part);
    auto joined = JoinPath(path, {p == u"{device}" ? names.device : p == u"{lang}" ? names.language : p == u"{app}" ? names.app : p});
    if (!joined) return std::nullopt;
    path = *joined;
  }
  return path;
}

// An application name is one folder name below SPEC: never a path.
bool IsPlainName(std::u16string_view name) {
  return !name.empty() && name.find_first_of(u"\\/:") == std::u16string_view::npos && name != u"." && name != u"..";
}

bool PreviewRuns() {
  KIVSUB_TRACE_START(kSourcePreview, u"OpenMutex", u"0x%08x, %d, %s", win::MUTEX_ALL_ACCESS, win::FALSE,
                     u"NELVO_KIVPREV_MUTEX");
  const win::HANDLE mutex = win::OpenMutex(win::MUTEX_ALL_ACCESS, win::FALSE, u"NELVO_KIVPREV_MUTEX");
  KIVSUB_TRACE_END(kSourcePreview, u"%d", mutex != 0 ? 1 : 0);
  if (mutex != 0) {
    win::CloseHandle(mutex);
    return true;
  }
  return FindWindow_Log(u"NELVO_CLASS_KIVPREV", nullptr) != 0;
}

void Fill(const std::u16string& previewFolder, const Names& names) {
  for (const TargetFolder& target : kTree) {
    auto folder = JoinPath(previewFolder, {target.name});
    if (!folder) continue;
    bool lossy = false;
    const std::string narrow = kiv::codepage::Utf16ToAnsi(*folder + u"\\", &lossy);
    if (lossy) continue;
    MakeSureDirectoryPathExists_Log(narrow.c_str());
    kiv::cmn::Kiv_DeleteFolder(folder->c_str(), u"*.*");
    for (int i = 0; i < target.sourceCount; ++i)
      if (auto source = SourceFolder(target.sources[i], names))
        kiv::cmn::Kiv_CopyFindFile(source->c_str(), target.sources[i].pattern, folder->c_str());
  }
}

std::int32_t Preview(const char16_t* application) {
  if (!State().Ready()) return kNoLibPath;
  if (PreviewRuns()) return kPreviewRunning;
  std::u16string app(Arg(application));
  kiv::path::RemoveExtension(app);
  if (!IsPlainName(app)) return kMissingMenuForm;
  const Names names{DeviceType(), GeneratorLanguage(), app};
  auto menuForm = JoinPath(State().root, {u"SPEC", app, names.device, u"_MenuFrm.ini"});
  auto previewFolder = JoinPath(State().root, {u"WORK", u"PREVIEW"});
  auto previewProgram = JoinPath(State().root, {u"WORK", u"PREVIEW", u"HTBIN", u"KivPrev.exe"});
  if (!menuForm || !previewFolder || !previewProgram || win::GetFileAttributes(menuForm->c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return kMissingMenuForm;

  if (auto flashDisk = JoinPath(*previewFolder, {u"FlashDisk"})) {
    std::u16string list = *flashDisk;
    list.push_back(0);
    win::SHFILEOPSTRUCTW remove;
    remove.wFunc = win::FO_DELETE;
    remove.pFrom = list.c_str();
    remove.fFlags = win::FOF_NOCONFIRMATION | win::FOF_SILENT | win::FOF_NOERRORUI;
    win::SHFileOperation(&remove);
  }
  Fill(*previewFolder, names);

  if (win::GetFileAttributes(u"C:\\Temp\\KivPcPreviewUpload") != win::INVALID_FILE_ATTRIBUTES &&
      FindWindow_Log(nullptr, u"NELVO_KIVNAVI") == 0) {
    auto navigator = JoinPath(State().system, {u"VUVUDUZ", u"KivNavi.exe"});
    if (!navigator || !kiv::cmn::Kiv_ExecNoWait(navigator->c_str(), nullptr)) return kNavigatorNotStarted;
  }
  return kiv::cmn::Kiv_ExecWaitInput(previewProgram->c_str(), nullptr) ? 0 : kPreviewNotStarted;
}

}  // namespace

extern "C" int32_t KivSub_Preview(const char16_t* application) {
  KIVSUB_TRACE_START(kSourcePreview, u"KivSub_Preview", u"%s", Arg(application).data());
  const std::int32_t result = Preview(application);
  KIVSUB_TRACE_END(kSourcePreview, u"%d", result);
  return result;
}
