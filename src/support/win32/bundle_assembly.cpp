/*
 * Turns the collected files into the archive's bytes, all in memory. The order carries the
 * meaning: names are masked first, the summary is written from the masked files, and then each
 * file is hashed and added, so that sizes and hashes describe the bytes really archived. The
 * manifest comes last because it needs those hashes. On a failure the error is set and the bytes
 * stay empty.
 */
#include "support/win32/bundle_assembly.h"

#include "support/bundle_layout.h"
#include "support/manifest.h"
#include "support/win32/file_hash.h"
#include "support/win32/machine_probe.h"

namespace camsub::support::win32 {
namespace {

// The file without the private names; the recorded answers that held one are
// added to `masked`.
void scrub(CollectedFile& file, const PrivateNames& names, std::vector<std::string>& masked) {
    // A view of file.bytes, valid until they are replaced: the text branches finish their
    // scrubbing before they assign the new bytes.
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    if (file.binary) {
        scrubBinary(file.bytes, names);
    } else if (file.name == bundle::scenarioEntry()) {
        ScrubbedScenario scrubbed = scrubScenario(text, names);
        file.bytes = bytesOf(scrubbed.text);
        masked.insert(masked.end(), scrubbed.masked.begin(), scrubbed.masked.end());
    } else {
        file.bytes = bytesOf(scrubText(text, names));
    }
}

}  // namespace

BundleBytes assembleBundle(Collection collection, SummaryFacts facts, const PrivateNames& names,
                           const archive::DosTime& madeAt) {
    std::vector<SummaryFile> listed;
    std::vector<std::string> masked;
    for (CollectedFile& file : collection.files) {
        scrub(file, names, masked);
        // Listed after the scrubbing, since a replacement such as %USERNAME% can change a text's
        // length.
        listed.push_back({file.name, file.bytes.size(), file.about});
    }
    facts.machine = collection.machineText;
    facts.privacy = privacyStatement(names);
    facts.maskedAnswers = std::move(masked);
    // The list was filled before the summary exists, so the summary does not list itself; its own
    // size would depend on its text.
    CollectedFile summary{std::string(bundle::kSummary), bytesOf(summaryText(facts, collection.parts, listed)),
                          "this summary"};
    std::vector<std::string> none;
    // The summary needs its own scrubbing: it repeats details and machine text that can hold
    // names, such as the dump folder's path.
    scrub(summary, names, none);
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
    // Made from the list as it stands now, so the manifest has no entry for itself.
    const std::string manifestText = manifestJson(kProgramBits, manifest);
    if (!zip.add(bundle::kManifest, bytesOf(manifestText))) {
        made.error = "the archive cannot take its manifest";
        return made;
    }
    made.bytes = zip.finish();
    return made;
}

}  // namespace camsub::support::win32
