#include "app/main_window.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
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
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <numeric>
#include <thread>
#include <utility>

#include "app/chart_pane.h"
#include "app/elided_label.h"
#include "app/grid_view.h"
#include "app/period_controls.h"
#include "app/watch_list.h"
#include "data/catalog/stock_key.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "view/chart_request.h"
#include "view/column_roles.h"
#include "view/presenters.h"
#include "view/stock_listing.h"
#include "view/unchanged_read.h"
#include "view/vocabulary.h"

namespace vavazav::app {

namespace {

// Room between the groups of the panel, and around it.
constexpr int kGroupSpacing = 16;
constexpr int kPanelMargin = 6;
// Characters an edit has room for: the code with its market, the period count.
constexpr int kCodeChars = 10;
constexpr int kCountChars = 5;
// The period counts 多日线数 accepts are the vocabulary's.
using view::kMaxCount;
using view::kMinCount;
// Rows of the grid that stay in view at the window's minimum size.
constexpr int kMinimumGridRows = 3;
// The key under which discovery looks for the installation.
constexpr const char* kProductKey = "HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO";
constexpr const char* kProductKeyPath = "Software\\vek\\VELTRANO";
constexpr const char* kFolderMissing = "InstPath 指向的安装文件夹不存在：";
// What 确定 says while the installation is not open, before the reason.
constexpr const char* kNotOpen = "安装没有打开：";
constexpr const char* kTitle = "vavazav";
// The completer's entry with the pinyin initials, which it matches on.
constexpr int kCompletionRole = Qt::UserRole + 1;
// The initials of a name with polyphones the completer matches: the first few readings.
constexpr size_t kInitialsVariants = 8;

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
Button* MakeButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new Button(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// An edit with room for `chars` digits of its font, whatever the font and the scale.
class CharsEdit : public QLineEdit {
 public:
  CharsEdit(const QString& text, QWidget* parent, int chars)
      : QLineEdit(text, parent), chars_(chars) {}

  QSize sizeHint() const override {
    QSize hint = QLineEdit::sizeHint();
    hint.setWidth(std::max(QLineEdit::minimumSizeHint().width(), Width()));
    return hint;
  }
  QSize minimumSizeHint() const override {
    QSize hint = QLineEdit::minimumSizeHint();
    hint.setWidth(std::max(hint.width(), Width()));
    return hint;
  }

 private:
  int Width() const {
    const QMargins margins = textMargins();
    return fontMetrics().horizontalAdvance(QString(chars_, u'0')) + margins.left() +
           margins.right() + fontMetrics().height();
  }
  int chars_;
};

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int chars) {
  auto* edit = new CharsEdit(QString::fromUtf8(text), parent, chars);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return edit;
}

QLabel* MakeEditLabel(QLineEdit* edit, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), edit->parentWidget());
  label->setObjectName(edit->objectName() + QStringLiteral("Label"));
  label->setTextFormat(Qt::PlainText);
  label->setBuddy(edit);
  return label;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) {
    if (w == nullptr) {
      row->addSpacing(kGroupSpacing);
    } else {
      row->addWidget(w);
    }
  }
  return row;
}

// The completer's entries: "000001 平安银行 SZ" shown, the same with the name's pinyin initials
// matched (kCompletionRole).
class StockCompletions : public QAbstractListModel {
 public:
  StockCompletions(QObject* parent, std::vector<QString> shown, std::vector<QString> matched)
      : QAbstractListModel(parent), shown_(std::move(shown)), matched_(std::move(matched)) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<size_t>(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) return shown_[row];
    if (role == kCompletionRole) return matched_[row];
    return {};
  }

 private:
  std::vector<QString> shown_;
  std::vector<QString> matched_;
};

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

