#include "app/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <utility>

#include "app/chart_pane.h"
#include "app/grid_view.h"
#include "app/period_controls.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "view/chart_request.h"

namespace vavazav::app {

namespace {

constexpr int kPanelHeight = 105;
// Heights a control gets when only its position is given (the designer's defaults).
constexpr int kButtonLikeHeight = 17;
constexpr int kEditHeight = 21;
// Gap between a labelled edit and its label.
constexpr int kLabelSpacing = 3;
// The period counts 多日线数 accepts: 1 (daily or 1-minute bars), 5 (5-minute bars) and the
// multi-period series of every other count.
constexpr int kMinCount = 1;
constexpr int kMaxCount = 9999;
// Rows of the grid that stay in view at the window's minimum size.
constexpr int kMinimumGridRows = 3;
// Room right of the rightmost control of the panel at the minimum size.
constexpr int kPanelMargin = 8;
// The key under which discovery looks for the installation.
constexpr const char* kProductKey = "HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO";
constexpr const char* kTitle = "vavazav";

// The designer's font where it exists; otherwise the system's UI font, which also renders
// Chinese through the font fallback.
QFont WindowFont() {
  const QString family = QStringLiteral("MS Sans Serif");
  if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) return QFont(family, 8);
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

void PaintButtonFace(QWidget* widget) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  widget->setPalette(pal);
  widget->setAutoFillBackground(true);
}

template <typename Button>
Button* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* button = new Button(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  const QSize hint = button->sizeHint();
  button->setGeometry(left, top, hint.width(), kButtonLikeHeight);
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top,
                    int width) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top, width, std::max(edit->sizeHint().height(), kEditHeight));
  return edit;
}

QLabel* MakeEditLabel(QLineEdit* edit, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), edit->parentWidget());
  label->setObjectName(edit->objectName() + QStringLiteral("Label"));
  label->setTextFormat(Qt::PlainText);
  label->setBuddy(edit);
  label->resize(label->sizeHint());
  return label;
}

void PlaceAbove(QLabel* label, const QLineEdit* edit) {
  label->move(edit->x(), edit->y() - label->height() - kLabelSpacing);
}

void PlaceLeft(QLabel* label, const QLineEdit* edit) {
  label->move(edit->x() - label->width() - kLabelSpacing,
              edit->y() + (edit->height() - label->height()) / 2);
}

// Calls `on_return` for Return or Enter pressed in the completer's list and takes the key: the
// list would otherwise take it only to close itself, so a code typed whole and Enter did nothing.
class ReturnInList : public QObject {
 public:
  ReturnInList(QObject* parent, std::function<void()> on_return)
      : QObject(parent), on_return_(std::move(on_return)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        on_return_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_return_;
};

}  // namespace

