// vavazav-chart-shot: renders the chart of one stock of the installation to a PNG, without a
// window (run with QT_QPA_PLATFORM=offscreen), for the documentation's screenshots.

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/chart_pane.h"
#include "app/chart_widget.h"
#include "data/catalog/stock_key.h"
#include "data/catalog/zong_li.h"
#include "view/chart_source.h"

namespace {

constexpr const char* kUsage =
    "usage: vavazav-chart-shot KEY KIND OUT.png [WIDTH HEIGHT [CROSSHAIR [INDICATORS [ZOOM]]]]\n"
    "  KIND: day, day-adjusted, min1, min5, ticks or ticks2 ... ticks5 (days); CROSSHAIR: bars "
    "back from the newest\n"
    "  (minutes from the open for ticks), -1 for none; INDICATORS: panes and BOLL, e.g.\n"
    "  macd,kdj,rsi,boll; ZOOM: wheel steps (negative: out). The installation is found as the "
    "viewer finds it (WINEPREFIX).\n";

}  // namespace

// Returns 2 for wrong usage, 1 when data is missing, something throws or the image cannot be
// written, and 0 once the PNG is saved. An unknown KIND is noticed only after the installation and
// the stock were found.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Has to come before QApplication, which picks its platform plugin on construction. A value
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string key = argv[1], kind = argv[2], out = argv[3];
  // Width and height count only as a pair: a width alone leaves both at 800 x 600.
  const int width = argc > 5 ? std::atoi(argv[4]) : 800;
  const int height = argc > 5 ? std::atoi(argv[5]) : 600;
  const int crosshair = argc > 6 ? std::atoi(argv[6]) : -1;
  const std::string indicators = argc > 7 ? argv[7] : "";
  const int zoom = argc > 8 ? std::atoi(argv[8]) : 0;
  try {
    auto root =
        std::make_shared<vavazav::data::catalog::TZongLi>(vavazav::platform::NativeEnvironment());
    if (!root->Load()) {
      std::fputs("vavazav-chart-shot: no installation\n", stderr);
      return 1;
    }
    std::shared_ptr<vavazav::data::IGuPiao> stock = root->FindStock(key);
    if (!stock) {
      std::fprintf(stderr, "vavazav-chart-shot: no stock %s\n", key.c_str());
      return 1;
    }
    vavazav::view::ChartData data;
    if (kind.rfind("ticks", 0) == 0) {
      data = vavazav::view::ChartFromTicks(
          *stock->GetFenBi(), stock->GetHq0().get(),
          *root->FindMarket(vavazav::data::catalog::SplitStockKey(key).market)->GetContext());
      // "ticks3": three days side by side.
      const int days = kind.size() > 5 ? std::atoi(kind.c_str() + 5) : 1;
      // Plain "ticks" gives 1, and a suffix that is no number gives 0 from atoi; both keep the
      // single day read above.
      if (days > 1) {
        data = vavazav::view::IntradayOverDays(std::move(data), *stock->GetMin(1),
                                               *stock->GetDayhq(1), days);
      }
    } else if (kind == "day" || kind == "day-adjusted") {
      // Set either way and before the series is fetched, so series and GetChuQuan are both asked
      // for under the chosen setting.
      stock->SetChuQuanEnabled(kind == "day-adjusted");
      std::shared_ptr<vavazav::data::Imin> series = stock->GetDayhq(1);
      data = vavazav::view::ChartFromSeries(*series, stock->GetChuQuan().get(), true);
    } else if (kind == "min1" || kind == "min5") {
      data = vavazav::view::ChartFromSeries(*stock->GetMin(kind == "min1" ? 1 : 5), nullptr, false);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
    data.title = stock->GetName() + " " + key;
    vavazav::app::ChartWidget widget;
    widget.resize(width, height);
    widget.Model().SetIndicatorPanes(vavazav::app::PanesFromText(indicators));
    // BOLL is a switch of its own, not a pane, so it is looked for in the text separately.
    widget.Model().SetBoll(indicators.find("boll") != std::string::npos);
    widget.SetData(std::move(data));
    // A widget that is never shown gets no resize event from resize(), so the model is told its
    // size directly, before zoom and crosshair are set.
    widget.Model().SetSize(width, height);
    widget.Model().Zoom(zoom);
    if (crosshair >= 0) {
      vavazav::view::ChartModel& model = widget.Model();
      if (model.Intraday()) {
        model.SetCrosshair(crosshair);
      } else {
        // Counts back from the newest bar: of 200 bars, 0 is index 199 and 5 is index 194.
        model.SetCrosshair(model.Count() - 1 - crosshair);
      }
    }
    // The arguments arrive in the local encoding, hence fromLocal8Bit. The format is fixed to PNG,
    // whatever the name's ending.
    if (!widget.Render(QSize(width, height)).save(QString::fromLocal8Bit(out.c_str()), "PNG")) {
      std::fprintf(stderr, "vavazav-chart-shot: cannot write %s\n", out.c_str());
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vavazav-chart-shot: %s\n", error.what());
    return 1;
  }
  return 0;
}