// The completer's entries of the stocks. Its list is made as wide as the longest entry, not as
// the edit, so that no name is cut.
StockCompletions* MakeCompletions(const std::vector<StockEntry>& stocks, QAbstractItemView& popup,
                                  QObject* parent) {
  std::vector<QString> shown;
  std::vector<QString> matched;
  shown.reserve(stocks.size());
  matched.reserve(stocks.size());
  for (const StockEntry& e : stocks) {
    shown.push_back(QString::fromStdString(e.code + " " + e.name + " " + e.market));
    std::string initials;
    for (const std::string& variant : InitialsVariants(e.initial_sets, kInitialsVariants)) {
      initials += ' ' + variant;
    }
    matched.push_back(shown.back() + QString::fromStdString(initials));
  }
  // Measured on the longest texts only: a whole market's would take long.
  std::vector<size_t> longest(shown.size());
  std::iota(longest.begin(), longest.end(), size_t{0});
  const size_t measured = std::min<size_t>(longest.size(), 32);
  std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured),
                    longest.end(),
                    [&](size_t a, size_t b) { return shown[a].size() > shown[b].size(); });
  const QFontMetrics metrics(popup.font());
  int widest = 0;
  for (size_t i = 0; i < measured; ++i) {
    widest = std::max(widest, metrics.horizontalAdvance(shown[longest[i]]));
  }
  popup.setMinimumWidth(widest + 2 * metrics.averageCharWidth() + 2 * popup.frameWidth() +
                        popup.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  return new StockCompletions(parent, std::move(shown), std::move(matched));
}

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

  lbl1_ = new ElidedLabel(QString::fromUtf8("股票名称\r\n"), pnl1_);
  lbl1_->setObjectName(QStringLiteral("lbl1"));
  lbl1_->setTextFormat(Qt::PlainText);
  lbl1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The name or a message takes what the row leaves; a longer one is cut, whole in its tooltip.
  lbl1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  // The seven kinds share pnl1, so they are one exclusive group.
  rb1_ = MakeButton<QRadioButton>(pnl1_, "rb1", "日线");
  rb2_ = MakeButton<QRadioButton>(pnl1_, "rb2", "分钟");
  rb4_ = MakeButton<QRadioButton>(pnl1_, "rb4", "最新行情");
  rb5_ = MakeButton<QRadioButton>(pnl1_, "rb5", "分笔");
  rb8_ = MakeButton<QRadioButton>(pnl1_, "rb8", "除权\u3000");
  rb6_ = MakeButton<QRadioButton>(pnl1_, "rb6", "财务");
  rb7_ = MakeButton<QRadioButton>(pnl1_, "rb7", "分红送配");
  rb2_->setChecked(true);

  lbledt1_ = MakeEdit(pnl1_, "lbledt1", "000001", kCodeChars);
  MakeEditLabel(lbledt1_, "代码");

  btn1_ = new QPushButton(QString::fromUtf8("确定"), pnl1_);
  btn1_->setObjectName(QStringLiteral("btn1"));

  chk1_ = MakeButton<QCheckBox>(pnl1_, "chk1", "除权");

  // The market buttons have a parent of their own, so they form a second group.
  Panel1_ = new QFrame(pnl1_);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  Panel1_->setFrameStyle(QFrame::NoFrame);
  rb9_ = MakeButton<QRadioButton>(Panel1_, "rb9", "深圳");
  rb10_ = MakeButton<QRadioButton>(Panel1_, "rb10", "上海");
  rb9_->setChecked(true);
  auto* market_row = Row({rb9_, rb10_});
  market_row->setContentsMargins(0, 0, 0, 0);
  Panel1_->setLayout(market_row);
  // Explicit groups as well: Qt seeks the checked button of an automatic group among all the
  // parent's descendants, so with the market buttons inside pnl1 a click on the checked kind
  // would uncheck it and leave no kind chosen.
  auto* kinds = new QButtonGroup(pnl1_);
  for (QRadioButton* kind : {rb1_, rb2_, rb4_, rb5_, rb8_, rb6_, rb7_}) kinds->addButton(kind);
  auto* markets = new QButtonGroup(Panel1_);
  markets->addButton(rb9_);
  markets->addButton(rb10_);

  lbledt2_ = MakeEdit(pnl1_, "lbledt2", "1", kCountChars);
  MakeEditLabel(lbledt2_, "多日线数");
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

  LayOutPanel();
  // The window never gets so small that a control of the panel leaves the view or the grid
  // shows fewer rows than these: the layouts give the window its minimum size from the font.
  views_->setMinimumHeight(views_->tabBar()->sizeHint().height() +
                           (kMinimumGridRows + 1) * GridView::kRowHeight);

  // Its stocks come with the first text typed in the edit (CodeCompleter()): listing them would
  // take a good part of the window's start.
  completer_ = new QCompleter(this);
  // Matched on the entry with the name's pinyin initials, shown without them.
  completer_->setCompletionRole(kCompletionRole);
  completer_->setObjectName(QStringLiteral("codeCompleter"));
  completer_->setFilterMode(Qt::MatchContains);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  lbledt1_->setCompleter(completer_);
  // The edit says that the user changed its text (typed, pasted, dropped, an input method's
  // text) before it asks the completer.
  connect(lbledt1_, &QLineEdit::textEdited, this, [this] { CodeCompleter(); });
  // Queued: the edit first takes the whole completion, then the choice replaces it by the code.
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &TForm1::ChooseStock,
          Qt::QueuedConnection);
  connect(lbledt1_, &QLineEdit::returnPressed, btn1_, [this] { btn1_->click(); });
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
  PresentOnEveryChoice();
  BuildKeys();
}

