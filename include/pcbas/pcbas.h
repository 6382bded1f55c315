/* pcbas C ABI: the BASIC-callable procedures, each acting on the calling thread's current
   session: a PC (headless, or on the user's terminal) and the library loaded on it. Every
   argument is passed by reference, leftmost first, as a BASIC CALL passes it: INTEGER as
   int16_t*, strings as StringDescriptor*, and an array as a pointer to its first
   element. Rows and columns count from 1; where only an argument's low byte counts, the
   entry says so.

   No entry throws, ends the program or prints. A call given a null pointer does nothing.
   A call that fails inside (out of memory, an internal fault) puts back the INTEGER
   variables it was given and returns; pcbas_last_error() then says what happened.

   Threads. The default session may be called from any number of threads at once: its
   calls take turns under a lock (a call that waits for input holds it while it waits).
   A session of your own (pcbas_session_new) is used by one thread at a time: a call that
   enters it while another thread's call runs there does nothing and fails with
   PCBAS_ERROR_BUSY, and so does a call made from within a call of the same session (a
   key filter or a sound function calling back in). The outcome of the last call is kept
   per thread. */
#ifndef PCBAS_PCBAS_H
#define PCBAS_PCBAS_H

#include <stddef.h>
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
  PCBAS_ERROR_NULL_ARGUMENT = 1,    /* a pointer argument was null; the call did nothing */
  PCBAS_ERROR_NO_MEMORY = 2,        /* memory ran out inside the call */
  PCBAS_ERROR_INTERNAL = 3,         /* the call failed inside; its message says where */
  PCBAS_ERROR_INVALID_ARGUMENT = 4, /* a control call was given a value it cannot use */
  PCBAS_ERROR_TERMINAL = 5,         /* no terminal to open, or one is open already */
  PCBAS_ERROR_BUSY = 6,             /* the session is in use (see Threads); nothing done */
  PCBAS_ERROR_NO_SOUND = 7,         /* no sound device: the calls go on silently */
  PCBAS_ERROR_INPUT_ENDED = 8,      /* the session's input has ended (pcbas_set_end_of_input) */
  PCBAS_ERROR_IO = 9,               /* a file could not be written */
  PCBAS_ERROR_WINDOW = 10,          /* no window can be opened, or one is open already */
  PCBAS_ERROR_NO_FONT = 11          /* no console font to draw the screen with */
};

/* The outcome of the most recent call into the library on this thread: PCBAS_OK, or
   one of the codes above. */
PCBAS_API int pcbas_last_error(void) PCBAS_NOEXCEPT;
/* A one-line message about the most recent call: "" after PCBAS_OK, else the entry's
   name and what went wrong. Valid until the next call on this thread. */
PCBAS_API const char* pcbas_last_error_message(void) PCBAS_NOEXCEPT;
/* The fixed text of an outcome code ("out of memory", ...). */
PCBAS_API const char* pcbas_error_string(int code) PCBAS_NOEXCEPT;

/* Sessions, as an event library pairs its default loop with loops of your own: the
   default session is made on first use and lasts until the process ends; sessions of
   your own are made and freed here. Each holds its own PC (drive C: the working folder,
   the host's clock, headless) and its own freshly loaded library, so nothing one does
   shows in another. */
typedef struct pcbas_session pcbas_session;

/* A new session, or NULL when it cannot be made (pcbas_last_error() says why). */
PCBAS_API pcbas_session* pcbas_session_new(void) PCBAS_NOEXCEPT;
/* Frees a session of your own, giving back its terminal, script and sound output.
   Returns PCBAS_OK (also for NULL), PCBAS_ERROR_BUSY while a call runs in it or it is
   the current session of another thread (it is then left as it was), or
   PCBAS_ERROR_INVALID_ARGUMENT for the default session, which is never freed. When it
   is this thread's current session, the default one is current again. */
PCBAS_API int pcbas_session_free(pcbas_session* session) PCBAS_NOEXCEPT;
/* The default session (made now if it was not yet), or NULL when it cannot be made. */
PCBAS_API pcbas_session* pcbas_default_session(void) PCBAS_NOEXCEPT;
/* Makes session the one this thread's calls act on (NULL: the default session) and
   returns the one that was current before, NULL for the default, so that
   pcbas_session_use(previous) goes back. Other threads keep theirs. */
