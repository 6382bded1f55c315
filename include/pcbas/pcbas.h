/* pcbas C ABI: the BASIC-callable procedures, bound to one process-wide library that
   runs on a default headless PC. Every argument is passed by reference, leftmost first,
   as a BASIC CALL passes it: INTEGER as int16_t*, strings as StringDescriptor*, and an
   array as a pointer to its first element. Rows and columns count from 1; where only an
   argument's low byte counts, the entry says so.

   No entry throws, ends the program or prints. A call given a null pointer does nothing.
   A call that fails inside (out of memory, an internal fault) puts back the INTEGER
   variables it was given and returns; pcbas_last_error() then says what happened. */
#ifndef PCBAS_PCBAS_H
#define PCBAS_PCBAS_H

#include <stdint.h>

#include "pcbas/descriptor.h"
#include "pcbas/entries.h"

#ifdef __cplusplus
#define PCBAS_NOEXCEPT noexcept
extern "C" {
#else
#define PCBAS_NOEXCEPT
#endif

/* What libpcbas.so exports: these entries and nothing else. */
#if defined(__GNUC__)
#define PCBAS_API __attribute__((visibility("default")))
#else
#define PCBAS_API
#endif

/* Outcome codes of the last call into the library. */
enum {
  PCBAS_OK = 0,
  PCBAS_ERROR_NULL_ARGUMENT = 1, /* a pointer argument was null; the call did nothing */
  PCBAS_ERROR_NO_MEMORY = 2,     /* memory ran out inside the call */
  PCBAS_ERROR_INTERNAL = 3,      /* the call failed inside; its message says where */
  PCBAS_ERROR_INVALID_ARGUMENT = 4, /* a control call was given a value it cannot use */
  PCBAS_ERROR_TERMINAL = 5          /* no terminal to open, or one is open already */
};

/* The outcome of the most recent call into the library on this thread: PCBAS_OK, or
   one of the codes above. */
PCBAS_API int pcbas_last_error(void) PCBAS_NOEXCEPT;
/* A one-line message about the most recent call: "" after PCBAS_OK, else the entry's
   name and what went wrong. Valid until the next call on this thread. */
PCBAS_API const char* pcbas_last_error_message(void) PCBAS_NOEXCEPT;
/* The fixed text of an outcome code ("out of memory", ...). */
PCBAS_API const char* pcbas_error_string(int code) PCBAS_NOEXCEPT;

/* Puts the process-wide library back into its load-time state. */
PCBAS_API void pcbas_reload(void) PCBAS_NOEXCEPT;

/* Input for the default PC as a step script (key names, "text", mouse:COL,ROW,
   press:COL,ROW,B, release:COL,ROW,B, # comments; the list is in src/pc/step_script.h).
   Its steps come one at a time as the procedures poll the keyboard and the mouse, in
   place of any steps not yet taken; once they are used up, the keyboard gives Esc (and
   a call still polling 65536 times after that fails with PCBAS_ERROR_INTERNAL).
   Returns 0, or the line of the first bad step, with nothing queued; then error (when
   not NULL) receives the message, cut to error_size bytes with its NUL. While the
   terminal is open its keys are the input: returns -1 (PCBAS_ERROR_TERMINAL). */
PCBAS_API int pcbas_script(const char* steps, char* error, int error_size) PCBAS_NOEXCEPT;

/* The procedures: each one's parameters and what it does are on its line of
   PCBAS_PROCEDURES in pcbas/entries.h, as are the services' and the public data's. */
#define PCBAS_DECLARE_PROCEDURE(name, parameters, arguments) \
  PCBAS_API void name parameters PCBAS_NOEXCEPT;
PCBAS_PROCEDURES(PCBAS_DECLARE_PROCEDURE)
#undef PCBAS_DECLARE_PROCEDURE

/* The services: plain values in, plain values out, for C code that works as the
   library's own routines do. Rows and columns count from 0 here. */
typedef struct PcbasCellPosition {
  uint16_t column, row; /* a text cell, from 0 */
} PcbasCellPosition;
typedef struct PcbasVirtualPoint {
  uint16_t x, y; /* the mouse driver's coordinates */
} PcbasVirtualPoint;
typedef struct PcbasCharTest {
  uint8_t accepted; /* 1 when the character fits the template letter */
  uint8_t store;    /* the character to store (folded where the letter says) */
} PcbasCharTest;

#define PCBAS_DECLARE_SERVICE(type, name, parameters, arguments) \
  PCBAS_API type name parameters PCBAS_NOEXCEPT;
PCBAS_SERVICES(PCBAS_DECLARE_SERVICE)
#undef PCBAS_DECLARE_SERVICE

/* The public data, as the library's routines see it: pcbas_NAME() gives the address of
   NAME, live for as long as the process runs. */
#define PCBAS_DECLARE_DATA(type, name, count) PCBAS_API type* pcbas_##name(void) PCBAS_NOEXCEPT;
PCBAS_PUBLIC_DATA(PCBAS_DECLARE_DATA)
#undef PCBAS_DECLARE_DATA

/* Platform control: where the default PC's screen and input are.

   On the terminal: pcbas_terminal_open() takes over the terminal on standard input and
   output; the procedures' screen shows there, and keys and the mouse come from it. The
   terminal is given back by pcbas_terminal_close(), at exit, and on the signals that end
   the program. Steps of a script not yet taken are dropped. Returns PCBAS_OK, or
   PCBAS_ERROR_TERMINAL when standard input or output is no terminal or it is open
   already.
   Headless (the default): input comes from pcbas_script(), the screen is read back with
   pcbas_screen_text() and pcbas_cell(). */
PCBAS_API int pcbas_terminal_open(void) PCBAS_NOEXCEPT;
PCBAS_API void pcbas_terminal_close(void) PCBAS_NOEXCEPT;
/* 1 while the terminal is open. */
PCBAS_API int pcbas_terminal_is_open(void) PCBAS_NOEXCEPT;

/* Keys, as the BIOS gives them: (scan code << 8) | character code. pcbas_inkey() returns
   a waiting key, or 0 at once when none waits; pcbas_getkey() waits for one. Headless,
   keys are the steps of the script, and once it is used up (or without one) Esc, 011Bh,
   so a loop that waits for a key always ends. */
PCBAS_API uint16_t pcbas_inkey(void) PCBAS_NOEXCEPT;
PCBAS_API uint16_t pcbas_getkey(void) PCBAS_NOEXCEPT;

/* The screen of the active page as UTF-8 text, each row ending in a newline, into buffer
   (size bytes, with the NUL); returns the bytes the whole text needs without the NUL, so
   a larger return than size - 1 means it was cut. */
PCBAS_API int pcbas_screen_text(char* buffer, int size) PCBAS_NOEXCEPT;
/* The cell at row, column (from 1) of the active page: (attribute << 8) | character, or
   -1 outside the screen. */
PCBAS_API int pcbas_cell(int row, int column) PCBAS_NOEXCEPT;
/* Moves the cursor of the active page to row, column (from 1), where BOX and GRID draw.
   PCBAS_ERROR_INVALID_ARGUMENT outside the screen. */
PCBAS_API int pcbas_locate(int row, int column) PCBAS_NOEXCEPT;
/* Sets the text mode: 0-3 colour (40 or 80 columns), 7 monochrome. */
PCBAS_API int pcbas_set_video_mode(int mode) PCBAS_NOEXCEPT;

/* DOS drive letter (A to Z) to a host folder, which must exist; paths never leave it.
   Drive C: starts as the working folder. */
PCBAS_API int pcbas_map_drive(char letter, const char* folder) PCBAS_NOEXCEPT;
/* A fixed clock for DATESTR and TIMESTR (year 1980-2099), or back to the host's. */
PCBAS_API int pcbas_set_clock(int year, int month, int day, int hour, int minute, int second,
                              int hundredths) PCBAS_NOEXCEPT;
PCBAS_API void pcbas_use_host_clock(void) PCBAS_NOEXCEPT;

/* Live sound for the default PC. Nonzero: play its speaker through the host's sound
   device (ALSA "default"), each call taking its sound's real duration; returns 1 when
   sound plays, 0 when there is no device (said once on stderr; calls go on silently and
   at once). Zero: back to silent, instant calls; returns 0. Off at first. */
PCBAS_API int pcbas_sound(int on) PCBAS_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