TForm1::TForm1(CatalogSlot& catalog, UiHooks hooks, QSettings* settings, QWidget* parent)
    : QWidget(parent), catalog_(catalog), hooks_(std::move(hooks)), settings_(settings) {
  if (!hooks_.show_message) hooks_.show_message = &ShowMessageBox;
  if (!hooks_.show_error) hooks_.show_error = &ShowErrorBox;
  BuildControls();
  RestoreSettings();
  Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() { SaveSettings(); }

void TForm1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setFont(WindowFont());
  PaintButtonFace(this);
  setGeometry(234, 214, 746, 480);

  pnl1_ = new QFrame(this);
  pnl1_->setObjectName(QStringLiteral("pnl1"));
  pnl1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnl1_->setFixedHeight(kPanelHeight);

  lbl1_ = new QLabel(QString::fromUtf8("股票名称\r\n"), pnl1_);
  lbl1_->setObjectName(QStringLiteral("lbl1"));
  lbl1_->setTextFormat(Qt::PlainText);
  lbl1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbl1_->setGeometry(208, 72, 177, 26);

  // The seven kinds share pnl1, so they are one exclusive group.
  rb1_ = MakeButton<QRadioButton>(pnl1_, "rb1", "日线", 8, 8);
  rb2_ = MakeButton<QRadioButton>(pnl1_, "rb2", "分钟", 80, 8);
  rb4_ = MakeButton<QRadioButton>(pnl1_, "rb4", "最新行情", 248, 24);
  rb5_ = MakeButton<QRadioButton>(pnl1_, "rb5", "分笔", 344, 24);
  rb8_ = MakeButton<QRadioButton>(pnl1_, "rb8", "除权\u3000", 448, 17);
  rb8_->setGeometry(448, 17, 65, 32);
  rb6_ = MakeButton<QRadioButton>(pnl1_, "rb6", "财务", 536, 24);
  rb7_ = MakeButton<QRadioButton>(pnl1_, "rb7", "分红送配", 592, 24);
  rb2_->setChecked(true);

  lbledt1_ = MakeEdit(pnl1_, "lbledt1", "000001", 80, 72, 121);
  PlaceAbove(MakeEditLabel(lbledt1_, "代码"), lbledt1_);

  btn1_ = new QPushButton(QString::fromUtf8("确定"), pnl1_);
  btn1_->setObjectName(QStringLiteral("btn1"));
  btn1_->setGeometry(384, 64, 59, 33);

  chk1_ = MakeButton<QCheckBox>(pnl1_, "chk1", "除权", 448, 56);

  // The market buttons have a parent of their own, so they form a second group.
  Panel1_ = new QFrame(pnl1_);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  Panel1_->setFrameStyle(QFrame::NoFrame);
  Panel1_->setGeometry(1, 48, 65, 56);
  rb9_ = MakeButton<QRadioButton>(Panel1_, "rb9", "深圳", 8, 16);
  rb10_ = MakeButton<QRadioButton>(Panel1_, "rb10", "上海", 8, 40);
  rb9_->setChecked(true);
  // Explicit groups as well: Qt seeks the checked button of an automatic group among all the
  // parent's descendants, so with the market buttons inside pnl1 a click on the checked kind
  // would uncheck it and leave no kind chosen.
  auto* kinds = new QButtonGroup(pnl1_);
  for (QRadioButton* kind : {rb1_, rb2_, rb4_, rb5_, rb8_, rb6_, rb7_}) kinds->addButton(kind);
  auto* markets = new QButtonGroup(Panel1_);
  markets->addButton(rb9_);
  markets->addButton(rb10_);

  lbledt2_ = MakeEdit(pnl1_, "lbledt2", "1", 72, 32, 57);
  PlaceLeft(MakeEditLabel(lbledt2_, "多日线数"), lbledt2_);
  // Only counts a series exists for can be typed; a text set otherwise is refused at the click.
  lbledt2_->setValidator(new QIntValidator(kMinCount, kMaxCount, lbledt2_));

  strngrd1_ = new GridView(this);
  strngrd1_->setObjectName(QStringLiteral("strngrd1"));

  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnl1_);
  // The chart beside the grid in the tabs that fill the rest, the View menu, and on the panel
  // the period, direction and 自动刷新 controls.
  BuildViews(*layout);
  layout->addWidget(status_);

  // The panel keeps its designer positions; the window never gets so small that a control of the
  // panel leaves the view.
  int panel_width = 0;
  for (const QWidget* child :
       pnl1_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    panel_width = std::max(panel_width, child->geometry().right() + 1);
  }
  // Above the panel the menu bar, above the grid the tabs.
  const int bars = menu_bar_->sizeHint().height() + views_->tabBar()->sizeHint().height();
  setMinimumSize(panel_width + kPanelMargin, bars + kPanelHeight +
                                                 (kMinimumGridRows + 1) * GridView::kRowHeight +
                                                 status_->sizeHint().height());

  completer_ = new QCompleter(new QStringListModel(this), this);
  completer_->setObjectName(QStringLiteral("codeCompleter"));
  completer_->setFilterMode(Qt::MatchContains);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  lbledt1_->setCompleter(completer_);
  // Queued: the edit first takes the whole completion, then the choice replaces it by the code.
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &TForm1::ChooseStock,
          Qt::QueuedConnection);
  connect(lbledt1_, &QLineEdit::returnPressed, btn1_, [this] { btn1_->click(); });
  // Enter while the list is open: the highlighted stock, if the user chose one, then 确定.
  completer_->popup()->installEventFilter(new ReturnInList(completer_, [this] {
    const QModelIndex chosen = completer_->popup()->currentIndex();
    completer_->popup()->hide();
    if (chosen.isValid()) ChooseStock(chosen.data().toString());
    btn1_->click();
  }));
  connect(strngrd1_, &GridView::StepStock, this,
          [this](int delta) { Guarded([this, delta] { StepStock(delta); }); });
  connect(strngrd1_->horizontalHeader(), &QHeaderView::sectionMoved, this,
          [this] { RememberColumnOrder(); });

  QWidget* order[] = {rb1_,     rb2_,  rb4_,  rb5_, rb8_,  rb6_,    rb7_,
                      lbledt1_, btn1_, chk1_, rb9_, rb10_, lbledt2_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // Then our controls of the panel, then the views.
  QWidget* ours[] = {lbledt2_, periods_->PeriodBox(), periods_->ModeBox(), chk2_, views_,
                     strngrd1_};
  for (size_t i = 1; i < std::size(ours); ++i) setTabOrder(ours[i - 1], ours[i]);

  connect(btn1_, &QPushButton::clicked, this, [this] { Guarded([this] { btn1Click(); }); });
}