PCBAS_API pcbas_session* pcbas_session_use(pcbas_session* session) PCBAS_NOEXCEPT;
/* This thread's current session, NULL for the default one. */
PCBAS_API pcbas_session* pcbas_session_current(void) PCBAS_NOEXCEPT;

/* Puts the current session's library back into its load-time state. */
PCBAS_API void pcbas_reload(void) PCBAS_NOEXCEPT;

/* Step scripts: the input of a headless session, written as text. A script is a list of
   steps split by blanks or line ends; '#' at the start of a step makes the rest of the
   line a comment. A step is one of:

     KEY                a key by name: a single character ("a", "A", "?", "7"), or a
                        key name with an optional Shift+, Ctrl+ or Alt+ in front:
                          Esc Enter Tab Backspace Space          (Escape Return)
                          Up Down Left Right Home End PgUp PgDn Ins Del
                                                  (PageUp PageDown Insert Delete)
                          F1 .. F12
                          A .. Z  0 .. 9  - = [ ] ; ' ` \ , . /   (with a shift)
                          Pad0 .. Pad9  Pad. Pad/ Pad* Pad- Pad+ Pad= Pad, PadEnter
                        e.g. Ctrl+A, Alt+X, Alt+Del, Ctrl+Left, Shift+Tab, Shift+F1,
                        Ctrl+Enter, Ctrl+Backspace, Alt+1, Ctrl+2, Ctrl+[.
     "TEXT"             each byte typed as the key that types it; inside the quotes
                        \" \\ \n (Enter) \t \e (Esc) and \xHH are escapes.
     mouse:COL,ROW      the mouse moves to that text cell (from 1)
     press:COL,ROW,B    it moves there and button B goes down (0 left, 1 right,
     release:COL,ROW,B  2 middle), or comes up

   Cells outside the screen are taken at its edge. Anything else is an error that names
   its line and step, e.g. "line 2, step 3: unknown key 'F13'".

   pcbas_script gives the current session these steps as its input: they come one at a
   time as the procedures poll the keyboard and the mouse, in place of any steps not yet
   taken. Once they are used up the keyboard gives Esc (pcbas_set_end_of_input says what
   else). Returns 0, or the line of the first bad step with nothing queued; then error
   (when not NULL) receives the message, cut to error_size bytes with its NUL. While the
   terminal is open its keys are the input: returns -1 (PCBAS_ERROR_TERMINAL).
   pcbas_script_check only reads the steps, in no session, and answers the same way. */
PCBAS_API int pcbas_script(const char* steps, char* error, int error_size) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_script_check(const char* steps, char* error, int error_size) PCBAS_NOEXCEPT;

/* What a poll for input meets once the input has ended (a script used up, a terminal
   gone). PCBAS_INPUT_END_ESC (the start): the keyboard gives Esc, so a loop that waits
   for a key ends; a call still polling 65536 times after that fails with
   PCBAS_ERROR_INPUT_ENDED. PCBAS_INPUT_END_FAIL: the first poll after the end fails the
   call with PCBAS_ERROR_INPUT_ENDED, for a run that must end where its script does. */
enum { PCBAS_INPUT_END_ESC = 0, PCBAS_INPUT_END_FAIL = 1 };
PCBAS_API int pcbas_set_end_of_input(int mode) PCBAS_NOEXCEPT;

/* The procedures: each one's parameters and what it does are on its line of
   PCBAS_PROCEDURES in pcbas/entries.h, as are the services' and the public data's. */

/* Values the procedures take and give, by name. */
enum {
  /* CASESTR, CASERANGE and CONVERT modes */
  PCBAS_CASE_LOWER = 0,
  PCBAS_CASE_UPPER = 1,
  PCBAS_CASE_SWAP = 2,
  /* MAKEPICTURE result codes */
  PCBAS_PICTURE_COMPILED = 0,
  PCBAS_PICTURE_EMPTY = 1,
  PCBAS_PICTURE_BAD_FUNCTION = 2,
  PCBAS_PICTURE_NO_TEMPLATE = 3,
  /* ALLDIRS and ALLFILES status */
  PCBAS_LIST_COMPLETE = 0,
  PCBAS_LIST_NO_DRIVE = -1,
  PCBAS_LIST_INCOMPLETE = -2
};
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

