/* Calls the library through its C header from plain C99. */
#include <stdio.h>
#include <string.h>

#include "pcbas/pcbas.h"

/* Runs the C entries one after another from a single main, each block handing over plain arrays
   and variables and passing what came back to check(). The two counters collect the outcomes, so a
   failed check doesn't stop the later ones, and the exit status is taken from them at the end.
   Where a string is needed, a StringDescriptor is laid over a local char array. The library is
   reloaded once, at the start, so the blocks share its state. */
static int passed, failed;

static void check(int ok, const char* what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("FAILED: %s\n", what);
  }
}

/* The descriptor borrows the caller's array and leaves out its terminator, so the array must
   outlive it, and an entry writing through it changes the array itself. */
static StringDescriptor str(char* bytes) {
  StringDescriptor d;
  d.length = (int16_t)strlen(bytes);
  d.address = (unsigned char*)bytes;
  return d;
}

int main(void) {
  pcbas_reload();

  {
    char text[] = "Hello, World! 123";
    StringDescriptor d = str(text);
    int16_t mode = 2;
    CASESTR(&d, &mode);
    check(strcmp(text, "hELLO, wORLD! 123") == 0, "CASESTR swaps case");
    check(d.length == 17 && d.address == (unsigned char*)text, "descriptor untouched");
  }
  {
    char text[] = "abcdef";
    StringDescriptor d = str(text);
    int16_t start = 2, count = 3, mode = 1;
    CASERANGE(&d, &start, &count, &mode);
    check(strcmp(text, "aBCDef") == 0, "CASERANGE");
  }
  {
    char src[] = "  abc  ", dst[] = "..........";
    StringDescriptor s = str(src), d = str(dst);
    SETR(&s, &d);
    check(strcmp(dst, "       abc") == 0, "SETR");
    SETL(&s, &d);
    check(strcmp(dst, "abc       ") == 0, "SETL");
  }
  {
    int16_t a[5] = {3, -1, 5, 0, 2};
    int16_t n = 5, order = 1;
    BSORTN(&n, a, &order);
    /* Elements compare as unsigned: -1 counts as 65535, so it comes after 5. */
    check(a[0] == 0 && a[1] == 2 && a[2] == 3 && a[3] == 5 && a[4] == -1, "BSORTN ascending");
  }
  {
    char w0[] = "pear", w1[] = "fig ", w2[] = "kiwi", w3[] = "appl";
    StringDescriptor arr[4];
    int16_t n = 4, order = 0;
    arr[0] = str(w0);
    /* The blank pads fig to four bytes, the length of the other elements. The sort moves bytes
       between the buffers, so w1 itself ends up holding kiwi. */
    arr[1] = str(w1);
    arr[2] = str(w2);
    arr[3] = str(w3);
    BSORTS(&n, arr, &order);
    check(strcmp(w0, "pear") == 0 && strcmp(w1, "kiwi") == 0 && strcmp(w2, "fig ") == 0 &&
              strcmp(w3, "appl") == 0,
          "BSORTS descending");
  }
  {
    char words[56];
    StringDescriptor d;
    int16_t number = -1, count = 0, form = 0;
    memset(words, ' ', 55);
    words[55] = 0;
    d.length = 55;
    d.address = (unsigned char*)words;
    SPELLNUMBER(&number, &d, &count, &form);
    check(count == 48 && memcmp(words, "sixty-five thousand five hundred and thirty-five", 48) == 0,
          "SPELLNUMBER 65535");
  }

  {
    int16_t sizes[3] = {10, 5, -1};
    int16_t span = 0;
    GRIDSPAN(sizes, &span);
    /* 10 + 5, plus one column for each of the three vertical lines; -1 ends the list. */
    check(span == 18, "GRIDSPAN");
  }
  {
    int16_t state = -1;
    DLXMOUSE(&state);
    check(state == -2, "DLXMOUSE switches the mouse off");
    DLXMOUSE(&state);
    check(state == 2, "DLXMOUSE resets the two-button driver");
  }
  {
    int16_t flags = 0, result = 7;
    GETKSTATS(&flags, &result);
    check(result == 0, "GETKSTATS selector 0");
  }

  {
    int16_t model = -1, printer = 0, drives = 0;
    MACHINE(&model);
    check(model == 0xFC, "MACHINE reads the model byte");
    RESETP(&printer);
    check(printer == -1, "RESETP refuses printer 0");
    ALLDRIVES(&drives);
    check(drives >= 3, "ALLDRIVES counts up to C:");
  }
  {
    char date[31], time[12];
    StringDescriptor d, t;
    int16_t count = -1, form = 1;
    memset(date, '.', 30);
    date[30] = 0;
    memset(time, '.', 11);
    time[11] = 0;
    d.length = 30;
    d.address = (unsigned char*)date;
    t.length = 11;
    t.address = (unsigned char*)time;
    DATESTR(&d, &count, &form);
    check(count >= 16 && count <= 18 && date[3] == ',', "DATESTR short form");
    TIMESTR(&t);
    check(time[2] == ':' && time[5] == ':' && time[8] == '.', "TIMESTR");
  }
  {
    char picture[] = " (999) 999-9999";
    char data[] = "5551234567    ";
    StringDescriptor p = str(picture), d = str(data), compiled;
    int16_t length = -1, code = -1, positions = -1, count = -1;
    MAKEPICTURE(&p, &length, &code);
    /* The 15 characters shrink to 14 bytes in place: the leading blank becomes 0, and each run of
       nines becomes 0x1B, its length and one 9. The literals are split so that the 9 isn't read as
       part of the hex escape. */
    check(code == 0 && length == 14 && memcmp(picture, "\0(\x1B\x03" "9) \x1B\x03" "9-\x1B\x04" "9", 14) == 0,
          "MAKEPICTURE compiles the telephone picture");
    compiled.length = length;
    compiled.address = p.address;
    PICTURELEN(&compiled, &positions);
    check(positions == 14, "PICTURELEN");
    MERGEPICTURE(&d, &compiled);
    check(strcmp(data, "(555) 123-4567") == 0, "MERGEPICTURE");
    STRIPPICTURE(&d, &compiled, &count);
    /* Ten digits move to the front; the four places left over at the end hold copies of the last
       digit, 7. */
    check(count == 10 && strcmp(data, "55512345677777") == 0, "STRIPPICTURE");
    MESHPICTURE(&d, &compiled);
    /* Literals overwrite the characters at their places instead of pushing them right, so the 5,
       2, 3 and 7 under them are lost. */
    check(strcmp(data, "(551) 456-7777") == 0, "MESHPICTURE");
  }
  {
    int16_t from = 1000, to = 998, shots = 0;
    SNDON();
    GLISSANDO(&from, &to);
    SNDOFF();
    GUN(&shots);
    check(from == 1000 && to == 998 && shots == 0, "speaker effects leave their arguments");
  }

  {
    PcbasCellPosition cell;
    char screen[2100];
    const uint8_t hello[] = "Hello";
    ZAPINI();
    ZAPWRT(0, 0, 5, hello, 0x1E);
    check(pcbas_cell(1, 1) == (0x1E00 | 'H'), "ZAPWRT writes the screen");
    /* 25 rows of 80 characters and a newline give 2025, with the terminator not counted. */
    check(pcbas_screen_text(screen, (int)sizeof screen) == 25 * 81 &&
              memcmp(screen, "Hello ", 6) == 0,
          "the screen reads back as text");
    cell = CURSORM(80, 40);
    check(cell.column == 10 && cell.row == 5, "CURSORM maps to a cell");
    check(pcbas_STR() != NULL && *pcbas_EFLEN() == 3, "public data");
    check(pcbas_set_clock(2024, 2, 30, 0, 0, 0, 0) == PCBAS_ERROR_INVALID_ARGUMENT &&
              pcbas_last_error() == PCBAS_ERROR_INVALID_ARGUMENT,
          "refusals come back as codes");
    check(strlen(pcbas_error_string(pcbas_last_error())) > 0, "codes have messages");
  }

  printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}
