// Folders and files of a run, as Windows path text built from the run state.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kiv::gene {

// base, then each part as one more level (the shell's path-append rule).
std::u16string JoinPath(std::u16string_view base, std::initializer_list<std::u16string_view> parts);

// <USERDATA>\WORK: the work area; <USERDATA>\WORK\HTSEND\<type>: staging folder of a type.
std::u16string WorkFolder();
std::u16string HtsendFolder(std::u16string_view terminalType);

// <SYSTEM>\GENEMAN\<current type>\<template language>\APPINI\AppSheet.ini.
std::u16string AppSheetIniPath();

// <USERDATA>\SPEC\<APPINI>\<current type>: the application INIs of the current type.
std::u16string AppIniFolder();
// Makes SPEC, <APPINI> and <current type> below USERDATA where missing; returns the folder.
std::u16string MakeAppIniFolder();

// Whether anything exists at the path.
bool PathExists(const std::u16string& path);
// Deletes the folder with everything below it (links are removed, never followed).
void RemoveFolderTree(const std::u16string& folder);
// Puts the complete folder assembled in the place of target (missing or not): target is moved
// to parked and deleted once assembled stands in its place. On failure target stays as it was
// and assembled is deleted. Folders of one drive only, and parked must not exist.
bool SwapInFolder(const std::u16string& assembled, const std::u16string& target, const std::u16string& parked);

}  // namespace kiv::gene