/* The public data of the current session's library: pcbas_NAME() gives the address of
   NAME, live for as long as the session. The default session's data is shared by every
   thread that uses it, outside its lock. */
#define PCBAS_DECLARE_DATA(type, name, count) PCBAS_API type* pcbas_##name(void) PCBAS_NOEXCEPT;
PCBAS_PUBLIC_DATA(PCBAS_DECLARE_DATA)
#undef PCBAS_DECLARE_DATA

/* The entries of pcbas/entries.h as data, for bindings that make theirs from them (the
   Python module does): fills info for entry index (from 0: the procedures, then the
   services, then the public data) and returns 1, or returns 0 past the last. The texts
   are the lists' own: parameters "(int16_t * rows, StringDescriptor * frame, ...)",
   arguments "(PCBAS_ARRAY(first), count, ...)" with arrays marked; a datum's arguments
   are its number of elements. They live as long as the process. */
typedef struct PcbasEntryInfo {
  const char* name;       /* "BOX" */
  const char* kind;       /* "procedure", "service" or "datum" */
  const char* result;     /* a service's C result type, a datum's element type, or "void" */
  const char* parameters; /* the C parameters, as entries.h writes them */
  const char* arguments;  /* the arguments, as entries.h writes them */
} PcbasEntryInfo;
PCBAS_API int pcbas_entry(int index, PcbasEntryInfo* info) PCBAS_NOEXCEPT;

/* Platform control of the current session: where its screen and input are.

   On the terminal: pcbas_terminal_open() takes over the terminal on standard input and
   output; the session's screen shows there, and keys and the mouse come from it. The
   terminal is given back by pcbas_terminal_close(), by freeing the session, at exit, and
   on the signals that end the program. Steps of a script not yet taken are dropped. One
   session at a time holds the terminal. Returns PCBAS_OK, or PCBAS_ERROR_TERMINAL when
   standard input or output is no terminal or a terminal is open already.
   Headless (the default): input comes from pcbas_script(), the screen is read back with
   pcbas_screen_text(), pcbas_screen_cells() and pcbas_cell(). */
PCBAS_API int pcbas_terminal_open(void) PCBAS_NOEXCEPT;
/* pcbas_terminal_open with options; NULL takes the defaults. Set size to sizeof the
   record: a later library that adds fields at its end reads only the ones given. */
typedef struct PcbasTerminalOptions {
  int size;
  int bright_background; /* nonzero: attribute bit 7 is a bright background, not blink */
  int colours;           /* 0 as the terminal and PCBAS_COLOURS say, or PCBAS_COLOURS_... */
  int growth_step_ms;    /* how long each growth step of a box or table stays in view */
  const char* exit_hint; /* the program's key to leave, shown when the terminal is too small */
  int suspend_key;       /* a key (pcbas_key_code) that stops the program as Ctrl+Z would
                            stop another, since Ctrl+Z reaches it as a key; 0 for none */
  int show_when_waiting; /* nonzero: the screen is shown when the program waits for input
                            and at growth steps, not after every call, so what a screen's
                            many calls draw goes out in one write */
  int rows;              /* the rows of the screen shown, from the top (a program that lays
                            itself out in 24 fits an 80x24 terminal); 0 for all of them */
  int centre;            /* nonzero: a larger terminal shows an 80-column screen in its
                            middle, mouse reports taken from there */
} PcbasTerminalOptions;
enum { PCBAS_COLOURS_16 = 16, PCBAS_COLOURS_256 = 256, PCBAS_COLOURS_TRUECOLOUR = 16777216 };
PCBAS_API int pcbas_terminal_open_with(const PcbasTerminalOptions* options) PCBAS_NOEXCEPT;
PCBAS_API void pcbas_terminal_close(void) PCBAS_NOEXCEPT;
/* 1 while the current session holds the terminal. */
PCBAS_API int pcbas_terminal_is_open(void) PCBAS_NOEXCEPT;
/* A new pause after each growth step shown on the open terminal. */
PCBAS_API int pcbas_terminal_set_growth_step(int ms) PCBAS_NOEXCEPT;
/* In a window of its own, where the library was built with SDL2 (pcbas_window_available
   says): pcbas_window_open() shows the session's screen in a window, drawn with a VGA
   8x16 console font (Debian's console-setup-linux, or the font the options name) as
   pcbas_screen_picture draws it, and takes the keys from the physical keyboard as a PC
   keyboard gives them, the lock keys' state from the system and the mouse in text
   cells. Alt+Enter switches full screen. The window's close box reaches the program as
   its close key (pcbas_set_close_key). The window goes with pcbas_window_close(), by
   freeing the session, and at exit. Steps of a script not yet taken are dropped. One
   window at a time in the process, used from the thread that opened it. Returns
   PCBAS_OK, or PCBAS_ERROR_WINDOW (a build without SDL2, no display, no font, a window
   open already, or this session on the terminal), the message saying which. */
