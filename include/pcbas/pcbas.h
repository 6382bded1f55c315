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

/* Outcome codes of the last call into the library. */
enum {
  PCBAS_OK = 0,
  PCBAS_ERROR_NULL_ARGUMENT = 1, /* a pointer argument was null; the call did nothing */
  PCBAS_ERROR_NO_MEMORY = 2,     /* memory ran out inside the call */
  PCBAS_ERROR_INTERNAL = 3,      /* the call failed inside; its message says where */
  PCBAS_ERROR_INVALID_ARGUMENT = 4 /* a platform control call was given a value it cannot use */
};

/* The outcome of the most recent call into the library on this thread: PCBAS_OK, or
   one of the codes above. */
int pcbas_last_error(void) PCBAS_NOEXCEPT;
/* A one-line message about the most recent call: "" after PCBAS_OK, else the entry's
   name and what went wrong. Valid until the next call on this thread. */
const char* pcbas_last_error_message(void) PCBAS_NOEXCEPT;
/* The fixed text of an outcome code ("out of memory", ...). */
const char* pcbas_error_string(int code) PCBAS_NOEXCEPT;

/* Puts the process-wide library back into its load-time state. */
void pcbas_reload(void) PCBAS_NOEXCEPT;

/* Input for the default PC as a step script (key names, "text", mouse:COL,ROW,
   press:COL,ROW,B, release:COL,ROW,B, # comments; the list is in src/pc/step_script.h).
   Its steps come one at a time as the procedures poll the keyboard and the mouse, in
   place of any steps not yet taken; once they are used up, the keyboard gives Esc (and
   a call still polling 65536 times after that fails with PCBAS_ERROR_INTERNAL).
   Returns 0, or the line of the first bad step, with nothing queued; then error (when
   not NULL) receives the message, cut to error_size bytes with its NUL. */
int pcbas_script(const char* steps, char* error, int error_size) PCBAS_NOEXCEPT;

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
  /* (release 0) or up, and how often since asked; cells nonzero gives cells. MBOUNDM:  */      \
  /* confines the pointer to rows x columns cells from top, left.                        */      \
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
    (overwrite_shape, insert_shape, fill, tab_width, brackets))

#define PCBAS_DECLARE_PROCEDURE(name, parameters, arguments) void name parameters PCBAS_NOEXCEPT;
PCBAS_PROCEDURES(PCBAS_DECLARE_PROCEDURE)
#undef PCBAS_DECLARE_PROCEDURE

#ifdef __cplusplus
}
#endif

#endif
