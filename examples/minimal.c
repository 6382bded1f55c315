/* The smallest pcbas program: a box and a line of text on the default (headless) PC,
   printed as text. Build it with: cc minimal.c $(pkg-config --cflags --libs pcbas) */
#include <stdio.h>
#include <pcbas/pcbas.h>

int main(void) {
  char frame[] = "+-+| |+-+";                      /* corners, edges and fill */
  StringDescriptor box_frame = {9, (unsigned char*)frame};
  int16_t rows = 1, columns = 13, attribute = 0x1E, style = 0;
  char screen[25 * 81 * 3 + 1];
  pcbas_locate(2, 3);                              /* BOX draws at the cursor */
  BOX(&rows, &columns, &box_frame, &attribute, &style);
  ZAPWRT(2, 3, 13, (const uint8_t*)"Hello, pcbas!", 0x1F);
  pcbas_screen_text(screen, (int)sizeof screen);   /* headless: read the screen back */
  fwrite(screen, 1, 4 * 81, stdout);
  return 0;
}
