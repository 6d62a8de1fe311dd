#pragma once

#include <string>

namespace camlib {

// The bytes the host has written to its C-runtime stdout and that still wait
// in the stream's buffer. The host and this DLL share msvcrt.dll, so its
// stdout is ours too. Written to a pipe or a file, stdout is fully buffered and
// a short console trace stays in the buffer until the process exits; what is
// there when the library is unloaded shows which lines were printed before.
std::string hostStdoutPending();

}  // namespace camlib
