/* A small order form in the style of a ported BASIC program: a box, two fields edited
   with GETSTRD, and a list sorted and drawn as a table. It runs on the terminal; with --script
   STEPS (or when there is no terminal) it runs headless from those steps and prints the
   final screen.
     form                      live in the terminal
     form --script '"Ann" Enter "12" Enter Esc' */
#include <stdio.h>
#include <string.h>

#include <pcbas/pcbas.h>

enum { NAME_WIDTH = 12, COUNT_WIDTH = 3, FRUITS = 4 };

static StringDescriptor text_of(char* bytes, int length) {
  StringDescriptor d;
  d.length = (int16_t)length;
  d.address = (unsigned char*)bytes;
  return d;
}

/* PRINT at a 1-based row and column, as LOCATE and PRINT would. */
static void print_at(int row, int column, const char* text, uint8_t attribute) {
  ZAPWRT((uint8_t)(row - 1), (uint8_t)(column - 1), (uint16_t)strlen(text),
         (const uint8_t*)text, attribute);
}

/* INPUT, as the field editor does it: edits field (width characters, spaces to start)
   at row, column under a picture source ("" takes any character, " 999" three digits).
   Returns GETSTRD's exit code (0 Enter, -1 Esc) and puts the text's length in *length. */
static int edit_field(int row, int column, char* field, int width, const char* source,
                      int16_t* length) {
  char picture_bytes[80];
  StringDescriptor picture, text;
  int16_t compiled = 0, code = 0, cursor = 1, attribute = 0x70, options = 0;
  strcpy(picture_bytes, source);
  picture = text_of(picture_bytes, (int)strlen(source));
  if (picture.length > 0) {
    MAKEPICTURE(&picture, &compiled, &code);
    if (code != 0) return -3;
    picture.length = compiled;
  }
  text = text_of(field, width);
  *length = 0;
  pcbas_locate(row, column);
  GETSTRD(&text, length, &picture, &cursor, &attribute, &options);
  return options;
}

int main(int argc, char** argv) {
  char name[NAME_WIDTH + 1], count_text[COUNT_WIDTH + 1];
  int16_t name_length = 0, count_length = 0;
  char frame[] = "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC";
  char grid_frame[] = "\xDA\xC4\xC2\xBF\xB3 \xB3\xB3\xC3\xC4\xC5\xB4\xC0\xC4\xC1\xD9";
  char fruit_bytes[FRUITS][7] = {"pear  ", "apple ", "quince", "fig   "};
  StringDescriptor fruits[FRUITS], box_frame, table_frame, upper_name;
  int16_t rows = 4, columns = 36, attribute = 0x1F, style = 0, mode = 1;
  int16_t heights[FRUITS + 1] = {1, 1, 1, 1, -1}, widths[2] = {6, -1};
  int16_t fruit_count = FRUITS, order = 1;
  int headless = 1, i;

  memset(name, ' ', NAME_WIDTH);
  memset(count_text, ' ', COUNT_WIDTH);

  if (argc == 3 && strcmp(argv[1], "--script") == 0) {
    char error[120];
    if (pcbas_script(argv[2], error, (int)sizeof error) != 0) {
      fprintf(stderr, "form: %s\n", error);
      return 2;
    }
  } else if (pcbas_terminal_open() == PCBAS_OK) {
    headless = 0;
  } else {
    fprintf(stderr, "form: %s; running headless\n", pcbas_last_error_message());
  }

  /* CLS, then the form in its box. */
  for (i = 1; i <= 25; ++i) {
    print_at(i, 1, "                                        ", 0x07);
    print_at(i, 41, "                                        ", 0x07);
  }
  box_frame = text_of(frame, 9);
  pcbas_locate(2, 3);
  BOX(&rows, &columns, &box_frame, &attribute, &style);
  print_at(2, 5, " Order ", 0x1E);
  print_at(3, 5, "Name:", 0x1F);
  print_at(4, 5, "Items:", 0x1F);
  print_at(6, 5, "Enter ends a field, Esc leaves", 0x17);

  if (edit_field(3, 13, name, NAME_WIDTH, "", &name_length) == 0 &&
      edit_field(4, 13, count_text, COUNT_WIDTH, " 999", &count_length) == 0) {
    char words[56], line[100];
    StringDescriptor spelled = text_of(words, 55);
    int16_t number = 0, spelled_length = 0, cardinal = 0;
    name[name_length] = '\0';
    for (i = 0; i < count_length; ++i) number = (int16_t)(number * 10 + (count_text[i] - '0'));
    memset(words, ' ', 55);
    words[55] = '\0';
    SPELLNUMBER(&number, &spelled, &spelled_length, &cardinal);
    words[spelled_length < 55 ? spelled_length : 55] = '\0';
    upper_name = text_of(name, (int)strlen(name));
    CASESTR(&upper_name, &mode);
    snprintf(line, sizeof line, "%s ordered %s.", name, words);
    print_at(8, 3, line, 0x0E);

    /* The fruit list, sorted, in a ruled table. */
    for (i = 0; i < FRUITS; ++i) fruits[i] = text_of(fruit_bytes[i], 6);
    BSORTS(&fruit_count, fruits, &order);
    table_frame = text_of(grid_frame, 16);
    pcbas_locate(10, 3);
    GRID(heights, widths, &table_frame, &attribute, &style);
    for (i = 0; i < FRUITS; ++i) {
      fruit_bytes[i][6] = '\0';
      print_at(11 + 2 * i, 4, fruit_bytes[i], 0x1F);
    }
    if (!headless) {
      print_at(20, 3, "Any key ends", 0x07);
      pcbas_getkey();
    }
  }

  if (headless) {
    char screen[25 * 81 * 3 + 1];
    pcbas_screen_text(screen, (int)sizeof screen);
    fputs(screen, stdout);
  } else {
    pcbas_terminal_close();
  }
  return pcbas_last_error() == PCBAS_OK ? 0 : 1;
}
