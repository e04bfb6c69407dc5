// Opening an input by its UTF-8 name for reading bytes, as a C descriptor:
// open(2) on POSIX, _wopen in binary mode on Windows; or a file beneath a
// folder, kept inside it.
#pragma once

#include <filesystem>
#include <string>

namespace tool {

// The descriptor of `path` opened for reading ("-": standard input, not to
// be closed), or -1 with errno set.
int OpenInputFile(const std::string &path);

// Whether `path` is read from a descriptor the process already has open:
// "-", or on POSIX a name such as /dev/stdin or /proc/self/fd/N
// (platform/descriptor_path.h). Names inside such an input start from the
// current folder, not from the folder the descriptor's name is in.
bool ReadsAnOpenDescriptor(const std::string &path);

// The descriptor of `name` (relative, '/' between folders, no "..") opened
// for reading beneath `folder` (empty: the current folder) without a
// symbolic link taking it out of that folder, or -1 with errno set: EXDEV
// when a link leads out, ELOOP when a link was met where the system cannot
// tell where it leads (every link is then refused). A name that stands for
// a descriptor is a file like any other here. On Windows links and junctions
// are followed and the file's final path compared with the folder's
// (EXDEV when it lies outside); ENODEV for a device's name (nul, COM1) or a
// file whose final path the system cannot give, EACCES when the folder
// may not be asked for its own.
int OpenInputBeneath(const std::string &folder, const std::string &name);

// Whether `name` is there beneath `folder`, found as OpenInputBeneath finds
// it: 0, with `regular` saying whether it is an ordinary file (not a folder
// or a device), or the errno OpenInputBeneath gives (EXDEV, ELOOP, ENOENT...).
// The web build finds it among the files handed in (platform/memory_files.h).
int FindInputBeneath(const std::string &folder, const std::string &name, bool &regular);

// Whether `path` is a folder, which no input can be. Never in the web build,
// whose inputs are the files handed in.
bool IsFolder(const std::filesystem::path &path);

}  // namespace tool
