// The reference for start-up time and memory: a bare Qt Widgets window with the main window's
// client size that, once its first expose is handled (as the program does), makes a GStreamer
// playbin with the program's sound sink settings, and nothing else. With --text it also shows
// the texts a run leaves in the main window (label, button, results, the player's status and
// time) in the window's own font, the address field's label in its bold as in the main window:
// what a window with those texts pays (fontconfig, the font files, shaping). With --source URL its
// player is given that address; the start-up probe starts it (play()) and reads its position.
// Right after its player it loads and prepares the program's request module (libcurl and its TLS
// libraries), as the program does: it links what the program links and holds, over a run, what
// the program holds.
#include <dlfcn.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "BenchPlayer.h"
#include "ReferenceTexts.h"
#include "RequestModuleAbi.h"
#include "WindowFont.h"

namespace {

void LoadRequestModule() {
  void* module = dlopen(ZORVANE_REQUEST_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
  const auto entry =
      module == nullptr
          ? nullptr
          : reinterpret_cast<ZorvaneRequestEntry>(dlsym(module, zorvane::kRequestEntryName));
  if (entry == nullptr) {
    std::fprintf(stderr, "bare window: no request module: %s\n", dlerror());
    std::exit(1);
  }
  entry()->prepare();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare");
  window.setFixedSize(573, 398);
  QByteArray source;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
      source = argv[++i];
    } else if (std::strcmp(argv[i], "--text") == 0) {
      using namespace zorvane::bench;
      window.setFont(zorvane::WindowFont(12));
      std::vector<const char*> texts{kAddressLabel, kRunButton};
      texts.insert(texts.end(), std::begin(kResultLines), std::end(kResultLines));
      texts.insert(texts.end(), {kPlayerStatus, kPlayerTime});
      int y = 8;
      for (const char* text : texts) {
        auto* label = new QLabel(QString::fromUtf8(text), &window);
        if (text == kAddressLabel) {
          QFont bold = label->font();
          bold.setBold(true);
          label->setFont(bold);
        }
        label->move(12, y);
        y += 20;
      }
    }
  }
  new zorvane::bench::PlayerAfterFirstExpose(&window, source, LoadRequestModule);
  window.show();
  return app.exec();
}
