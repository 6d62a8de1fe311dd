#pragma once

// The one command line a Windows program receives, made from separate
// arguments the way a parent must quote them.

#include <string>
#include <string_view>
#include <vector>

namespace camsub::process {

// A command line that CommandLineToArgvW and the C runtime split back into
// exactly `program` and `arguments`: an argument with a blank, tab, line
// break or quote, or an empty one, is put in quotes; inside them a quote is
// preceded by a backslash, and the backslashes before a quote or before the
// closing quote are doubled. The program name is split by quotes alone.
std::u16string buildCommandLine(std::u16string_view program, const std::vector<std::u16string>& arguments);

}  // namespace camsub::process