PCBAS_API int pcbas_window_available(void) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_window_open(void) PCBAS_NOEXCEPT;
/* pcbas_window_open with options; NULL takes the defaults. Set size to sizeof the
   record: a later library that adds fields at its end reads only the ones given. */
typedef struct PcbasWindowOptions {
  int size;
  const char* title;     /* NULL: "pcbas" */
  int scale;             /* the first size, 640 x 400 times this (1 to 8); 0: the largest
                            whole multiple up to 2 that fits the screen */
  int fit;               /* PCBAS_WINDOW_FIT_WHOLE or PCBAS_WINDOW_FIT_MONITOR */
  int full_screen;       /* nonzero: start full screen */
  int bright_background; /* nonzero: attribute bit 7 is a bright background, not blink */
  const char* font;      /* a PSF 8x16 console font; NULL: Debian's console fonts */
  int growth_step_ms;    /* how long each growth step of a box or table stays in view */
  int blink_timeout_ms;  /* the cursor and blinking text stop blinking (shown) this long
                            after the last key, click or mouse move; 0 takes 10000, a
                            negative value blinks for ever */
  int show_when_waiting; /* nonzero: the screen is shown when the program waits for input
                            and at growth steps, not after every call */
} PcbasWindowOptions;
/* A resized window shows the largest whole multiple of 640 x 400 that fits, centred
   (square pixels), or the largest area of a PC monitor's 4:3 shape. */
enum { PCBAS_WINDOW_FIT_WHOLE = 0, PCBAS_WINDOW_FIT_MONITOR = 1 };
PCBAS_API int pcbas_window_open_with(const PcbasWindowOptions* options) PCBAS_NOEXCEPT;
PCBAS_API void pcbas_window_close(void) PCBAS_NOEXCEPT;
/* 1 while the current session has a window. */
PCBAS_API int pcbas_window_is_open(void) PCBAS_NOEXCEPT;
/* A new pause after each growth step shown in the window. */
PCBAS_API int pcbas_window_set_growth_step(int ms) PCBAS_NOEXCEPT;
/* The key (pcbas_key_code) a request to close the program (a window's close box, the
   window manager's quit) puts into the keyboard buffer, for the program to answer as it
   answers any key: Esc, 011Bh, unless set here, to a code no key gives (0400h, say, which
   BIOS function 00h passes too: it drops codes with a scan code above 84h) so the
   program can tell the request apart and ask about unsaved work. */
PCBAS_API int pcbas_set_close_key(int key) PCBAS_NOEXCEPT;
/* The next time the program needs to run with no input (a clock to show): a wait for
   input on the terminal or in the window returns by then, ms from now. A later call
   replaces it. Headless nothing waits, and it does nothing. */