void TForm1::Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& error) {
    hooks_.show_error(this, error.what());
  } catch (...) {
    hooks_.show_error(this, "Unknown error");
  }
}

void TForm1::FormCreate() {
  // Discovery's messages ("无Korvel路径", "无市场") come through the factory's environment; when
  // it sends them to the slot's collector they and the window's own message make one box.
  std::vector<std::string> messages;
  try {
    catalog_.root = catalog_.create ? catalog_.create() : nullptr;
  } catch (...) {
    if (catalog_.messages) catalog_.messages->Take();
    status_->showMessage(QString::fromUtf8("无法读取安装的数据"));
    throw;
  }
  const bool loaded = catalog_.root && catalog_.root->Load();
  if (catalog_.messages) messages = catalog_.messages->Take();
  if (catalog_.root && !loaded) messages.push_back("无数据Korvel");
  LoadStockList();
  if (!messages.empty()) {
    status_->showMessage(QString::fromStdString(messages.front()));
    hooks_.show_message(this, InstallationText(messages));
  } else if (catalog_.root) {
    status_->showMessage(QString::fromStdString(
        platform::IntText(catalog_.root->GetMarketCount()) + " 个市场，" +
        platform::IntText(static_cast<int64_t>(stocks_.size())) + " 只股票"));
  }
}

std::string TForm1::InstallationText(const std::vector<std::string>& messages) const {
  std::vector<std::string> unique;
  for (const std::string& m : messages) {
    if (std::find(unique.begin(), unique.end(), m) == unique.end()) unique.push_back(m);
  }
  std::string text;
  for (const std::string& m : unique) text += m + "\n";
  text += "\n";
  if (!catalog_.registry_source.empty()) text += "读取的注册表：" + catalog_.registry_source + "\n";
  text += std::string("读取的键：") + kProductKey + "\n";
  const bool no_path = std::find(unique.begin(), unique.end(), "无Korvel路径") != unique.end();
  if (no_path) {
    text += "请检查：这个注册表里有上面的键，键中的 InstPath 指向 VELTRANO 的安装文件夹。\n";
#ifdef _WIN32
    text +=
        "还没有安装时，可以先用演示数据试一试：vavazav-demo --out C:\\vavazav-demo，"
        "再 vavazav --registry C:\\vavazav-demo\\system.reg";
#else
    text += "还没有安装时，可以先用演示数据试一试：scripts/demo";
#endif
  } else {
    text +=
        "请检查：键下有子键 Market，每个市场（SH、SZ）一个子键，并且安装文件夹下有 data\\<市场> "
        "文件夹。";
  }
  return text;
}

void TForm1::LoadStockList() {
  stocks_.clear();
  if (catalog_.root) {
    // Room for all at once: grown by doubling, the list would keep up to twice its size.
    size_t total = 0;
    for (int32_t m = 0; m < catalog_.root->GetMarketCount(); ++m) {
      if (const auto market = catalog_.root->GetMarket(m)) {
        total += static_cast<size_t>(std::max(market->GetStockCount(), 0));
      }
    }
    stocks_.reserve(total);
    for (int32_t m = 0; m < catalog_.root->GetMarketCount(); ++m) {
      const std::shared_ptr<data::IShiChang> market = catalog_.root->GetMarket(m);
      if (!market) continue;
      const std::string market_name = market->GetName();
      const size_t first = stocks_.size();
      for (int32_t slot = 0; slot < market->GetStockCount(); ++slot) {
        const std::shared_ptr<data::IGuPiao> stock = market->GetStock(slot);
        if (!stock || stock->GetCode().empty()) continue;
        stocks_.push_back({market_name, stock->GetCode(), stock->GetName()});
      }
      std::stable_sort(stocks_.begin() + static_cast<std::ptrdiff_t>(first), stocks_.end(),
                       [](const StockEntry& a, const StockEntry& b) { return a.code < b.code; });
    }
  }
  QStringList completions;
  completions.reserve(static_cast<qsizetype>(stocks_.size()));
  for (const StockEntry& e : stocks_) {
    completions << QString::fromStdString(e.code + " " + e.name + " " + e.market);
  }
  static_cast<QStringListModel*>(completer_->model())->setStringList(completions);
}

