// What a replaced file must keep besides its contents: its owner and group,
// its mode, and its extended attributes, among them its access ACL
// (system.posix_acl_access) and any user.* or security.* attributes. They are
// copied as extended attributes, byte for byte, which carries an ACL whole
// whatever its entries; a temporary that could not take every one of them
// is not put in its place.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tool {

// Gives the file open as `to` the owner, group, mode and extended
// attributes of `from` (a path; its last component is not followed), and
// removes attributes `to` got that `from` has not (an ACL inherited from a
// folder's default one). False with `lost` naming what could not be kept.
bool CopyFileAttributes(const std::string &from, const struct stat &found, int to, std::string &lost);

}  // namespace tool