PCBAS_API int pcbas_wake_after(int ms) PCBAS_NOEXCEPT;
/* For a handler of SIGTERM, SIGHUP and the like, and safe to call from one: every
   session's input ends at its next wait, as a used-up script's does (with
   PCBAS_INPUT_END_FAIL a program sees PCBAS_ERROR_INPUT_ENDED), and the terminal's wait wakes at once,
   so the program's own loop goes on and keeps its data before it leaves. */
PCBAS_API void pcbas_end_input_from_signal(void) PCBAS_NOEXCEPT;

/* Keys, as the BIOS gives them: (scan code << 8) | character code. pcbas_inkey() returns
   a waiting key, or 0 at once when none waits; pcbas_getkey() waits for one. Headless,
   keys are the steps of the script, and once it is used up (or without one) Esc, 011Bh,
   so a loop that waits for a key always ends. */
PCBAS_API uint16_t pcbas_inkey(void) PCBAS_NOEXCEPT;
PCBAS_API uint16_t pcbas_getkey(void) PCBAS_NOEXCEPT;
/* A filter every key goes through before it enters the keyboard buffer (from the
   terminal or a script): it returns the key to store, which may be another. NULL
   removes it. It runs inside the call that polls for the key. */
typedef uint16_t (*PcbasKeyFilter)(uint16_t key, void* data);
PCBAS_API int pcbas_set_key_filter(PcbasKeyFilter filter, void* data) PCBAS_NOEXCEPT;
/* The BIOS code of a key named as a step script names it ("Ctrl+F12", "Shift+Tab",
   "a"), or -1 for a name that is no key. */
PCBAS_API int pcbas_key_code(const char* name) PCBAS_NOEXCEPT;

/* The screen of the active page as the program wrote it (under the mouse pointer), as
   UTF-8 text, each row ending in a newline, into buffer
   (size bytes, with the NUL); returns the bytes the whole text needs without the NUL, so
   a larger return than size - 1 means it was cut. A NULL buffer (or a size below 1) asks
   for that size alone. -1 when the call fails. */
PCBAS_API int pcbas_screen_text(char* buffer, int size) PCBAS_NOEXCEPT;
/* The rows and columns of the text mode in force. */
PCBAS_API int pcbas_screen_size(int* rows, int* columns) PCBAS_NOEXCEPT;
/* The cells of the active page, row by row, each (attribute << 8) | character, into
   cells (count of them); returns rows x columns, so NULL asks for the count alone. With
   with_pointer nonzero they are as video memory holds them and the terminal shows them,
   the mouse driver's pointer in them where it shows (its default: the cell's colours
   inverted); with 0, the pointer's cell as the program wrote it. -1 when the call
   fails. */
PCBAS_API int pcbas_screen_cells(uint16_t* cells, int count, int with_pointer) PCBAS_NOEXCEPT;
/* The cell at row, column (from 1) of the active page as the program wrote it (under
   the mouse pointer, if that covers it): (attribute << 8) | character, or -1 outside
   the screen. */
PCBAS_API int pcbas_cell(int row, int column) PCBAS_NOEXCEPT;
/* The Unicode character the PC shows for a character code (code page 437, with the
   glyphs of the control codes). */
PCBAS_API uint32_t pcbas_glyph_unicode(uint8_t code) PCBAS_NOEXCEPT;
/* The screen as the window draws it: PCBAS_PICTURE_WIDTH x PCBAS_PICTURE_HEIGHT pixels
   of 3 bytes (red, green, blue), row by row, into pixels (size bytes, at least
   PCBAS_PICTURE_BYTES): video memory as it stands, so the mouse pointer where the
   driver drew it; blinking text in its visible half, no cursor. font names a PSF 8x16
   console font; NULL takes Debian's console fonts (console-setup-linux). Returns
   PCBAS_OK, PCBAS_ERROR_NO_FONT with the reason, or PCBAS_ERROR_INVALID_ARGUMENT when
   size is too small. */
#define PCBAS_PICTURE_WIDTH 640
#define PCBAS_PICTURE_HEIGHT 400
#define PCBAS_PICTURE_BYTES (PCBAS_PICTURE_WIDTH * PCBAS_PICTURE_HEIGHT * 3)
PCBAS_API int pcbas_screen_picture(uint8_t* pixels, int size, const char* font) PCBAS_NOEXCEPT;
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

