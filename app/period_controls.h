#pragma once

#include <QObject>
#include <optional>

#include "data/ivek.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace vavazav::app {

// The period choice beside 多日线数 and the adjustment's direction beside 除权.
//
// The period combo (cbb1) is a shortcut over 日线/分钟 and 多日线数, which keep their meaning:
// choosing 1分 … 60分 checks 分钟 and writes the minutes into 多日线数; 日 checks 日线 and writes
// 1; 周, 月, 季 and 年 check 日线, write 1 and are the one choice the other controls cannot say:
// the request carries that calendar period while 日线 stays checked and the combo shows it. The
// combo follows the other controls: an edit of 多日线数 or a click on 日线/分钟 shows the item
// that names the same bars (日线 with 1: 日; 分钟 with 15: 15分), or no item when none does (日线
// with 3, a text that is no number); a click back on 日线 keeps a calendar period shown, and a
// switch from an item of the other bar kind (日线 after 15分) writes 1 (日, 1分). With
// another kind checked the combo keeps what it shows.
//
// The mode combo (cbb2): 前复权 (forward, what 除权 meant before) or 后复权 (backward); it only
// matters while 除权 is checked.
class PeriodControls : public QObject {
  Q_OBJECT

 public:
  // Creates both combos on `panel`; the panel's layout puts the period right of `count` and the
  // mode right of 除权.
  PeriodControls(QWidget* panel, QRadioButton* daily, QRadioButton* minute, QLineEdit* count);

  // The calendar period of the request: only while 日线 is checked and the combo shows one.
  std::optional<data::CalendarPeriod> Period() const;
  data::AdjustMode Direction() const;
  void SetDirection(data::AdjustMode direction);
  // Shows the item of a remembered caption when it agrees with 日线/分钟 and 多日线数 (a calendar
  // item while 日线 with 1 is checked); otherwise the combo keeps following them.
  void RestorePeriod(const QString& caption);

  QComboBox* PeriodBox() const { return period_; }
  QComboBox* ModeBox() const { return mode_; }

 private:
  void Choose(int index);
  // from_count: 多日线数 changed (a calendar period then gives way to the count).
  void Follow(bool from_count);

  QRadioButton* daily_;
  QRadioButton* minute_;
  QLineEdit* count_;
  QComboBox* period_;
  QComboBox* mode_;
  bool writing_ = false;  // while Choose writes the other controls
};

}  // namespace vavazav::app
