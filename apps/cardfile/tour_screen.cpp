// The tour: a page for each family of procedures, each shown live.
#include "app.h"

namespace cards {

Screen tour_screen(App& app) {
  app.chrome("Esc Back");
  app.ui().write(3, 4, "The tour", kLabel);
  while (true) {
    Input in = app.ui().wait();
    if (in.key(scan::kEsc)) return app.back;
  }
}

}  // namespace cards
