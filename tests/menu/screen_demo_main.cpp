// A small program of the test suite that draws through the menu's screen
// primitives on the real terminal: two boxes, text, the last cell of the
// screen, and the code of every key pressed until "q". Its process id goes to
// the file named by its argument, so a test can send it signals.
#include <cstdio>
#include <unistd.h>

#include "menu/screen/screen.h"

using namespace qvx::menu;

int main(int argc, char** argv) {
  if (argc > 1) {
    if (FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%ld\n", static_cast<long>(getpid()));
      std::fclose(f);
    }
  }
  clearScreen(0x1B);
  drawBox(2, 5, 30, 6);
  setCursor(3, 7);
  putText("Quorvel agent menu");
  setCursor(3, 7);
  brightenCells(18);
  drawDivider(4, 5, 28);
  drawBox(12, 50, 4, 3);
  setCursor(20, 2);
  putText("Press keys; q ends.");
  setCursor(24, 79);
  putChar('#');
  bool insertMode = false;
  for (;;) {
    setCursor(22, 2);
    int key = getKey(insertMode, false);
    char line[32];
    std::snprintf(line, sizeof line, "Key: %3d  Insert: %d", key, insertMode ? 1 : 0);
    setCursor(22, 2);
    putText(line);
    if (key == 'q') break;
  }
  return 0;
}
