/*
 * Reads the run note in steps that each rest on the one before: the export table gives its
 * address, a checked read copies it, then magic, version and export index are tested. The first
 * step to fail decides the outcome.
 */
#include "client/run_note_reading.h"

#include <optional>

#include "orvizil/camsub_run_note.h"
#include "pe/pe_image.h"

namespace camsub::client {

RunNoteReading readRunNote(pe::ByteSource& image) {
    const pe::PeReadResult pe = pe::readLoadedPeExports(image);
    if (pe.defect == pe::PeDefect::Unreadable) return {RunNoteOutcome::Unreadable};
    if (!pe.complete()) return {RunNoteOutcome::NotAnImage};
    const pe::ExportedFunction* exported = pe.image.exports.byName(CAMSUB_RUN_NOTE_EXPORT);
    // A forwarded export points to another module, so there is no note to read at its address.
    if (exported == nullptr || !exported->forwarder.empty()) return {RunNoteOutcome::NotExported};

    pe::CheckedSource memory(image);
    const std::optional<CamsubRunNote> note = memory.get<CamsubRunNote>(exported->address);
    if (!note) return {memory.failed() ? RunNoteOutcome::Unreadable : RunNoteOutcome::OutsideImage};
    if (note->magic != CAMSUB_RUN_NOTE_MAGIC || note->version != CAMSUB_RUN_NOTE_VERSION) {
        return {RunNoteOutcome::UnknownRecord};
    }
    const char* cameraExport = camsub_run_note_export_name(note->cameraExport);
    // A null name is right only for the index that means no export.
    if (cameraExport == nullptr && note->cameraExport != CAMSUB_RUN_NOTE_NO_EXPORT) {
        return {RunNoteOutcome::UnknownExport};
    }
    return {RunNoteOutcome::Read, note->command, note->device, cameraExport};
}

}  // namespace camsub::client
