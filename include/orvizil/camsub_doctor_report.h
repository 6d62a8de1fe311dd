/*
 * camsub-doctor as another program runs it and reads its table report
 * (camsub-support collects it and replays it): its file, beside the
 * subprogram, and the weights a finding's line begins with. The literal
 * macros take the literal's prefix (L, u or none).
 */
#ifndef ORVIZIL_CAMSUB_DOCTOR_REPORT_H
#define ORVIZIL_CAMSUB_DOCTOR_REPORT_H

#define CAMSUB_DOCTOR_FILE(prefix) prefix##"camsub-doctor.exe"

/* A finding's weight, the first word of its line: the commands named cannot work, ... */
#define CAMSUB_DOCTOR_WEIGHT_STOP(prefix) prefix##"stop"
/* ... a command works, perhaps not as hoped ... */
#define CAMSUB_DOCTOR_WEIGHT_WARNING(prefix) prefix##"warning"
/* ... or a note. */
#define CAMSUB_DOCTOR_WEIGHT_NOTE(prefix) prefix##"note"

#endif