void TForm1::LayOutPanel() {
  // Three rows that grow with the font, so no caption is cut at any scale or in any font: the
  // kinds; the period and the adjustment; market, code, 确定 and the name.
  auto* rows = new QVBoxLayout(pnl1_);
  rows->setContentsMargins(kPanelMargin, kPanelMargin / 2, kPanelMargin, kPanelMargin / 2);
  rows->setSpacing(kPanelMargin / 2);
  QHBoxLayout* kinds = Row({rb1_, rb2_, nullptr, rb4_, rb5_, rb8_, rb6_, rb7_});
  kinds->addStretch(1);
  QHBoxLayout* periods =
      Row({pnl1_->findChild<QLabel*>(QStringLiteral("lbledt2Label")), lbledt2_,
           periods_->PeriodBox(), nullptr, chk1_, periods_->ModeBox(), nullptr, chk2_});
  periods->addStretch(1);
  QHBoxLayout* stock =
      Row({Panel1_, nullptr, pnl1_->findChild<QLabel*>(QStringLiteral("lbledt1Label")), lbledt1_,
           btn1_, lbl1_});
  stock->setStretchFactor(lbl1_, 1);
  // The combos keep the room of their longest item; the layout would squeeze them below it.
  for (QComboBox* box : {periods_->PeriodBox(), periods_->ModeBox()}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  rows->addLayout(kinds);
  rows->addLayout(periods);
  rows->addLayout(stock);
}

void TForm1::PresentOnEveryChoice() {
  // A choice on the panel presents at once, as 确定 would; only the user's own choices (clicked,
  // activated), so the window setting its controls presents nothing.
  const auto present = [this] { Guarded([this] { btn1Click(); }); };
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           rb1_, rb2_, rb4_, rb5_, rb8_, rb6_, rb7_, rb9_, rb10_, chk1_}) {
    connect(button, &QAbstractButton::clicked, this, present);
  }
  // After the combo wrote 日线/分钟 and 多日线数 (its own connection comes first).
  connect(periods_->PeriodBox(), &QComboBox::activated, this, present);
  connect(periods_->ModeBox(), &QComboBox::activated, this, present);
  connect(lbledt2_, &QLineEdit::returnPressed, btn1_, [this] { btn1_->click(); });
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
  not_open_ = "无法读取安装的数据";
  try {
    catalog_.root = catalog_.create ? catalog_.create() : nullptr;
  } catch (...) {
    if (catalog_.messages) catalog_.messages->Take();
    // A folder that is not there is said once, in the box about the installation, instead of
    // the first file that could not be opened in it.
    if (const std::string folder = MissingInstallationFolder(); !folder.empty()) {
      not_open_ = kFolderMissing + folder;
      status_->showMessage(QString::fromStdString(not_open_));
      hooks_.show_message(this, InstallationText({not_open_}));
      return;
    }
    status_->showMessage(QString::fromStdString(not_open_));
    throw;
  }
  const bool loaded = catalog_.root && catalog_.root->Load();
  if (catalog_.messages) messages = catalog_.messages->Take();
  if (catalog_.root && !loaded) messages.push_back("无数据Korvel");
  if (const std::string folder = MissingInstallationFolder(); !folder.empty()) {
    messages.insert(messages.begin(), kFolderMissing + folder);
  }
  // Listed anew from this catalog when first asked for.
  stocks_.clear();
  stocks_listed_ = false;
  // A list shown from the settings named its stocks without the catalog.
  if (watch_ != nullptr) watch_->SetKeys(watch_keys_, catalog_.root);
  if (!messages.empty()) {
    not_open_ = messages.front();
    status_->showMessage(QString::fromStdString(messages.front()));
    hooks_.show_message(this, InstallationText(messages));
  } else if (catalog_.root) {
    not_open_.clear();
    // The remembered request (the form's defaults on a first start) is shown at once, so the
    // window never opens on an empty grid when the installation is there; without a code the
    // status bar counts the stocks.
    if (platform::Trim(lbledt1_->text().toStdString()).empty()) {
      status_->showMessage(QString::fromStdString(
          platform::IntText(catalog_.root->GetMarketCount()) + " 个市场，" +
          platform::IntText(static_cast<int64_t>(Stocks().size())) + " 只股票"));
    } else {
      btn1Click();
    }
  }
}

