/*
 * Keeps two combo boxes in step with a pair of radio buttons and a count edit. Control runs both
 * ways: a user's pick goes through Choose, which writes the button and the count, while changes to
 * those go through Follow, which searches the item table for a match. The writing_ flag stops one
 * direction from setting off the other. A calendar period is stored nowhere but in the combo's
 * current index, so Period reads it from there.
 */
#include "app/period_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <array>

namespace vavazav::app {

namespace {

struct PeriodItem {
  const char* caption;
  bool daily;
  int count;                                   // 多日线数 it stands for
  std::optional<data::CalendarPeriod> period;  // calendar items only
};

// The position in this table is also the combo index, so both must keep the same order.
constexpr std::array<PeriodItem, 10> kItems = {{
    {"1分", false, 1, std::nullopt},
    {"5分", false, 5, std::nullopt},
    {"15分", false, 15, std::nullopt},
    {"30分", false, 30, std::nullopt},
    {"60分", false, 60, std::nullopt},
    {"日", true, 1, std::nullopt},
    {"周", true, 1, data::CalendarPeriod::kWeek},
    {"月", true, 1, data::CalendarPeriod::kMonth},
    {"季", true, 1, data::CalendarPeriod::kQuarter},
    {"年", true, 1, data::CalendarPeriod::kYear},
}};

}  // namespace

PeriodControls::PeriodControls(QWidget* panel, QRadioButton* daily, QRadioButton* minute,
                               QLineEdit* count)
    : QObject(panel), daily_(daily), minute_(minute), count_(count) {
  period_ = new QComboBox(panel);
  period_->setObjectName(QStringLiteral("cbb1"));
  for (const PeriodItem& item : kItems) period_->addItem(QString::fromUtf8(item.caption));

  mode_ = new QComboBox(panel);
  mode_->setObjectName(QStringLiteral("cbb2"));
  mode_->addItem(QString::fromUtf8("前复权"), static_cast<int>(data::AdjustMode::kForward));
  mode_->addItem(QString::fromUtf8("后复权"), static_cast<int>(data::AdjustMode::kBackward));

  // A filled combo starts on its first item, 1分; this call matches it to the controls before any
  // signal is connected.
  Follow(true);
  // activated fires on a user's choice only, so the setCurrentIndex calls in this class never come
  // back into Choose.
  connect(period_, &QComboBox::activated, this, &PeriodControls::Choose);
  connect(count_, &QLineEdit::textChanged, this, [this] { Follow(true); });
  connect(daily_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Follow(false);
  });
  connect(minute_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Follow(false);
  });
}

std::optional<data::CalendarPeriod> PeriodControls::Period() const {
  const int index = period_->currentIndex();
  if (!daily_->isChecked() || index < 0) return std::nullopt;
  return kItems[static_cast<size_t>(index)].period;
}

data::AdjustMode PeriodControls::Direction() const {
  return static_cast<data::AdjustMode>(mode_->currentData().toInt());
}

void PeriodControls::SetDirection(data::AdjustMode direction) {
  const int index = mode_->findData(static_cast<int>(direction));
  if (index >= 0) mode_->setCurrentIndex(index);
}

void PeriodControls::RestorePeriod(const QString& caption) {
  const int index = period_->findText(caption);
  // Items without a calendar period are ignored here because Follow already derives them from the
  // button and the count.
  if (index < 0 || !kItems[static_cast<size_t>(index)].period) return;
  if (daily_->isChecked() && count_->text().trimmed() == QStringLiteral("1")) {
    period_->setCurrentIndex(index);
  }
}

void PeriodControls::Choose(int index) {
  if (index < 0 || index >= static_cast<int>(kItems.size())) return;
  const PeriodItem& item = kItems[static_cast<size_t>(index)];
  // Both writes below emit signals that lead to Follow. Unguarded, it would match half-written
  // controls, and the 1 written for 周 would be shown as 日.
  writing_ = true;
  (item.daily ? daily_ : minute_)->setChecked(true);
  count_->setText(QString::number(item.count));
  writing_ = false;
  period_->setCurrentIndex(index);
}

void PeriodControls::Follow(bool from_count) {
  if (writing_) return;
  const bool daily = daily_->isChecked();
  if (!daily && !minute_->isChecked()) return;
  const int current = period_->currentIndex();
  // The search below skips calendar items, so going on would turn a shown 周 into 日.
  if (!from_count && daily && current >= 0 && kItems[static_cast<size_t>(current)].period) return;
  // From an item of the other bar kind (日线 after 15分): that count means nothing here, so the
  // bars start again at one day or one minute.
  if (!from_count && current >= 0 && kItems[static_cast<size_t>(current)].daily != daily) {
    writing_ = true;
    count_->setText(QStringLiteral("1"));
    writing_ = false;
  }
  // Empty or non-numeric text leaves ok false, so the loop never runs and index -1 clears the
  // combo. 分钟 with 15 finds index 2.
  bool ok = false;
  const int count = count_->text().trimmed().toInt(&ok);
  int found = -1;
  for (size_t i = 0; ok && i < kItems.size(); ++i) {
    if (kItems[i].daily == daily && kItems[i].count == count && !kItems[i].period) {
      found = static_cast<int>(i);
      break;
    }
  }
  period_->setCurrentIndex(found);
}

}  // namespace vavazav::app
