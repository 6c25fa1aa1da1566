// Renders the viewer's window for the documentation's screenshots: the window as it opens and
// one presentation of each kind, offscreen, over the installation the registry names.
//
//   vavazav-viewer-shot OUT_DIR [WIDTH HEIGHT]
//   vavazav-viewer-shot OUT_DIR --panel NAME
//
// At the window's designer size unless a size is given. With --panel only the window as it
// opens goes to viewer_NAME.png (for the panel under another locale or scale).

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/chart_pane.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/watch_list.h"
#include "data/catalog/zong_li.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace {

using vavazav::app::TForm1;

// Serves as both hooks: the text goes to stderr and the run continues, where a modal box would
// wait to be closed.
void Print(QWidget*, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// findChild gives null unless both type and object name fit, and the calls below use the result
// directly, so the names passed must be those of the window's widgets.
template <typename T>
T* Child(TForm1& form, const char* name) {
  return form.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char** argv) {
  // Both longer forms have four arguments; the second one tells --panel from a width.
  const bool panel_only = argc == 4 && std::string(argv[2]) == "--panel";
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: vavazav-viewer-shot OUT_DIR [WIDTH HEIGHT | --panel NAME]\n");
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vavazav"));
  const QString out = QString::fromLocal8Bit(argv[1]);

  namespace platform = vavazav::platform;
  auto messages = std::make_shared<vavazav::app::DiscoveryMessages>();
  const platform::Environment env{platform::MakeNativeRegistry(), platform::MakeNativeFileSystem(),
                                  messages};
  // The root starts out null and is made through the factory; the watch list at the end reads it
  // from this slot.
  vavazav::app::CatalogSlot catalog{
      [env] { return std::make_shared<vavazav::data::catalog::TZongLi>(env); },
      nullptr,
      messages,
      platform::DefaultWinePrefix() + "/system.reg",
      env.files,
      env.registry};
  int result = 0;
  {
    TForm1 form(catalog, vavazav::app::UiHooks{&Print, &Print});
    form.move(0, 0);
    // Sized before it is shown, so the first layout already has the requested size.
    if (argc == 4 && !panel_only) form.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    form.show();
    QApplication::processEvents();
    const auto save = [&](const char* name) {
      // No event loop runs here, so pending layout and posted events are handled only by calls
      // like this one; the grab has to come after them.
      QApplication::processEvents();
      // OUT_DIR must exist, as nothing here creates it. A failed write sets the exit code to 1 but
      // the remaining shots are still tried.
      if (!form.grab().save(out + QStringLiteral("/viewer_") + QString::fromLatin1(name) +
                            QStringLiteral(".png"))) {
        std::fprintf(stderr, "cannot write %s\n", name);
        result = 1;
      }
    };
    if (panel_only) {
      save(argv[3]);
      // Locals go in reverse order, so here too the window is destroyed before the catalog slot.
      return result;
    }
    save("start");
    // One set of inputs: kind and market are object names of radio buttons, code and count the
    // texts of two edits.
    struct Shot {
      const char* name;
      const char* kind;
      const char* market;
      const char* code;
      const char* count;
      bool adjust;
      const char* period = nullptr;  // an item of the period combo, chosen last
      bool backward = false;
      bool chart = false;  // the 图表 tab instead of the grid
    };
    // All rows drive the same form, one after another, so a setting a row leaves out carries over:
    // a null period does not touch the combo.
    const Shot shots[] = {
        {"quote", "rb4", "rb10", "600000", "1", false},
        {"ticks", "rb5", "rb10", "600000", "1", false},
        {"daily", "rb1", "rb9", "000001", "1", true},
        {"minute", "rb2", "rb10", "600000", "1", false},
        {"finance", "rb6", "rb9", "000001", "1", false},
        {"exrights", "rb8", "rb9", "000003", "1", false},
        {"dividends", "rb7", "rb9", "000003", "1", false},
        {"chart_daily", "rb1", "rb9", "000003", "1", true, nullptr, false, true},
        {"chart_weekly", "rb1", "rb10", "600000", "1", true, "周", true, true},
        {"chart_minute", "rb2", "rb10", "600000", "1", false, "15分", false, true},
        {"chart_intraday", "rb5", "rb10", "600000", "1", false, nullptr, false, true},
    };
    for (const Shot& shot : shots) {
      Child<QRadioButton>(form, shot.kind)->setChecked(true);
      Child<QRadioButton>(form, shot.market)->setChecked(true);
      Child<QLineEdit>(form, "lbledt1")->setText(QString::fromLatin1(shot.code));
      Child<QLineEdit>(form, "lbledt2")->setText(QString::fromLatin1(shot.count));
      if (shot.period) {
        QComboBox* period = Child<QComboBox>(form, "cbb1");
        const int index = period->findText(QString::fromUtf8(shot.period));
        period->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it
        // is emitted by hand for the handlers that listen to it.
        emit period->activated(index);
      }
      Child<QCheckBox>(form, "chk1")->setChecked(shot.adjust);
      QComboBox* mode = Child<QComboBox>(form, "cbb2");
      mode->setCurrentIndex(shot.backward ? 1 : 0);
      Child<QAbstractButton>(form, "btn1")->click();
      // Set after the click, so the shot shows this tab whichever one the click's handler left in
      // front.
      form.Views()->setCurrentIndex(shot.chart ? vavazav::app::ChartPane::kChartTab
                                               : vavazav::app::ChartPane::kGridTab);
      save(shot.name);
    }

    // Typing in the grid: the search, with pinyin initials.
    Child<QRadioButton>(form, "rb1")->setChecked(true);
    Child<QAbstractButton>(form, "btn1")->click();
    form.Views()->setCurrentIndex(vavazav::app::ChartPane::kGridTab);
    form.Grid()->setFocus();
    for (const char ch : std::string("yh")) {
      // Looked up for each key, because the focus can move between them: y goes to the grid, and
      // once the search is open h goes to its edit. Without a focus widget the grid gets both, and
      // SearchPopup::Open appends the second.
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.Grid();
      const QString text(QChar::fromLatin1(ch));
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (ch - 'a'), Qt::NoModifier, text);
      QApplication::sendEvent(target, &press);
    }
    save("search");
    // Esc closes the search, which would otherwise lie over the next shot.
    if (QWidget* focus = QApplication::focusWidget()) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(focus, &escape);
    }

    // 自选股 beside the chart.
    if (auto* shown = form.findChild<QAction*>(QStringLiteral("actWatchList"))) shown->trigger();
    // Add makes its key the current row, so SH600004 ends up highlighted. A key the catalog does
    // not find stays as a row showing the key alone.
    for (const char* key : {"SZ000001", "SZ000002", "SZ000003", "SH600000", "SH600004"}) {
      form.Watch()->Add(QString::fromLatin1(key), catalog.root);
    }
    form.Views()->setCurrentIndex(vavazav::app::ChartPane::kChartTab);
    save("watchlist");
  }
  // The window is gone by the end of the block above, so it never outlives this reference to the
  // catalog.
  catalog.root.reset();
  return result;
}
