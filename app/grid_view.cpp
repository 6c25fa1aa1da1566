#include "app/grid_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <map>
#include <set>

namespace vavazav::app {

namespace {

// Tabs and line breaks inside a cell would break the rows of the copied text.
QString CopyField(const QString& text) {
  QString field = text;
  for (QChar& ch : field) {
    if (ch == u'\t' || ch == u'\n' || ch == u'\r') ch = u' ';
  }
  return field;
}

// The grid's headers have a fixed thickness (the horizontal one the row height, the vertical one
// the first column's width): that is their size hint, not a measure of up to 200 sections' texts
// in a bold font, which the view asks for at every change of its model.
class FixedHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

  QSize sizeHint() const override {
    return orientation() == Qt::Horizontal ? QSize(defaultSectionSize(), minimumHeight())
                                           : QSize(minimumWidth(), defaultSectionSize());
  }
};

}  // namespace

GridView::GridView(QWidget* parent)
    : QTableView(parent), grid_(this), model_(new GridModel(&grid_, this)) {
  setHorizontalHeader(new FixedHeader(Qt::Horizontal, this));
  setVerticalHeader(new FixedHeader(Qt::Vertical, this));
  setFrameShape(QFrame::NoFrame);
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);

  QPalette pal = palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  setPalette(pal);

  QHeaderView* rows = verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  rows->setHighlightSections(false);
  rows->setSectionsClickable(true);  // a row's header selects the row, as the table's own does

  QHeaderView* cols = horizontalHeader();
  cols->setSectionResizeMode(QHeaderView::Interactive);
  cols->setSectionsMovable(true);
  cols->setMinimumSectionSize(1);
  cols->setFixedHeight(kRowHeight);
  cols->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  cols->setHighlightSections(false);
  cols->setSectionsClickable(true);
  connect(cols, &QHeaderView::sectionClicked, this, &GridView::SortBy);
  // After the headers' sizes, which the model's sections are laid out with.
  setModel(model_);

  // The corner cell is the view's corner button; it is drawn with the grid's text on it.
  corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (corner_ != nullptr) {
    corner_->installEventFilter(this);
    // The table's own connection selects every row; the corner only restores the order here.
    QObject::disconnect(corner_, nullptr, this, nullptr);
    connect(corner_, &QAbstractButton::clicked, this, &GridView::RestoreOrder);
  }

  ApplyColumnWidths();
}

void GridView::Present(const std::function<void()>& presentation, std::optional<view::Kind> kind) {
  horizontalHeader()->setSortIndicatorShown(false);
  sorted_section_.reset();
  const auto settle = [this] {
    ApplyColumnWidths();
    // A new presentation starts at its top-left cell, whatever the last one scrolled to.
    scrollToTop();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    if (model_->rowCount() > 0 && model_->columnCount() > 0) {
      setCurrentIndex(model_->index(0, horizontalHeader()->logicalIndex(0)));
      clearSelection();
    }
  };
  try {
    model_->Update(presentation, kind);
  } catch (...) {
    settle();
    throw;
  }
  settle();
}

void GridView::SortBy(int section) {
  const bool again = sorted_section_ == section && sorted_order_ == Qt::AscendingOrder;
  Sort(section, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void GridView::Sort(int section, Qt::SortOrder order) {
  QHeaderView* cols = horizontalHeader();
  model_->sort(section, order);
  sorted_section_ = section;
  sorted_order_ = order;
  cols->setSortIndicator(section, order);
  cols->setSortIndicatorShown(true);
  // The sort mark takes room in the header: the header text must not be cut by it.
  const int needed = grid_.ColWidth(section + 1) +
                     style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, cols) +
                     style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cols);
  if (cols->sectionSize(section) < needed) cols->resizeSection(section, needed);
}

void GridView::RestoreOrder() {
  model_->RestoreOrder();
  sorted_section_.reset();
  horizontalHeader()->setSortIndicatorShown(false);
}

void GridView::ApplyColumnWidths() {
  QHeaderView* cols = horizontalHeader();
  for (int c = 1; c < grid_.ColCount(); ++c) cols->resizeSection(c - 1, grid_.ColWidth(c));
  verticalHeader()->setFixedWidth(grid_.ColWidth(0));
  if (corner_ != nullptr) corner_->update();
}

QString GridView::SelectedText() const {
  const QItemSelectionModel* selection = selectionModel();
  if (selection == nullptr) return {};
  std::set<int> rows;
  std::map<int, int> columns;  // visual position -> logical column
  const QHeaderView* cols = horizontalHeader();
  for (const QItemSelectionRange& range : selection->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) rows.insert(r);
    for (int c = range.left(); c <= range.right(); ++c) columns[cols->visualIndex(c)] = c;
  }
  QString text;
  for (int r : rows) {
    QStringList fields;
    fields << CopyField(model_->headerData(r, Qt::Vertical).toString());
    for (const auto& [visual, c] : columns) {
      const QModelIndex index = model_->index(r, c);
      fields << (selection->isSelected(index) ? CopyField(index.data().toString()) : QString());
    }
    text += fields.join(u'\t');
    text += u'\n';
  }
  return text;
}

void GridView::CopySelection() {
  const QString text = SelectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

int GridView::TextWidth(std::string_view utf8) {
  return QFontMetrics(font()).horizontalAdvance(
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void GridView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
      emit StepStock(event->key() == Qt::Key_PageUp ? -1 : 1);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == corner_ && event->type() == QEvent::Paint) {
    PaintCorner();
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

void GridView::PaintCorner() {
  QStylePainter painter(corner_);
  QStyleOptionHeader option;
  option.initFrom(corner_);
  option.rect = corner_->rect();
  option.position = QStyleOptionHeader::OnlyOneSection;
  option.text = model_->CornerText();
  option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.state |= QStyle::State_Raised;
  painter.drawControl(QStyle::CE_Header, option);
}

}  // namespace vavazav::app
