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

/* Every procedure, one line each: X(NAME, (typed parameters), (parameter names)), with
   PCBAS_ARRAY(name) marking an argument that is the first element of an array.
   To add an entry: add its line (and a comment line saying what it does) to its
   family's group below; its C declaration, its guarded definition and the check of its
   argument count against the symbol table are generated from that line. */
#define PCBAS_PROCEDURES(X)                                                                       \
  /* Case conversion. mode: 0 lower case, 1 upper case, 2 swap case; other modes change   */      \
  /* nothing. CASERANGE converts count characters from start (from 1) when the whole     */      \
  /* range lies inside the string.                                                       */      \
  X(CASESTR, (StringDescriptor * text, int16_t * mode), (text, mode))                             \
  X(CASERANGE, (StringDescriptor * text, int16_t * start, int16_t * count, int16_t * mode),      \
    (text, start, count, mode))                                                                   \
  /* Justification: destination is blanked, then gets source without its leading (SETL) */      \
  /* or trailing (SETR) spaces, from its first (SETL) or to its last (SETR) byte.        */      \
  X(SETL, (StringDescriptor * source, StringDescriptor * destination), (source, destination))    \
  X(SETR, (StringDescriptor * source, StringDescriptor * destination), (source, destination))    \
  /* Sorting count elements from first, stably; order 0 descending, else ascending.      */      \
  /* BSORTN compares unsigned 16-bit values; BSORTS compares the first L bytes as signed */      \
  /* bytes, L being the first element's length (shortened to the shortest element).      */      \
  X(BSORTN, (int16_t * count, int16_t * first, int16_t * order), (count, PCBAS_ARRAY(first), order)) \
  X(BSORTS, (int16_t * count, StringDescriptor * first, int16_t * order),                         \
    (count, PCBAS_ARRAY(first), order))                                                           \
  /* Number spelling: number (taken unsigned, 0 to 65535) in English words into text     */      \
  /* from its first byte, ordinal when form's low byte is not 0. Each word goes in only  */      \
  /* if it fits; count gets the whole text's length. 55 bytes hold every number.        */      \
  X(SPELLNUMBER, (int16_t * number, StringDescriptor * text, int16_t * count, int16_t * form),   \
    (number, text, count, form))                                                                  \
  /* Picture templates. MAKEPICTURE compiles the source in place: length := the          */      \
  /* compiled picture's size (0 unless code is 0); code 0 compiled, 1 empty source,      */      \
  /* 2 bad function letter, 3 no template. PICTURELEN: the positions described, 0-255.   */      \
  /* MERGEPICTURE inserts the literals into data, STRIPPICTURE takes the characters at   */      \
  /* literal positions out (count := what is left), MESHPICTURE writes literals over;    */      \
  /* these three read the template under the general mask letters (ACTIVET := 0).        */      \
  X(MAKEPICTURE, (StringDescriptor * picture, int16_t * length, int16_t * code),                  \
    (picture, length, code))                                                                      \
  X(PICTURELEN, (StringDescriptor * picture, int16_t * positions), (picture, positions))          \
  X(MERGEPICTURE, (StringDescriptor * data, StringDescriptor * picture), (data, picture))         \
  X(STRIPPICTURE, (StringDescriptor * data, StringDescriptor * picture, int16_t * count),         \
    (data, picture, count))                                                                       \
  X(MESHPICTURE, (StringDescriptor * data, StringDescriptor * picture), (data, picture))          \
  /* Boxes: rows x columns inner cells, top-left at the cursor. frame: nine characters   */      \
  /* (corners, edges, fill; missing ones are spaces). style 0 draws at once; otherwise   */      \
  /* the box grows in five steps from the anchor its low byte picks: 1 centre,           */      \
  /* 2 top-right, 4 bottom-left, 5 bottom-right, else top-left.                          */      \
  X(BOX, (int16_t * rows, int16_t * columns, StringDescriptor * frame, int16_t * attribute,      \
          int16_t * style),                                                                       \
    (rows, columns, frame, attribute, style))                                                     \
  /* Ruled tables: row_heights and column_widths are lists ending in -1; frame: sixteen  */      \
  /* characters, four for each of the top, body, separator and bottom lines (left end,   */      \
  /* fill, junction, right end). style as BOX, in seven steps. GRIDSPAN: span := 1 + the */      \
  /* sum of (size + 1) over a list ending in -1.                                         */      \
  X(GRID, (int16_t * row_heights, int16_t * column_widths, StringDescriptor * frame,             \
           int16_t * attribute, int16_t * style),                                                 \
    (PCBAS_ARRAY(row_heights), PCBAS_ARRAY(column_widths), frame, attribute, style))              \
  X(GRIDSPAN, (int16_t * sizes, int16_t * span), (PCBAS_ARRAY(sizes), span))                      \
  /* Key status display. KEYSTATS mode: 0 on and up to date, -1 off, else on and redrawn.*/      \
  /* GETKSTATS: flags' low byte picks a bit (1 = Insert ... 8 = right Shift) and gets    */      \
  /* the flag byte; result := -1 when that bit is set, else 0.                          */      \
  X(KEYSTATS, (int16_t * mode), (mode))                                                           \
  X(GETKSTATS, (int16_t * flags, int16_t * result), (flags, result))                              \
  /* Key settings. CNFKEYS sets indicator 1-4 (Insert, Caps, Num, Scroll): row 255 turns */      \
  /* it off, an empty label keeps it. KEYORDER lines up the listed indicators (0 ends    */      \
  /* the list) on one row, gap cells apart. JRCLICK: low byte 0 click off, else on.      */      \
  X(CNFKEYS, (int16_t * row, int16_t * column, StringDescriptor * label, int16_t * on_attribute, \
              int16_t * fill, int16_t * off_attribute, int16_t * indicator),                      \
    (row, column, label, on_attribute, fill, off_attribute, indicator))                           \
  X(KEYORDER, (int16_t * row, int16_t * column, int16_t * first, int16_t * second,               \
               int16_t * third, int16_t * fourth, int16_t * gap),                                 \
    (row, column, first, second, third, fourth, gap))                                             \
  X(JRCLICK, (int16_t * on), (on))                                                                \
  /* Mouse. DLXMOUSE: -1 turns the library's mouse use off (state := -2), else resets    */      \
  /* the driver (state := buttons, 0 without a mouse). MCURSORM: nonzero shows, 0 hides. */      \
  /* MLOCATIONM mode: 0 reads the driver's x, y; above 0 reads the cell; below 0 moves  */      \
  /* the pointer to the cell. MCLEARM: full-screen ranges, pointer centred. MBUTTONM:    */      \
  /* bits held (1 left, 2 right, 4 middle). MPRESSRELM: where button last went down     */      \
  /* (release 0) or up, in cells when cells is nonzero, how often since last asked, and  */      \
  /* button := the bits held now. MBOUNDM: confines the pointer to rows x columns cells  */      \
  /* from top, left (a top or left of 0 leaves that direction free).                     */      \
  X(DLXMOUSE, (int16_t * state), (state))                                                         \
  X(MCURSORM, (int16_t * show), (show))                                                           \
  X(MLOCATIONM, (int16_t * row, int16_t * column, int16_t * mode), (row, column, mode))           \
  X(MCLEARM, (void), ())                                                                          \
  X(MBUTTONM, (int16_t * buttons), (buttons))                                                     \
  X(MPRESSRELM, (int16_t * row, int16_t * column, int16_t * count, int16_t * button,             \
                 int16_t * release, int16_t * cells),                                             \
    (row, column, count, button, release, cells))                                                 \
  X(MBOUNDM, (int16_t * top, int16_t * left, int16_t * rows, int16_t * columns),                 \
    (top, left, rows, columns))                                                                   \
  /* The field editor: edits field in place at the cursor under a compiled picture until */      \
  /* an exit. text_length and cursor (from 1) in-out; attribute in, the exit's detail out;*/      \
  /* options (1 other keys, 2 brackets, 4 display only, 8 click exit, 40h mouse) in, the  */      \
  /* exit code out: 0 Enter, -1 Esc, -2 other key, a clicked column, -3 an error.         */      \
  X(GETSTRD, (StringDescriptor * field, int16_t * text_length, StringDescriptor * picture,       \
              int16_t * cursor, int16_t * attribute, int16_t * options),                         \
    (field, text_length, picture, cursor, attribute, options))                                    \
  /* Field editor settings: each nonzero shape, nonzero fill (low byte) and tab width of  */      \
  /* 0 to 10 is taken; each comes back holding the setting. brackets: first character the */      \
  /* left, second the right; one character sets the left alone.                            */      \
  X(CNFGSD, (int16_t * overwrite_shape, int16_t * insert_shape, int16_t * fill,                  \
             int16_t * tab_width, StringDescriptor * brackets),                                   \
    (overwrite_shape, insert_shape, fill, tab_width, brackets))                                  \
  /* Directory lists. ALLDIRS: every directory of the drive named by drive's first        */     \
  /* character, breadth-first, into capacity_count elements from first: first gets the    */     \
  /* root ("C:\" and zero bytes), the others paths such as "\DOS\UTIL" and a zero byte.   */     \
  /* option_status: in, 95 + 256 x n (n 0-7) adds attribute n to 10h; out, the status:    */     \
  /* 0 complete, -1 no such drive, -2 capacity reached or an element too short (the       */     \
  /* count then holds one more than written). ALLFILES: the entries that pattern (ended   */     \
  /* by a zero byte) and attribute find, laid out in 12 columns into elements of at       */     \
  /* least 12 characters; status 0, -1 before DOS 2, -2 as ALLDIRS. ALLDRIVES: the        */     \
  /* number of drive letters up to the end of the run after the current drive.            */     \
  X(ALLDIRS, (StringDescriptor * first, int16_t * capacity_count, StringDescriptor * drive,      \
              int16_t * option_status),                                                          \
    (PCBAS_ARRAY(first), capacity_count, drive, option_status))                                  \
  X(ALLFILES, (StringDescriptor * pattern, int16_t * attribute, StringDescriptor * first,        \
               int16_t * capacity_count, int16_t * status),                                      \
    (pattern, attribute, PCBAS_ARRAY(first), capacity_count, status))                            \
  X(ALLDRIVES, (int16_t * count), (count))                                                       \
  /* Printers and machine. READP: printer from 1 in, BIOS status byte out. RESETP:        */     \
  /* initialises printer 1-3 and gives its status, -1 for any other number. MACHINE:      */     \
  /* the model byte at F000:FFFE, 0 to 255.                                               */     \
  X(READP, (int16_t * printer), (printer))                                                       \
  X(RESETP, (int16_t * printer), (printer))                                                      \
  X(MACHINE, (int16_t * model), (model))                                                         \
  /* Date and time. DATESTR: today's date into text of at least 30 characters (else       */     \
  /* count 0), form 0 "Wednesday, September 30, 1992", else "Wed, Sep 30, 1992"; count    */     \
  /* gets its length. TIMESTR: "HH:MM:SS.hh" into text of at least 11 characters.         */     \
  X(DATESTR, (StringDescriptor * text, int16_t * count, int16_t * form), (text, count, form))    \
  X(TIMESTR, (StringDescriptor * text), (text))                                                   \
  /* Speaker effects through port 61h and timer channel 2. SNDON and SNDOFF set and     */      \
  /* clear its two low bits. GLISSANDO sweeps start to end Hz in 1 Hz steps (18 Hz and  */      \
  /* below pass silently) and puts port 61h back. GUN plays shots (unsigned; 0 none)    */      \
  /* of 32 clicks. With pcbas_sound on they are heard, in real time; else at once.      */      \
  X(SNDON, (void), ())                                                                            \
  X(SNDOFF, (void), ())                                                                           \
  X(GLISSANDO, (int16_t * start, int16_t * end), (start, end))                                    \
  X(GUN, (int16_t * shots), (shots))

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

