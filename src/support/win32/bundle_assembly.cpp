/*
 * Turns a finished collection into archive bytes held in memory. Each file is scrubbed before its
 * size is listed, the summary made from that list is scrubbed too and put in front, and then one
 * loop hashes and adds the files in order. The order matters: sizes and hashes must describe the
 * scrubbed bytes that go into the archive. A failed hash or add returns early with an error and no
 * bytes.
 */
#include "support/win32/bundle_assembly.h"

#include "support/bundle_layout.h"
#include "support/manifest.h"
#include "support/win32/file_hash.h"
#include "support/win32/machine_probe.h"

namespace camsub::support::win32 {
namespace {

// A text may change its length here, while a binary file keeps it.
void scrub(CollectedFile& file, const PrivateNames& names) {
    if (file.binary) {
        scrubBinary(file.bytes, names);
    } else {
        file.bytes = bytesOf(scrubText({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()}, names));
    }
}

}  // namespace

BundleBytes assembleBundle(Collection collection, SummaryFacts facts, const PrivateNames& names,
                           const archive::DosTime& madeAt) {
    std::vector<SummaryFile> listed;
    for (CollectedFile& file : collection.files) {
        scrub(file, names);
        listed.push_back({file.name, file.bytes.size(), file.about});
    }
    facts.machine = collection.machineText;
    CollectedFile summary{std::string(bundle::kSummary), bytesOf(summaryText(facts, collection.parts, listed)),
                          "this summary"};
    // Part details can carry a private name, such as a dump folder inside the user's profile.
    scrub(summary, names);
    collection.files.insert(collection.files.begin(), std::move(summary));

    std::vector<ManifestFile> manifest;
    archive::ZipWriter zip(madeAt);
    BundleBytes made;
    for (const CollectedFile& file : collection.files) {
        const std::optional<std::string> sha256 = sha256OfBytes(file.bytes);
        if (!sha256) {
            made.error = "the system offers no SHA-256 for the manifest";
            return made;
        }
        manifest.push_back({file.name, file.bytes.size(), *sha256});
        if (!zip.add(file.name, file.bytes)) {
            made.error = "the archive cannot take " + file.name;
            return made;
        }
    }
    const std::string manifestText = manifestJson(kProgramBits, manifest);
    if (!zip.add(bundle::kManifest, bytesOf(manifestText))) {
        made.error = "the archive cannot take its manifest";
        return made;
    }
    made.bytes = zip.finish();
    return made;
}

}  // namespace camsub::support::win32
