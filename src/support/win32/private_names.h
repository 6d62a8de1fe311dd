#pragma once

// The names of this user and machine, kept out of every file of a bundle.

#include "support/privacy.h"

namespace camsub::support::win32 {

PrivateNames privateNames();

}  // namespace camsub::support::win32