/* An extension, off by default: with on nonzero, the mask letters A, N, X, U and L and
   CASESTR and CASERANGE also take the letters of code page 437 past ASCII (80h-9Ah,
   A0h-A5h and E1h: \x82 and \x90 as a small and capital e acute, \xA4 and \xA5 as n
   tilde); a small letter the code page has no capital for stays as it is. 0 is the
   library's exact behaviour, ASCII letters alone. CONVERT, XUPCASEX and XLOCASEX are
   never changed by it. */
PCBAS_API int pcbas_set_code_page_letters(int on) PCBAS_NOEXCEPT;

/* The printers, 1 to 3, and what their bytes print onto. At first nothing: the bytes
   are dropped and the status is "ready". pcbas_printer_file: added to a host file
   (made when missing, never cut); NULL or "" for nothing again. pcbas_printer_command:
   the standard input of a command, argv[0] looked up on PATH and run as given, with
   no shell (argv ends with NULL; its output is dropped); each form feed (0Ch) ends a
   job and closes its input, and the next byte starts the command again; NULL or an
   empty argv for nothing again. Either way the status says "out of paper" (20h, with
   08h) while the output cannot be opened or written, until the printer is reset
   (RESETP). pcbas_print: length bytes through the BIOS printer service (interrupt
   17h, function 00h) one at a time; returns the status byte of the last one sent
   (0-255), stopping at the first whose status has time-out (01h), I/O error (08h) or
   out of paper (20h); -1 when refused, pcbas_last_error saying why. */
PCBAS_API int pcbas_printer_file(int printer, const char* path) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_printer_command(int printer, const char* const* argv) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_print(int printer, const char* bytes, int length) PCBAS_NOEXCEPT;

/* DOS names, in no session. pcbas_dos_name: a component of a DOS path ("cards.dat",
   "LONGNAME.TEXT") as the name it refers to, upper case and cut to 8.3 as DOS cuts it,
   into name (PCBAS_DOS_NAME_SIZE bytes hold every one, with the NUL); returns its
   length, or -1 for what DOS refuses as a name (empty, wildcards, characters no name
   has). pcbas_dos_short_names: the names the host names of one folder (count of them)
   are shown under, index for index, into short_names: valid 8.3 names keep theirs
   (upper case; the first in byte order wins a clash of case), the rest a name made
   of their first characters and ~N, such as LONGFI~1.TEX, numbered in byte order of
   their host names; an empty one is left out of listings (no number was free). */
#define PCBAS_DOS_NAME_SIZE 13
PCBAS_API int pcbas_dos_name(const char* component, char* name) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_short_names(const char* const* host_names, int count,
                                    char (*short_names)[PCBAS_DOS_NAME_SIZE]) PCBAS_NOEXCEPT;

/* DOS files, on the session's PC: the services of interrupt 21h over the mapped drives.
   Paths are DOS paths ("C:\CARDS\CARDS.DAT", "CARDS.DAT" in the current directory of
   the current drive); they never leave their drive's folder, and links that would are
   not followed. A handle keeps its file whatever happens to its name later. A session
   has 20 handles, 0-4 being the standard devices (writing to them drops the bytes,
   reading them gives the end of the file). A file without its owner's write bit, or
   with the read-only attribute, is read-only: writing to it fails with access denied
   (5), also for root. A full disk or the file size limit gives 39 (disk full), never a
   signal.
   Each returns the DOS error code, PCBAS_DOS_OK (0) when it did what was asked, or -1
   when the call itself failed (a null pointer, a busy session: pcbas_last_error() says
   why); a DOS error is an answer, so pcbas_last_error() is PCBAS_OK after it. Outputs
   are written only on success, but for the counts, which say how many bytes went. */
