#pragma once

// The camera library as a worker process holds it: loaded exactly as
// orviZILCAMSub.exe loads it, its exports looked up by name.

#include <memory>

#include "record/worker_session.h"

namespace camsub::record::win32 {

// Null when the library cannot be loaded.
std::unique_ptr<WorkerLibrary> loadCameraLibrary();

}  // namespace camsub::record::win32
