/*
 * Turns a path into the PE reader's findings on the file there, and keeps a file that exists but
 * cannot be opened (Unreadable) apart from one that is absent.
 */
#include "doctor/win32/examined_file.h"

#include "pe/win32/file_byte_source.h"
#include "winapi/paths.h"
#include "winapi/wide_text.h"

namespace camsub::doctor::win32 {

ExaminedFile examineFile(const std::wstring& path) {
    ExaminedFile file;
    file.path = winapi::fromWide(path);
    if (!winapi::isFile(path)) return file;
    pe::win32::FileByteSource source(path);
    file.pe = source.opened() ? pe::readPeImage(source) : pe::PeReadResult{pe::PeDefect::Unreadable, {}};
    return file;
}

}  // namespace camsub::doctor::win32