/* X(return type, NAME, (typed parameters)) */
#define PCBAS_SERVICES(X)                                                                         \
  /* Screen writer. ZAPINI picks the video segment (ZSEG) and the retrace wait (ZWAIT)  */       \
  /* for the adapter in use; call it before ZAPWRT. ZAPWRT writes length characters of  */       \
  /* text at row, column in one attribute, clipped to video memory; ZAPWRT2 with bit 7  */       \
  /* of mode set writes the characters alone, keeping the attributes on the screen.     */       \
  X(void, ZAPINI, (void))                                                                          \
  X(void, ZAPWRT, (uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,            \
                   uint8_t attribute))                                                             \
  X(void, ZAPWRT2, (uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,           \
                    uint8_t attribute, uint8_t mode))                                              \
  /* Mask letters under the set ACTIVET picks (0 general, else numeric). TESTCHAR: does */       \
  /* ch fit template_char. CHKTEMP: 1 when template_char is an editable letter. GETMASKC:*/       \
  /* the template character at position (from 0) of a compiled picture's body.          */       \
  X(PcbasCharTest, TESTCHAR, (uint8_t ch, uint8_t template_char))                                 \
  X(int, CHKTEMP, (uint8_t template_char))                                                         \
  X(uint8_t, GETMASKC, (const uint8_t* body, uint16_t length, uint16_t position))                 \
  /* Key status display: redraws the indicators when the display is on and the keyboard */       \
  /* flags changed since it last drew (call ZAPINI first).                              */       \
  X(void, SHOWKEYS, (void))                                                                        \
  /* Mouse. OVERIDEM resets the driver and returns its button count (0: none); DOVADEM  */       \
  /* does so on first use and returns the mouse state (-2 off, else buttons). VIRTUALM  */       \
  /* and CURSORM map a cell to driver coordinates and back in the current video mode.   */       \
  /* XBOUNDM, YBOUNDM confine the pointer to cells first..last; RESETM2 sets the full   */       \
  /* ranges, RESETM also centres the pointer.                                           */       \
  X(int16_t, OVERIDEM, (void))                                                                     \
  X(int16_t, DOVADEM, (void))                                                                      \
  X(PcbasVirtualPoint, VIRTUALM, (uint16_t column, uint16_t row))                                 \
  X(PcbasCellPosition, CURSORM, (uint16_t x, uint16_t y))                                         \
  X(void, XBOUNDM, (uint16_t first, uint16_t last))                                                \
  X(void, YBOUNDM, (uint16_t first, uint16_t last))                                                \
  X(void, RESETM, (void))                                                                          \
  X(void, RESETM2, (void))                                                                         \
  /* Case of ASCII letters. CONVERT: count bytes in place, mode 0 lower, 1 upper,       */       \
  /* 2 swap (other modes, or a null bytes, change nothing). XUPCASEX, XLOCASEX: one     */       \
  /* character.                                                                         */       \
  X(void, CONVERT, (uint8_t mode, uint8_t* bytes, uint16_t count))                                 \
  X(uint8_t, XUPCASEX, (uint8_t c))                                                                \
  X(uint8_t, XLOCASEX, (uint8_t c))

#define PCBAS_DECLARE_SERVICE(type, name, parameters) PCBAS_API type name parameters PCBAS_NOEXCEPT;
PCBAS_SERVICES(PCBAS_DECLARE_SERVICE)
#undef PCBAS_DECLARE_SERVICE

/* The public data, as the library's routines see it: pcbas_NAME() gives the address of
   NAME, live for as long as the process runs. X(type, NAME, number of elements). */
#define PCBAS_PUBLIC_DATA(X)                                                                      \
  X(const uint8_t, CFUNCTIONS, 3) /* the picture function letters "KN#" */                        \
  X(const uint8_t, EFLEN, 1)      /* their number, 3 */                                           \
  X(const uint8_t, CFCODES, 3)    /* the bit code of each letter: 1, 2, 4 */                      \
  X(uint8_t, STR, 80)             /* the work buffer of BOX, GRID, SHOWKEYS, MAKEPICTURE */       \
  X(uint8_t, ACTIVET, 1)          /* the mask letter set in force: 0 general, else numeric */     \
  X(uint8_t, ZWAIT, 1)            /* nonzero: the screen writer waits for retrace */              \
  X(uint16_t, ZSEG, 1)            /* the segment of text video memory */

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
