// The reference of the viewer's start-up in scripts/bench: a Qt program with nothing but a
// window of Chinese text (the same libraries and CJK font to load), until its first paint.

#include <QApplication>
#include <QLabel>

#include "bench/first_paint.h"

int main(int argc, char** argv) {
  vavazav::bench::StartedAt();
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("深圳 上海 代码 名称 日线 分钟 确定"));
  label.resize(800, 600);
  label.show();
  return QApplication::exec();
}