#define PCBAS_DOS_OK 0
#define PCBAS_DOS_INVALID_FUNCTION 1 /* an unknown seek origin or open mode */
#define PCBAS_DOS_FILE_NOT_FOUND 2
#define PCBAS_DOS_PATH_NOT_FOUND 3 /* also a bad name or an unmapped drive in a path */
#define PCBAS_DOS_TOO_MANY_OPEN_FILES 4
#define PCBAS_DOS_ACCESS_DENIED 5 /* read-only, a folder, a name already taken */
#define PCBAS_DOS_INVALID_HANDLE 6
#define PCBAS_DOS_INSUFFICIENT_MEMORY 8 /* a folder with more names than a listing holds */
#define PCBAS_DOS_INVALID_ACCESS_CODE 12
#define PCBAS_DOS_INVALID_DRIVE 15
#define PCBAS_DOS_CURRENT_DIRECTORY 16 /* removing a current directory */
#define PCBAS_DOS_NOT_SAME_DEVICE 17
#define PCBAS_DOS_NO_MORE_FILES 18
#define PCBAS_DOS_SEEK_ERROR 25
#define PCBAS_DOS_WRITE_FAULT 29
#define PCBAS_DOS_READ_FAULT 30
#define PCBAS_DOS_SHARING_VIOLATION 32 /* a save found another file than the one read */
#define PCBAS_DOS_DISK_FULL 39
#define PCBAS_DOS_FILE_EXISTS 80

/* Open modes (the low three bits; sharing bits are taken and not enforced), seek
   origins, and the attribute bits of files and of a search's mask. */
#define PCBAS_DOS_READ 0
#define PCBAS_DOS_WRITE 1
#define PCBAS_DOS_READ_WRITE 2
#define PCBAS_DOS_SEEK_START 0
#define PCBAS_DOS_SEEK_CURRENT 1
#define PCBAS_DOS_SEEK_END 2
#define PCBAS_DOS_ATTR_READ_ONLY 0x01
#define PCBAS_DOS_ATTR_HIDDEN 0x02
#define PCBAS_DOS_ATTR_SYSTEM 0x04
#define PCBAS_DOS_ATTR_VOLUME 0x08
#define PCBAS_DOS_ATTR_DIRECTORY 0x10
#define PCBAS_DOS_ATTR_ARCHIVE 0x20

/* 3Ch makes the file or empties it, 5Bh makes it only when the name is free (80
   otherwise), both open for reading and writing; 5Ah makes a file of a unique name in
   folder (a path ending in a backslash, or "" for the current directory) and puts its
   name into name (PCBAS_DOS_NAME_SIZE bytes). 3Dh opens one: mode PCBAS_DOS_READ,
   PCBAS_DOS_WRITE or PCBAS_DOS_READ_WRITE. */
PCBAS_API int pcbas_dos_create(const char* path, int attributes, int* handle) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_create_new(const char* path, int attributes, int* handle) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_create_temp(const char* folder, int attributes, int* handle,
                                    char* name) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_open(const char* path, int mode, int* handle) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_close(int handle) PCBAS_NOEXCEPT;
/* Reads up to size bytes at the handle's position (count: how many came, 0 at the end);
   writes size bytes there (count: how many went; an empty write cuts or extends the
   file to the position). The seek sets the position from an origin and gives it. */
PCBAS_API int pcbas_dos_read(int handle, void* buffer, size_t size, size_t* count) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_write(int handle, const void* bytes, size_t size,
                              size_t* count) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_seek(int handle, int origin, int32_t offset,
                             uint32_t* position) PCBAS_NOEXCEPT;
/* 68h: the handle's file is on the disk when it returns (an fsync). */
PCBAS_API int pcbas_dos_commit(int handle) PCBAS_NOEXCEPT;
/* 5700h and 5701h: the file's DOS date and time words. */
PCBAS_API int pcbas_dos_get_file_time(int handle, uint16_t* date, uint16_t* time) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_set_file_time(int handle, uint16_t date, uint16_t time) PCBAS_NOEXCEPT;
/* 41h deletes a file, 56h renames or moves a file or folder within its drive (a name
   already there: 5; another drive: 17), 39h and 3Ah make and remove a folder, 4300h and
   4301h read and set attributes (read-only is kept; hidden, system and archive are
   taken and not kept). */
