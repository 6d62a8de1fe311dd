#pragma once

// Makes exports of the loaded simulator absent for GetProcAddress, so that one
// build replays a library lacking any combination of the five exports.

#include <windows.h>

#include <set>
#include <string>

namespace camlib {

// Takes `names` out of the export name table of `self` in memory: a lookup by
// name, the only kind the subprogram makes, then finds nothing, as it would in
// a library built without them. The file on disk keeps them.
// False when the table cannot be changed.
bool removeExportNames(HMODULE self, const std::set<std::string>& names);

}  // namespace camlib
