// The setup manifest that our cabinets carry beside their files, in place of the platform's
// setup descriptor: the application's name, its install folder, the setup library and the
// target folder of every file. A UTF-8 INI text stored as the member "kivsetup.ini":
//
//   [Setup]
//   AppName=NELVO Vorda
//   InstallDir=\Program Files\NELVO\Vorda
//   SetupDll=KivSetupDLL.dll          ; optional, a member that is not installed
//   [Files]
//   KivApp.exe=%InstallDir%           ; member = target folder, in install order
//   LzrMw.dll=\Windows
//
// A cabinet comes from outside, so everything that becomes a path or a registry key is checked:
// member names are bare file names, folders are device paths without "." or ".." components.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/cabinet.h"
#include "setup/device_path.h"

namespace kiv::setup {

inline constexpr char kManifestMember[] = "kivsetup.ini";

struct ManifestFile {
  std::u16string member;
  std::u16string targetFolder;  // "%InstallDir%" already replaced
  bool operator==(const ManifestFile&) const = default;
};

struct SetupManifest {
  std::u16string appName;
  std::u16string installDir;
  std::u16string setupDll;  // empty: none
  std::vector<ManifestFile> files;
  bool operator==(const SetupManifest&) const = default;
};

// None with a reason in *error for text that is no valid manifest.
std::optional<SetupManifest> ParseManifest(std::string_view text, std::string* error);
// The text ParseManifest reads back to the same manifest.
std::string FormatManifest(const SetupManifest& manifest);

struct SetupCabinet {
  SetupManifest manifest;
  std::vector<CabinetMember> members;  // the manifest member left out

  // The member of that name, compared without regard to case as the terminal compares file
  // names; nullptr when there is none.
  const CabinetMember* Member(std::u16string_view name) const;

  std::map<std::u16string, std::size_t> byUpperName;  // members' index by upper-case name
};

// A cabinet whose manifest is valid and whose manifest names only members it holds (each file
// once, the setup library not among the installed files), no two members named alike but for
// case.
std::optional<SetupCabinet> ReadSetupCabinet(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace kiv::setup