std::string TForm1::MissingInstallationFolder() const {
  if (!catalog_.registry || !catalog_.files) return {};
  const std::unique_ptr<platform::RegistrySession> session = catalog_.registry->OpenSession();
  if (!session || !session->OpenKey(kProductKeyPath) || !session->ValueExists("InstPath"))
    return {};
  const std::string inst_path = platform::Trim(session->ReadString("InstPath"));
  if (inst_path.empty()) return {};
  if (QFileInfo(QString::fromStdString(catalog_.files->MapName(inst_path))).isDir()) return {};
  return inst_path;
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
  const bool no_path = std::any_of(unique.begin(), unique.end(), [](const std::string& m) {
    return m == "无Korvel路径" || m.rfind(kFolderMissing, 0) == 0;
  });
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

QCompleter* TForm1::CodeCompleter() {
  if (completer_->model() != nullptr) return completer_;
  completer_->setModel(MakeCompletions(Stocks(), *completer_->popup(), completer_));
  // Enter while the list is open: the highlighted stock, if the user chose one, then 确定. After
  // the model, which puts the completer's own filter on the list first.
  completer_->popup()->installEventFilter(new ReturnInList(completer_, [this] {
    const QModelIndex chosen = completer_->popup()->currentIndex();
    completer_->popup()->hide();
    if (chosen.isValid()) ChooseStock(chosen.data().toString());
    btn1_->click();
  }));
  return completer_;
}

const std::vector<StockEntry>& TForm1::Stocks() {
  if (!stocks_listed_) ListStocks();
  return stocks_;
}

void TForm1::ListStocks() {
  stocks_listed_ = true;
  stocks_.clear();
  if (!catalog_.root) return;
  // Room for all at once: grown by doubling, the list would keep up to twice its size.
  size_t total = 0;
  for (int32_t m = 0; m < catalog_.root->GetMarketCount(); ++m) {
    if (const auto market = catalog_.root->GetMarket(m)) {
      total += static_cast<size_t>(std::max(market->GetStockCount(), 0));
    }
  }
  stocks_.reserve(total);
  // Each market's stocks by code, the markets in catalog order.
  size_t first = 0;
  const auto sort_market = [&] {
    std::stable_sort(stocks_.begin() + static_cast<std::ptrdiff_t>(first), stocks_.end(),
                     [](const StockEntry& a, const StockEntry& b) { return a.code < b.code; });
    first = stocks_.size();
  };
  view::ForEachListedStock(*catalog_.root, [&](const std::string& market, int32_t,
                                               const std::string& code, data::IGuPiao& stock) {
    if (first < stocks_.size() && stocks_[first].market != market) sort_market();
    stocks_.push_back(MakeStockEntry(market, code, stock.GetName()));
  });
  sort_market();
}

void TForm1::ChooseStock(const QString& completion) {
  const QStringList parts = completion.split(u' ', Qt::SkipEmptyParts);
  if (parts.size() < 2) return;
  // The market is the last part but the initials, which the matched text ends with.
  QString market;
  for (const QString& part : parts) {
    if (part == QStringLiteral("SZ") || part == QStringLiteral("SH")) market = part;
  }
  if (market == QStringLiteral("SZ")) rb9_->setChecked(true);
  if (market == QStringLiteral("SH")) rb10_->setChecked(true);
  lbledt1_->setText(parts.front());
}

std::string TForm1::ResolveMarket(const std::string& code) {
  std::string bare = code;
  const data::catalog::StockKey key = data::catalog::SplitStockKey(code);
  if (!key.code.empty() && (key.market == "SZ" || key.market == "SH")) {
    (key.market == "SZ" ? rb9_ : rb10_)->setChecked(true);
    return platform::Trim(key.code);
  }
  // The markets that list the code, looked up in the catalog: the list of stocks is not made
  // for the window's first presentation.
  std::vector<std::string> markets;
  if (catalog_.root && view::IsListedCode(bare)) {
    try {
      for (int32_t m = 0; m < catalog_.root->GetMarketCount(); ++m) {
        const std::shared_ptr<data::IShiChang> market = catalog_.root->GetMarket(m);
        if (market && market->FindStock(bare)) markets.push_back(market->GetName());
      }
    } catch (const std::exception&) {
      // A list that cannot be read now tells no market; the presentation says why it failed.
      markets.clear();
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
  for (const StockEntry& e : Stocks()) {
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
  // Nothing to look the stock up in: the installation is what is missing, not the stock.
  if (!not_open_.empty()) {
    ShowNothing(kNotOpen + not_open_);
    return;
  }
  // Blanks around the code are ignored, a market typed with it or implied by it is chosen.
  const std::string code = ResolveMarket(typed);
  if (code != lbledt1_->text().toStdString()) lbledt1_->setText(QString::fromStdString(code));
  view::Request request;
  request.key = (rb9_->isChecked() ? "SZ" : "SH") + code;
  // The kinds whose presenters run before the switch is set, in this order.
  // 分红送配 comes last, after the kinds whose order of presentation was set before it.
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
  if (!view::CountInRange(request.count)) {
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
  std::optional<std::string> name;  // of the stock shown; none when the key names none
  std::string status;
  const auto start = std::chrono::steady_clock::now();
  try {
    // Nothing of an earlier presentation stays: the presenters write into an empty grid.
    // Presented again while the stock list changed meanwhile (the other application may have
    // given the stock's slot to another stock while its rows were read): the rows shown are
    // the stock's own, or the presentation fails with "data changed while reading".
    strngrd1_->Present(
        [&] {
          // The data is read and checked first; the grid is written from the table once the
          // list stayed.
          view::Request styled = request;
          styled.style = TextStyleOfWindow();
          view::Table& table = strngrd1_->Model()->Table();
          platform::TextStyle style = styled.style;
          view::UnchangedRead how;
          // One look-up for the whole read (rows, style, the title's name), and when its list
          // was loaded: a list loaded again later in the read is a change too.
          std::chrono::steady_clock::time_point read_over{};
          how.read = [&] {
            table = view::Table();
            const std::shared_ptr<data::IGuPiao> stock =
                catalog_.root ? catalog_.root->FindStock(request.key) : nullptr;
            if (catalog_.root) read_over = catalog_.root->StockListLoadedAt();
            if (!stock) {
              text = view::NoStockText(request.key);
              name.reset();
              return true;
            }
            text = view::Tabulate(*stock, styled, table);
            style = view::StyleForTable(styled.style, styled.kind, stock.get(), table);
            name = stock->GetName();
            return true;
          };
          how.changed = [&] {
            return catalog_.root && (catalog_.root->StockListChanged() ||
                                     catalog_.root->StockListLoadedAt() != read_over);
          };
          how.wait = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
          if (catalog_.root && view::ReadsStockBlock(request)) {
            how.list_loaded = [&] { return catalog_.root->StockListWrittenAt(); };
          }
          view::ReadUnchangedOrThrow(how);
          strngrd1_->Grid().Clear();
          strngrd1_->Model()->SetFormats(styled.style.formats);
          view::WriteRequestGrid(styled, table, style, strngrd1_->Grid());
        },
        request.kind);
    if (name && strngrd1_->Grid().RowCount() > 0) {
      status = StatusFor(request, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
    }
  } catch (const std::exception& error) {
    // What a failed read left half written belongs to no stock; the error box (or, under
    // 自动刷新, the next round) tells the rest. 自动刷新 presents the request again.
    ShowNothing(std::string("读取失败：") + error.what());
    if (representing_) shown_ = request;
    throw;
  }
  lbl1_->SetText(QString::fromStdString(text));
  if (!name || strngrd1_->Grid().RowCount() == 0) {
    shown_kind_.clear();
    setWindowTitle(QString::fromUtf8(kTitle));
    status_->showMessage(QString::fromStdString(text));
    // Under 自动刷新 the request stays watched: a stock missing from a list caught in the middle
    // of a write (or data not there yet) comes back at a later round.
    if (representing_) {
      shown_ = request;
      if (change_test_ && live_->Enabled()) live_->Watch(change_test_(request));
    }
    return;
  }
  // The kind presented, which 自动刷新 may present again after the buttons changed.
  shown_kind_ = KindName(request.kind);
  setWindowTitle(QString::fromStdString(TitleFor(request, *name)));
  status_->showMessage(QString::fromStdString(status));
  ApplyColumnOrder();
  PresentationDone(request);
}

void TForm1::ShowNothing(const std::string& why) {
  PresentationBegins();
  strngrd1_->Present([this] { strngrd1_->Grid().Clear(); });
  shown_kind_.clear();
  lbl1_->SetText(QString::fromStdString(why));
  status_->showMessage(QString::fromStdString(why));
  setWindowTitle(QString::fromUtf8(kTitle));
}

std::string TForm1::KindName(view::Kind kind) { return std::string(view::KindName(kind)); }

std::vector<std::pair<QRadioButton*, view::Kind>> TForm1::KindButtons() const {
  return {{rb1_, view::Kind::kDay},      {rb2_, view::Kind::kMinute},
          {rb4_, view::Kind::kQuote},    {rb5_, view::Kind::kTicks},
          {rb8_, view::Kind::kExRights}, {rb6_, view::Kind::kFinance},
          {rb7_, view::Kind::kDividends}};
}

std::string TForm1::KindName() const {
  for (const auto& [button, kind] : KindButtons()) {
    if (button->isChecked()) return KindName(kind);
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
      catalog_.root ? catalog_.root->FindMarket(data::catalog::SplitStockKey(request.key).market)
                    : nullptr;
  if (!market || !catalog_.files) return text;
  const std::shared_ptr<data::IGuPiao> stock = catalog_.root->FindStock(request.key);
  if (!stock) return text;
  std::vector<std::string> names = view::SourceFilesOf(*stock, request);
  // Today's minute bars come from the ticks.
  if (request.kind == view::Kind::kMinute) names.push_back("Report.dat");
  // The newest of the files that fed the grid.
  std::string newest;
  QDateTime newest_time;
  for (const std::string& name : names) {
    const QFileInfo file(QString::fromStdString(catalog_.files->MapName(market->GetPath() + name)));
    if (!file.exists()) continue;
    if (newest.empty() || file.lastModified() > newest_time) {
      newest = name;
      newest_time = file.lastModified();
    }
  }
  if (!newest.empty()) {
    text += " · " + newest + " 更新于 " +
            newest_time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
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
  const std::optional<view::Kind> kind =
      view::KindFromName(s.value(QStringLiteral("request/kind")).toString().toStdString());
  for (const auto& [button, button_kind] : KindButtons()) {
    if (kind == button_kind) button->setChecked(true);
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
