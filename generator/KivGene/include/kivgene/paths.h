// Folders and files of a run, as Windows path text built from the run state.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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
// Whether the path's full text fits the MAX_PATH buffers (259 characters and the terminator)
// in which the staging copy, the link program and the preview hold the set's paths.
bool FitsPathLimit(std::u16string_view windowsPath);
// Deletes the folder with everything below it (links are removed, never followed).
void RemoveFolderTree(const std::u16string& folder);
// The names of the files (and links) of the folder that end in extension, ignoring case.
std::vector<std::u16string> FileNamesIn(const std::u16string& folder, std::u16string_view extension);
// Deletes every file (or link) of the folder whose name ends in extension, ignoring case;
// folders below stay. Both work by host path, so that files on a path too long for the
// MAX_PATH helpers are deleted all the same.
void DeleteFilesEndingIn(const std::u16string& folder, std::u16string_view extension);
// Deletes the temporary files that a writer killed before its rename left in the folder: those
// of the files named by targets, or of any file when targets is empty.
void SweepTemporaries(const std::u16string& folder, const std::vector<std::u16string>& targets);
// Puts the complete folder assembled in the place of target (missing or not): target is moved
// to parked and deleted once assembled stands in its place. On failure target stays as it was
// and assembled is deleted. Folders of one drive only, and parked must not exist.
bool SwapInFolder(const std::u16string& assembled, const std::u16string& target, const std::u16string& parked);

}  // namespace kiv::gene
