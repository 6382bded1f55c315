/* pcbas entries: the procedures, the services and the public data of the C ABI, each
   on one line of the lists below, with what it does. pcbas/pcbas.h declares them from
   these lists; the library defines its C entries and its table of symbols from them.
   Macros only, so any layer of the library may read the lists. */
#ifndef PCBAS_ENTRIES_H
#define PCBAS_ENTRIES_H

/* Every procedure, one line each: X(NAME, (typed parameters), (parameter names)), with
   PCBAS_ARRAY(name) marking an argument that is the first element of an array. Its C
   declaration (pcbas.h), its guarded C definition, its line in the library's symbol
   table and the check that the C++ routine takes these arguments are all made from its
   line here; CONTRIBUTING.md says what else a new one needs. */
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
  /* (corners, edges, fill; missing ones are spaces). style 0 draws at once; any other   */      \
  /* grows the box in five steps, its low byte picking what stays fixed: 1 the centre,   */      \
  /* 2 the top-right corner, 4 the bottom-left, 5 the bottom-right; 6 the top edge and   */      \
  /* 7 the bottom edge (full width from the start, opening down or up); 8 the left edge  */      \
  /* and 9 the right edge (full height, opening right or left); 3 and any other value    */      \
  /* the top-left corner.                                                                */      \
  X(BOX, (int16_t * rows, int16_t * columns, StringDescriptor * frame, int16_t * attribute,      \
          int16_t * style),                                                                       \
    (rows, columns, frame, attribute, style))                                                     \
  /* Ruled tables: row_heights and column_widths are lists ending in -1; frame: sixteen  */      \
  /* characters, four for each of the top, body, separator and bottom lines (left end,   */      \
  /* fill, junction, right end). style 0 draws at once; any other grows the table both  */      \
  /* ways in seven steps, its low byte picking what stays fixed: 1 the centre, 2 the     */      \
  /* top-right corner, 4 the bottom-left, 5 the bottom-right, and any other (3 and 6 to  */      \
  /* 9 too) the top-left. GRIDSPAN: span := 1 + the sum of (size + 1) over a list ending */      \
  /* in -1, and 2 for the empty list.                                                    */      \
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
  /* 0 complete, -1 no such drive (or its root cannot be entered), -2 capacity reached   */     \
  /* or an element too short (the                                                         */     \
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

/* Every service, one line each: X(return type, NAME, (typed parameters), (parameter
   names)), with PCBAS_BYTES(pointer, length) marking a pointer to length bytes, refused
   (PCBAS_ERROR_NULL_ARGUMENT) when it is null and length is not 0. Its C declaration and
   its guarded C definition are made from its line here. */
#define PCBAS_SERVICES(X)                                                                          \
  /* Screen writer. ZAPINI picks the video segment (ZSEG) and the retrace wait (ZWAIT)  */         \
  /* for the adapter in use; call it before ZAPWRT. ZAPWRT writes length characters of  */         \
  /* text at row, column in one attribute, clipped to video memory; ZAPWRT2 with bit 7  */         \
  /* of mode set writes the characters alone, keeping the attributes on the screen.     */         \
  X(void, ZAPINI, (void), ())                                                                      \
  X(void, ZAPWRT, (uint8_t row, uint8_t column, uint16_t length,                                   \
    const uint8_t* text, uint8_t attribute),                                                       \
    (row, column, length, PCBAS_BYTES(text, length), attribute))                                   \
  X(void, ZAPWRT2, (uint8_t row, uint8_t column, uint16_t length,                                  \
    const uint8_t* text, uint8_t attribute, uint8_t mode),                                         \
    (row, column, length, PCBAS_BYTES(text, length), attribute, mode))                             \
  /* Mask letters under the set ACTIVET picks (0 general, else numeric). TESTCHAR: does */         \
  /* ch fit template_char. CHKTEMP: 1 when template_char is an editable letter. GETMASKC:*/        \
  /* the template character at position (from 0) of a compiled picture's body.          */         \
  X(PcbasCharTest, TESTCHAR, (uint8_t ch, uint8_t template_char), (ch, template_char))             \
  X(int, CHKTEMP, (uint8_t template_char), (template_char))                                        \
  X(uint8_t, GETMASKC, (const uint8_t* body, uint16_t length, uint16_t position),                  \
    (body, length, position))                                                                      \
  /* Key status display: redraws the indicators when the display is on and the keyboard */         \
  /* flags changed since it last drew (call ZAPINI first).                              */         \
  X(void, SHOWKEYS, (void), ())                                                                    \
  /* Mouse. OVERIDEM resets the driver and returns its button count (0: none); DOVADEM  */         \
  /* does so on first use and returns the mouse state (-2 off, else buttons). VIRTUALM  */         \
  /* and CURSORM map a cell to driver coordinates and back in the current video mode.   */         \
  /* XBOUNDM, YBOUNDM confine the pointer to cells first..last; RESETM2 sets the full   */         \
  /* ranges, RESETM also centres the pointer.                                           */         \
  X(int16_t, OVERIDEM, (void), ())                                                                 \
  X(int16_t, DOVADEM, (void), ())                                                                  \
  X(PcbasVirtualPoint, VIRTUALM, (uint16_t column, uint16_t row), (column, row))                   \
  X(PcbasCellPosition, CURSORM, (uint16_t x, uint16_t y), (x, y))                                  \
  X(void, XBOUNDM, (uint16_t first, uint16_t last), (first, last))                                 \
  X(void, YBOUNDM, (uint16_t first, uint16_t last), (first, last))                                 \
  X(void, RESETM, (void), ())                                                                      \
  X(void, RESETM2, (void), ())                                                                     \
  /* Case of ASCII letters. CONVERT: count bytes in place, mode 0 lower, 1 upper,       */         \
  /* 2 swap (other modes, or a null bytes, change nothing). XUPCASEX, XLOCASEX: one     */         \
  /* character.                                                                         */         \
  X(void, CONVERT, (uint8_t mode, uint8_t* bytes, uint16_t count), (mode, bytes, count))           \
  X(uint8_t, XUPCASEX, (uint8_t c), (c))                                                           \
  X(uint8_t, XLOCASEX, (uint8_t c), (c))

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

#endif