PCBAS_API int pcbas_dos_delete(const char* path) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_rename(const char* from, const char* to) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_make_directory(const char* path) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_remove_directory(const char* path) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_get_attributes(const char* path, int* attributes) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_set_attributes(const char* path, int attributes) PCBAS_NOEXCEPT;

/* Which file a name or handle holds: another program's save changes the inode, a write
   in place the size or the times. exists is 0 when the name holds no file (the call
   still succeeds). */
typedef struct PcbasFileIdentity {
  int exists;
  uint64_t device, inode;
  int64_t size, mtime_ns, ctime_ns;
} PcbasFileIdentity;
PCBAS_API int pcbas_dos_identify(const char* path, PcbasFileIdentity* identity) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_identify_handle(int handle, PcbasFileIdentity* identity) PCBAS_NOEXCEPT;
/* Saving a file whole. pcbas_dos_begin_replace opens, for writing, a new file of a
   unique name beside the file path names, with its permissions (5 for a read-only file
   or folder). Write the contents through the handle, then pcbas_dos_finish_replace:
   it commits the new file, checks that the target is still the file expected (the
   identity taken when it was read; exists 0: that there is still none), renames the new
   file over it, commits the folder and closes the handle; written (may be NULL) gets
   the identity of the file now there. On failure the target is as it was and the new
   file gone: 32 when the target is not the file expected (changed since it was read),
   80 when one was made where none was expected, 39 disk full, 5 read-only, 29 a disk
   fault. pcbas_dos_close gives a replacement up. From begin to finish or close, the
   file there is held under an exclusive flock(2): another program's begin_replace of it
   waits up to 2 s, then fails with 32. The lock is advisory: programs that do not take
   it, and NFS mounts that do not pass it on, are not held off (the identity check still
   is). */
PCBAS_API int pcbas_dos_begin_replace(const char* path, int* handle) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_finish_replace(int handle, const PcbasFileIdentity* expected,
                                       PcbasFileIdentity* written) PCBAS_NOEXCEPT;

/* Searches (4Eh, 4Fh) in a record of the caller's, which holds the search's place (its
   first 21 bytes), so any number of searches stay open. attributes: the search mask
   (hidden, system, directory include those; volume alone finds the label). Each found
   entry is in the record: attribute byte, DOS time and date words, size and the
   NUL-terminated name at the offsets below. 18 when no more match; 8 when the folder
   has more names than a listing holds (the search ended short of its end). */
typedef struct PcbasFindRecord {
  uint8_t bytes[43];
} PcbasFindRecord;
#define PCBAS_FIND_ATTRIBUTE 21
#define PCBAS_FIND_TIME 22
#define PCBAS_FIND_DATE 24
#define PCBAS_FIND_SIZE 26
#define PCBAS_FIND_NAME 30
PCBAS_API int pcbas_dos_find_first(const char* pattern, int attributes,
                                   PcbasFindRecord* record) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_dos_find_next(PcbasFindRecord* record) PCBAS_NOEXCEPT;

/* The speaker's sound, rendered as 16-bit mono samples at PCBAS_SOUND_RATE. One output
   at a time, off at first; each of these replaces the one in force.
   pcbas_sound(nonzero) plays it live through the host's sound device (SDL's audio, or
   ALSA "default" where SDL has none),
   each call taking its sound's real duration; returns 1 when sound plays, or 0 when
   there is no device: the last error is then PCBAS_ERROR_NO_SOUND with the reason, the
   output in force stays, and the calls go on at once. pcbas_sound(0) turns every output
   off (a recording is closed); returns 0.
   pcbas_sound_wav writes it into a WAV file, as fast as the machine runs, until another
   output or none is chosen (PCBAS_ERROR_IO when the file cannot be written).
   pcbas_sound_samples hands it to sink as it is rendered, inside the calls that make
   it; NULL turns the output off. */
#define PCBAS_SOUND_RATE 48000
typedef void (*PcbasSoundSink)(const int16_t* samples, int count, void* data);
PCBAS_API int pcbas_sound(int on) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_sound_wav(const char* path) PCBAS_NOEXCEPT;
PCBAS_API int pcbas_sound_samples(PcbasSoundSink sink, void* data) PCBAS_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