void TForm1::ChooseStock(const QString& completion) {
  const QStringList parts = completion.split(u' ', Qt::SkipEmptyParts);
  if (parts.size() < 2) return;
  const QString market = parts.back();
  if (market == QStringLiteral("SZ")) rb9_->setChecked(true);
  if (market == QStringLiteral("SH")) rb10_->setChecked(true);
  lbledt1_->setText(parts.front());
}

std::string TForm1::ResolveMarket(const std::string& code) {
  std::string bare = code;
  const std::string prefix = platform::UpperAZ(code.substr(0, 2));
  if (code.size() > 2 && (prefix == "SZ" || prefix == "SH")) {
    (prefix == "SZ" ? rb9_ : rb10_)->setChecked(true);
    return platform::Trim(code.substr(2));
  }
  std::vector<std::string> markets;
  for (const StockEntry& e : stocks_) {
    if (e.code == bare && std::find(markets.begin(), markets.end(), e.market) == markets.end()) {
      markets.push_back(e.market);
    }
  }
  if (markets.size() == 1 && (markets[0] == "SZ" || markets[0] == "SH")) {
    (markets[0] == "SZ" ? rb9_ : rb10_)->setChecked(true);
  }
  return bare;
}

void TForm1::StepStock(int delta) {
  const std::string code = ResolveMarket(platform::Trim(lbledt1_->text().toStdString()));
  const std::string market = rb9_->isChecked() ? "SZ" : "SH";
  std::vector<const StockEntry*> listed;
  for (const StockEntry& e : stocks_) {
    if (e.market == market) listed.push_back(&e);
  }
  if (listed.empty()) return;
  const auto at =
      std::lower_bound(listed.begin(), listed.end(), code,
                       [](const StockEntry* e, const std::string& c) { return e->code < c; });
  auto index = static_cast<std::ptrdiff_t>(at - listed.begin());
  const bool found = at != listed.end() && (*at)->code == code;
  if (delta > 0) {
    index = found ? index + 1 : index;
  } else {
    index = index - 1;
  }
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(listed.size())) return;
  lbledt1_->setText(QString::fromStdString(listed[static_cast<size_t>(index)]->code));
  btn1Click();
}

void TForm1::btn1Click() {
  const std::string typed = platform::Trim(lbledt1_->text().toStdString());
  if (typed.empty()) return;
  // Blanks around the code are ignored, a market typed with it or implied by it is chosen.
  const std::string code = ResolveMarket(typed);
  if (code != lbledt1_->text().toStdString()) lbledt1_->setText(QString::fromStdString(code));
  view::Request request;
  request.key = (rb9_->isChecked() ? "SZ" : "SH") + code;
  // The kinds whose presenters run before the switch is set, in this order.
  // 分红送配 comes last: its grid is ours, it has no place in the original order.
  const std::pair<QRadioButton*, view::Kind> before_switch[] = {{rb6_, view::Kind::kFinance},
                                                                {rb5_, view::Kind::kTicks},
                                                                {rb8_, view::Kind::kExRights},
                                                                {rb4_, view::Kind::kQuote},
                                                                {rb7_, view::Kind::kDividends}};
  for (const auto& [button, kind] : before_switch) {
    if (!button->isChecked()) continue;
    request.kind = kind;
    Present(request);
  }
  // Every non-empty click sets the shared switch, after the presenters above have run: off, or
  // on in the chosen direction (SetMode stores 1 or 0 as SetEnabled would).
  request.direction = periods_->Direction();
  if (catalog_.root) {
    if (std::shared_ptr<data::ISetChuQuan> sw = catalog_.root->GetChuQuanSwitch()) {
      sw->SetMode(chk1_->isChecked() ? request.direction : data::AdjustMode::kNone);
    }
  }
  if (!rb1_->isChecked() && !rb2_->isChecked()) return;
  const std::string count_text = lbledt2_->text().toStdString();
  try {
    request.count = platform::StrToInt(count_text);
  } catch (const platform::ConvertError&) {
    ShowNothing("多日线数不是整数：“" + count_text + "”");
    return;
  }
  if (request.count < kMinCount || request.count > kMaxCount) {
    ShowNothing("多日线数须在 " + platform::IntText(kMinCount) + " 到 " +
                platform::IntText(kMaxCount) + " 之间：" + count_text);
    return;
  }
  request.kind = rb1_->isChecked() ? view::Kind::kDay : view::Kind::kMinute;
  request.adjust = chk1_->isChecked();
  if (request.kind == view::Kind::kDay) request.period = periods_->Period();
  Present(request);
}

