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

}  // namespace kiv::gene
