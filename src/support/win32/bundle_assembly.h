#pragma once

// A collection made into the bundle's bytes: private names taken out of every
// file, summary.txt first, manifest.json last with every other file's size and
// SHA-256.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_writer.h"
#include "support/privacy.h"
#include "support/summary.h"
#include "support/win32/collection.h"

namespace camsub::support::win32 {

struct BundleBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when made
};

BundleBytes assembleBundle(Collection collection, SummaryFacts facts, const PrivateNames& names,
                           const archive::DosTime& madeAt);

}  // namespace camsub::support::win32
