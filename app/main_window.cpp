#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "app/grid_view.h"
#include "app/period_controls.h"
#include "platform/text.h"

namespace vavazav::app {

namespace {

constexpr int kPanelHeight = 105;
// Heights a control gets when only its position is given (the designer's defaults).
constexpr int kButtonLikeHeight = 17;
constexpr int kEditHeight = 21;
// Gap between a labelled edit and its label.
constexpr int kLabelSpacing = 3;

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

}  // namespace

TForm1::TForm1(CatalogSlot& catalog, UiHooks hooks, QWidget* parent)
    : QWidget(parent), catalog_(catalog), hooks_(std::move(hooks)) {
  if (!hooks_.show_message) hooks_.show_message = &ShowMessageBox;
  if (!hooks_.show_error) hooks_.show_error = &ShowErrorBox;
  BuildControls();
  Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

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

  lbledt2_ = MakeEdit(pnl1_, "lbledt2", "1", 72, 32, 57);
  PlaceLeft(MakeEditLabel(lbledt2_, "多日线数"), lbledt2_);

  strngrd1_ = new GridView(this);
  strngrd1_->setObjectName(QStringLiteral("strngrd1"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnl1_);

  QWidget* order[] = {rb1_,     rb2_,  rb4_,  rb5_, rb8_,  rb6_,     rb7_,
                      lbledt1_, btn1_, chk1_, rb9_, rb10_, lbledt2_, strngrd1_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // The period, direction and 自动刷新 controls, the chart beside the grid, the View menu.
  BuildViews(*layout);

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
  // Discovery shows its own messages ("无Korvel路径", "无市场") through the message sink of the
  // environment the factory was given.
  catalog_.root = catalog_.create ? catalog_.create() : nullptr;
  if (catalog_.root && !catalog_.root->Load()) hooks_.show_message(this, "无数据Korvel");
}

void TForm1::btn1Click() {
  const std::string code = lbledt1_->text().toStdString();
  if (platform::Trim(code).empty()) return;
  view::Request request;
  // The code goes into the key untrimmed; the catalog trims only the ends of the whole key.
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
  request.count = platform::StrToInt(lbledt2_->text().toStdString());
  request.kind = rb1_->isChecked() ? view::Kind::kDay : view::Kind::kMinute;
  request.adjust = chk1_->isChecked();
  if (request.kind == view::Kind::kDay) request.period = periods_->Period();
  Present(request);
}

void TForm1::Present(const view::Request& request) {
  PresentationBegins();
  std::string text;
  strngrd1_->Present([&] { text = view::Present(request, catalog_.root, strngrd1_->Grid()); });
  lbl1_->setText(QString::fromStdString(text));
  PresentationDone(request);
}

}  // namespace vavazav::app