void TForm1::Present(const view::Request& request) {
  PresentationBegins();
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  try {
    // Nothing of an earlier presentation stays: the presenters write into an empty grid.
    strngrd1_->Present(
        [&] {
          strngrd1_->Grid().Clear();
          text = view::Present(request, catalog_.root, strngrd1_->Grid());
        },
        request.kind);
  } catch (const std::exception& error) {
    // What a failed read left half written belongs to no stock; the error box tells the rest.
    ShowNothing(std::string("读取失败：") + error.what());
    throw;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  lbl1_->setText(QString::fromStdString(text));
  const std::shared_ptr<data::IGuPiao> stock =
      catalog_.root ? catalog_.root->FindStock(request.key) : nullptr;
  if (!stock || strngrd1_->Grid().RowCount() == 0) {
    shown_kind_.clear();
    setWindowTitle(QString::fromUtf8(kTitle));
    status_->showMessage(QString::fromStdString(text));
    return;
  }
  // The kind presented, which 自动刷新 may present again after the buttons changed.
  shown_kind_ = KindName(request.kind);
  setWindowTitle(QString::fromStdString(TitleFor(request, stock->GetName())));
  status_->showMessage(QString::fromStdString(StatusFor(request, ms)));
  ApplyColumnOrder();
  PresentationDone(request);
}

void TForm1::ShowNothing(const std::string& why) {
  PresentationBegins();
  strngrd1_->Present([this] { strngrd1_->Grid().Clear(); });
  shown_kind_.clear();
  lbl1_->setText(QString::fromStdString(why));
  status_->showMessage(QString::fromStdString(why));
  setWindowTitle(QString::fromUtf8(kTitle));
}

std::string TForm1::KindName(view::Kind kind) {
  switch (kind) {
    case view::Kind::kQuote:
      return "quote";
    case view::Kind::kTicks:
      return "ticks";
    case view::Kind::kDay:
      return "day";
    case view::Kind::kMinute:
      return "minute";
    case view::Kind::kFinance:
      return "finance";
    case view::Kind::kExRights:
      return "exrights";
    case view::Kind::kDividends:
      return "dividends";
  }
  return "minute";
}

std::string TForm1::KindName() const {
  const std::pair<QRadioButton*, const char*> kinds[] = {
      {rb1_, "day"},      {rb2_, "minute"},  {rb4_, "quote"},    {rb5_, "ticks"},
      {rb8_, "exrights"}, {rb6_, "finance"}, {rb7_, "dividends"}};
  for (const auto& [button, name] : kinds) {
    if (button->isChecked()) return name;
  }
  return "minute";
}

std::string TForm1::TitleFor(const view::Request& request, const std::string& name) const {
  return std::string(kTitle) + " — " + name + " " + platform::UpperAZ(request.key) + " " +
         view::RequestText(request);
}

std::string TForm1::StatusFor(const view::Request& request, double ms) const {
  const int rows = std::max(strngrd1_->Grid().RowCount() - 1, 0);
  std::string text = "共 " + platform::IntText(rows) + " 行 · 用时 " +
                     platform::IntText(static_cast<int64_t>(std::lround(ms))) + " ms";
  const std::shared_ptr<data::IShiChang> market =
      catalog_.root ? catalog_.root->FindMarket(request.key.substr(0, 2)) : nullptr;
  if (!market || !catalog_.files) return text;
  std::vector<std::string> names;
  switch (request.kind) {
    case view::Kind::kTicks:
      names = {"Report.dat", "Reportl.dat"};
      break;
    case view::Kind::kDay:
      names = {"day.dat"};
      break;
    case view::Kind::kMinute: {
      const int32_t r = request.count % 5;
      names = {r >= 1 ? "min1.dat" : "min.dat"};
      break;
    }
    default:
      names = {"stkInfo60.dat"};
      break;
  }
  for (const std::string& name : names) {
    const QFileInfo file(QString::fromStdString(catalog_.files->MapName(market->GetPath() + name)));
    if (!file.exists()) continue;
    text += " · " + name + " 更新于 " +
            file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    break;
  }
  return text;
}

void TForm1::RememberColumnOrder() {
  if (applying_order_ || shown_kind_.empty()) return;
  const QHeaderView* cols = strngrd1_->horizontalHeader();
  std::vector<int> order;
  for (int v = 0; v < cols->count(); ++v) order.push_back(cols->logicalIndex(v));
  column_orders_[shown_kind_] = order;
}

void TForm1::ApplyColumnOrder() {
  const auto found = column_orders_.find(shown_kind_);
  if (found == column_orders_.end()) return;
  QHeaderView* cols = strngrd1_->horizontalHeader();
  const std::vector<int>& order = found->second;
  if (static_cast<int>(order.size()) != cols->count()) return;
  applying_order_ = true;
  for (int v = 0; v < static_cast<int>(order.size()); ++v) {
    cols->moveSection(cols->visualIndex(order[static_cast<size_t>(v)]), v);
  }
  applying_order_ = false;
}

void TForm1::RestoreSettings() {
  if (settings_ == nullptr) return;
  QSettings& s = *settings_;
  if (s.contains(QStringLiteral("window/geometry"))) {
    restoreGeometry(s.value(QStringLiteral("window/geometry")).toByteArray());
  }
  const QString market = s.value(QStringLiteral("request/market")).toString();
  if (market == QStringLiteral("SH")) rb10_->setChecked(true);
  if (market == QStringLiteral("SZ")) rb9_->setChecked(true);
  if (s.contains(QStringLiteral("request/code"))) {
    lbledt1_->setText(s.value(QStringLiteral("request/code")).toString());
  }
  const std::string kind = s.value(QStringLiteral("request/kind")).toString().toStdString();
  const std::pair<QRadioButton*, const char*> kinds[] = {
      {rb1_, "day"},      {rb2_, "minute"},  {rb4_, "quote"},    {rb5_, "ticks"},
      {rb8_, "exrights"}, {rb6_, "finance"}, {rb7_, "dividends"}};
  for (const auto& [button, name] : kinds) {
    if (kind == name) button->setChecked(true);
  }
  if (s.contains(QStringLiteral("request/count"))) {
    lbledt2_->setText(s.value(QStringLiteral("request/count")).toString());
  }
  chk1_->setChecked(s.value(QStringLiteral("request/adjust"), false).toBool());
  RestoreViewSettings(s);
  s.beginGroup(QStringLiteral("columns"));
  for (const QString& name : s.childKeys()) {
    std::vector<int> order;
    for (const QVariant& v : s.value(name).toList()) order.push_back(v.toInt());
    column_orders_[name.toStdString()] = order;
  }
  s.endGroup();
}

void TForm1::SaveSettings() {
  if (settings_ == nullptr) return;
  QSettings& s = *settings_;
  s.setValue(QStringLiteral("window/geometry"), saveGeometry());
  s.setValue(QStringLiteral("request/market"),
             rb9_->isChecked() ? QStringLiteral("SZ") : QStringLiteral("SH"));
  s.setValue(QStringLiteral("request/code"), lbledt1_->text());
  s.setValue(QStringLiteral("request/kind"), QString::fromStdString(KindName()));
  s.setValue(QStringLiteral("request/count"), lbledt2_->text());
  s.setValue(QStringLiteral("request/adjust"), chk1_->isChecked());
  SaveViewSettings(s);
  s.beginGroup(QStringLiteral("columns"));
  for (const auto& [name, order] : column_orders_) {
    QVariantList list;
    for (int c : order) list << c;
    s.setValue(QString::fromStdString(name), list);
  }
  s.endGroup();
  s.sync();
}

}  // namespace vavazav::app
