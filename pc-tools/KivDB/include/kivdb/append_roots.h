// The folders that file-append requests may write in. A path from a request counts only when
// the file it names lies in one of them after "." and ".." are applied and links are followed.
#pragma once

#include <string>
#include <vector>

namespace kiv::db {

// roots are Windows paths (absolute); path is the request's path, a relative one taken from the
// current folder. True when the file lies inside (at any depth below) one root and is not
// itself a symbolic link.
bool IsInsideAppendRoots(const std::u16string& path, const std::vector<std::u16string>& roots);

}  // namespace kiv::db
