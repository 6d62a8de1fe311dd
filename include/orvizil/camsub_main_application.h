/*
 * What commands 3 and 4 of orviZILCAMSub.exe rely on in the main application.
 *
 * The main application marks its top-level window with a window property of
 * this name and a non-null value; nothing else identifies it. Command 4
 * starts it again as this file, from the folder of orviZILCAMSub.exe, with
 * its old arguments and the restart marker "/rb<count>".
 *
 * Texts take the literal's prefix, L (wchar_t) or u (char16_t):
 *   SetPropW(window, CAMSUB_MAIN_WINDOW_MARKER(L), (HANDLE)1);
 * Plain C and C++.
 */
#ifndef ORVIZIL_CAMSUB_MAIN_APPLICATION_H
#define ORVIZIL_CAMSUB_MAIN_APPLICATION_H

#define CAMSUB_MAIN_WINDOW_MARKER(prefix) prefix##"Local\\KORVEL Utility"
#define CAMSUB_MAIN_APPLICATION_FILE(prefix) prefix##"orviZIL.exe"
#define CAMSUB_RESTART_MARKER(prefix) prefix##"/rb"

#endif /* ORVIZIL_CAMSUB_MAIN_APPLICATION_H */
